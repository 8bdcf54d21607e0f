#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConService/Service.h"
#include "messages/AppMessage.h"
#include "common/TestUtil.h"
#include "library/ConversionRequest.h"
#include "library/VideoLibrary.h"

// Stands in for the main panel: records what the library posts and sends,
// answers WM_DELETE_TASK, and passes unreadable-file
// notices back to the library as the panel does.
class FakePanel : public QObject {
public:
    struct Message {
        int message;
        qint64 wParam, lParam;
        QString wText, lText;
    };
    bool event(QEvent* e) override;
    std::vector<Message> Of(int message) const;
    std::vector<int> Toasts() const;

    library::VideoLibrary* library = nullptr;
    // Runs inside the handling of every message, as a panel that reports back
    // into the library at once would.
    std::function<void(const messages::AppMessage&)> onMessage;
    // WM_DELETE_TASK answers 0 for these paths, 1 for any other.
    QStringList refuseDelete;
    std::vector<Message> messages;
    std::vector<library::ConversionRequest> requests;
};

class FakeView : public library::LibraryView {
public:
    void ListChanged() override { ++relayouts; }
    void ConversionFinished(const QString& name) override { balloons.push_back(name); }
    int relayouts = 0;
    QStringList balloons;
};

// A library on a constructed service (no threads) whose program folder and
// output folder are temporary.
class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new library (the old one goes first), as after a restart when
    // `restartService` is set: the service reloads file_root.
    void Reopen(bool restartService = false, int thumbnailSlots = 0);
    // Runs the event loop until the library is idle; false on time-out.
    bool WaitIdle(int timeoutMs = 60000);

    // A small real clip (1 s) copied to `name` under videos/; made once per test.
    std::string Clip(const std::string& name);
    std::string Videos() const { return home / "videos"; }
    std::string OutputDir() const { return home / "out"; }
    std::string ThumbnailOf(const library::VideoEntry& e) const;

    int IndexOfPath(const std::string& path) const;
    const library::VideoEntry& EntryAt(const std::string& path) const;
    std::vector<std::string> Paths() const;
    void SelectPaths(const std::vector<std::string>& paths);

    testutil::TempDir home;
    std::unique_ptr<conservice::Service> service;
    FakePanel panel;
    FakeView view;
    std::unique_ptr<library::VideoLibrary> lib;

private:
    std::string clipTemplate_;
};

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }
