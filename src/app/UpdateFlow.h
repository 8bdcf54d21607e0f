#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "messages/Mailbox.h"
#include "update/UpdateCheckWorker.h"
#include "update/UpdateFailure.h"

namespace app {

class Program;

// The window's update check, from "检测更新" to the installer's hand-over:
//
//   Start -> the check runs off the UI thread -> OnChecked
//     nothing offered, or the check failed:  message("已是最新版")
//     an installer offered:                   downloadStarted, progressChanged...,
//                                             downloadEnded, then
//       complete:  the installer goes to the opener, then quitRequested
//       failed:    message("下载失败")
//
// The cause of a failure goes to the log, never to the user. One run at a
// time: Start does nothing while a check or a download runs, nor once the
// installer was handed over. The download runs on a worker thread this flow
// owns; its reports are posted to the flow's thread, and the destructor
// cancels a running download and joins the thread. Everything here is for
// the UI thread; a slot of the flow's signals must not destroy it (use
// deleteLater).
class UpdateFlow : public QObject {
    Q_OBJECT
public:
    enum class State {
        kIdle,
        kChecking,
        kDownloading,
        kHandedOver,  // the program is about to quit
    };

    // Starts a check whose outcome comes back through OnChecked; false when
    // it could not start.
    using CheckStarter = std::function<bool()>;
    // Hands a downloaded installer (full path) to the desktop; false when no
    // program took it. The program never runs a download itself.
    using Opener = std::function<bool(const QString& path)>;

    UpdateFlow(CheckStarter startCheck, Opener opener, QObject* parent = nullptr);
    // Checks through `program` (CheckForUpdate, whose updateChecked is
    // connected to OnChecked); `program` must outlive this.
    UpdateFlow(Program& program, Opener opener, QObject* parent = nullptr);
    ~UpdateFlow() override;
    UpdateFlow(const UpdateFlow&) = delete;
    UpdateFlow& operator=(const UpdateFlow&) = delete;

    // "检测更新". False, and nothing happens, unless the flow is idle.
    bool Start();

    // The outcome of the check Start asked for (the signature of
    // Program::updateChecked: `why` is the failure, already logged). Ignored
    // unless a check runs.
    void OnChecked(bool offered, const QString& version, const QString& url, const QString& why);

    State state() const { return state_; }
    QString version() const { return version_; }
    QString url() const { return url_; }

    // The folder installers go to (ends with "/"); AppGlobals' DownloadDir
    // when not set. Missing folders are created by the download.
    void SetDownloadDir(std::string folder) { downloadDir_ = std::move(folder); }

signals:
    // A message box for the user: "已是最新版", "下载失败", or that the
    // downloaded installer could not be opened.
    void message(const QString& text);
    // An installer of `version` is being downloaded from `url`. The download
    // runs already: a slot may wait in a modal dialog until downloadEnded.
    void downloadStarted(const QString& version, const QString& url);
    // 0..100, only on a change; 100 once the download is complete.
    void progressChanged(int percent);
    // The download ended (before message or quitRequested).
    void downloadEnded(bool complete);
    // The installer was handed to the desktop: shut the program down in order.
    void quitRequested();

private:
    void OnDownloaded(const update::UpdateFailure& failure, const std::string& path);
    void OnProgress(int percent);
    std::string DownloadDir() const;

    CheckStarter startCheck_;
    Opener opener_;
    State state_ = State::kIdle;
    QString version_;
    QString url_;
    int percent_ = -1;
    std::string downloadDir_;
    // Reports of the download reach this thread here; declared before the
    // worker, which is joined before the mailbox goes.
    messages::Mailbox mailbox_;
    std::unique_ptr<update::UpdateCheckWorker> worker_;  // made on the first download
};

}  // namespace app
