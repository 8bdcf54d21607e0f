#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

#include "app/AppCore.h"
#include "app/CommandLine.h"
#include "app/MainPanelModel.h"

class QSocketNotifier;

namespace app {

// The program without windows: the same core as the main window, reporting
// on standard output, until SIGINT or SIGTERM.
class HeadlessApp : public QObject, public MainPanelModel::Observer {
public:
    explicit HeadlessApp(const CommandLine& options);
    ~HeadlessApp() override;

    // Start-up; returns false when the program cannot run at all.
    bool Start();

protected:
    bool event(QEvent* event) override;

private:
    void Toast(int code, const QString& file, const QString& why) override;
    void EntryChanged(const library::VideoEntry& entry) override;
    void EntryRemoved(const QString& path) override;
    void TaskProgress(const transcode::ConvertTask& task, int percent) override;
    void TaskEvent(int code, const QString& sourcePath, const QString& outputPath) override;

    void ConvertWhenReady();
    void WatchSignals();

    CommandLine options_;
    std::unique_ptr<AppCore> core_;
    std::unique_ptr<MainPanelModel> panel_;
    QStringList pendingConversions_;  // --convert files waiting for their entry to load
    QSet<quint64> reported_;          // entries whose loading was printed
    QSocketNotifier* signalNotifier_ = nullptr;
};

}  // namespace app
