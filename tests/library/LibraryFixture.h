#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConService/Service.h"
#include "common/TestUtil.h"
#include "library/ConversionPort.h"
#include "library/VideoLibrary.h"
#include "messages/Messages.h"

// Stands in for the main panel: it is the library's conversion port and
// records what the library tells its listeners, each under the number of the
// message that carries it to the panel (WM_SHOW_TOAST: wParam the code,
// wText why, lText the file; WM_VIDEO_REMOVED and WM_VIDEO_TILE_NOTICE: lText
// the path; WM_SELECTION_STATE: wParam and lParam; WM_DELETE_TASK: wText the
// task name, lText the path; WM_VIDEO_INFO: lText the path).
class FakePanel : public QObject, public library::ConversionPort {
public:
    struct Message {
        int message;
        qint64 wParam, lParam;
        QString wText, lText;
    };
    void Attach(library::VideoLibrary& library);
    std::vector<Message> Of(int message) const;
    std::vector<int> Toasts() const;

    // ConversionPort
    void Enqueue(const library::ConversionRequest& request) override;
    bool RemoveTask(const QString& name, const QString& path) override;
    bool HasActiveTask(const QString& name, const QString& path) override;

    // Runs inside every call of the port, as a panel that reports back into
    // the library at once would.
    std::function<void(const Message&, const library::ConversionRequest*)> onMessage;
    // RemoveTask answers false for these paths, true for any other.
    QStringList refuseDelete;
    // HasActiveTask answers true for these "name|path" pairs.
    QStringList activeTasks;
    std::vector<Message> messages;
    std::vector<library::ConversionRequest> requests;

private:
    void Record(Message m, const library::ConversionRequest* request = nullptr);
};

class FakeView : public QObject {
public:
    void Attach(library::VideoLibrary& library);
    int relayouts = 0;
    QStringList balloons;
};

// A conversion list's task event, as the queue would send it.
void Notice(library::VideoLibrary& library, transcode::TaskEvent::Kind kind, const QString& path,
            const QString& outputPath = {});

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
