#include "app/UpdateFlow.h"

#include <QFile>

#include "app/Program.h"
#include "support/AppSettings.h"
#include "support/LogRecorder.h"
#include "update/CheckUpdateFlow.h"
#include "update/UpdateDownloader.h"

namespace app {

UpdateFlow::UpdateFlow(CheckStarter startCheck, Opener opener, QObject* parent)
    : QObject(parent), startCheck_(std::move(startCheck)), opener_(std::move(opener)) {}

UpdateFlow::UpdateFlow(Program& program, Opener opener, QObject* parent)
    : UpdateFlow([&program] { return program.CheckForUpdate(); }, std::move(opener), parent) {
    connect(&program, &Program::updateChecked, this, &UpdateFlow::OnChecked);
}

UpdateFlow::~UpdateFlow() {
    // Cancels a running download and waits for its thread; what it still
    // reports is dropped with the mailbox.
    worker_.reset();
}

bool UpdateFlow::Start() {
    if (state_ != State::kIdle) return false;
    support::LogPost("检测更新", update::kCheckUpdateTag);
    if (!startCheck_ || !startCheck_()) return false;
    state_ = State::kChecking;
    return true;
}

void UpdateFlow::OnChecked(bool offered, const QString& version, const QString& url,
                           const QString& /*why*/) {
    if (state_ != State::kChecking) return;
    if (!offered) {
        state_ = State::kIdle;
        emit message(QString::fromUtf8(update::kUpToDateText));
        return;
    }
    support::LogPost("开始下载", update::kCheckUpdateTag);
    state_ = State::kDownloading;
    version_ = version;
    url_ = url;
    percent_ = -1;

    if (!worker_) worker_ = std::make_unique<update::UpdateCheckWorker>();
    // Both callbacks run on the worker's thread: they only post.
    auto progress = [this, last = -1](int percent) mutable {
        if (percent == last) return;
        last = percent;
        mailbox_.Post([this, percent] { OnProgress(percent); });
    };
    auto done = [this](update::UpdateFailure failure, std::string path) {
        mailbox_.Post([this, failure = std::move(failure), path = std::move(path)] {
            OnDownloaded(failure, path);
        });
    };
    // Started before anyone hears of it: a window may wait in a modal
    // dialog from downloadStarted until the download ended.
    const bool started =
        worker_->StartDownload(url.toStdString(), version.toStdString(), DownloadDir(),
                               std::move(progress), std::move(done));
    if (!started) {
        // Only while a job runs, which the states rule out.
        OnDownloaded(update::MakeFailure(update::FailureKind::kRequest, "the worker is busy"), {});
        return;
    }
    emit downloadStarted(version_, url_);
}

void UpdateFlow::OnProgress(int percent) {
    if (state_ != State::kDownloading || percent == percent_) return;
    percent_ = percent;
    emit progressChanged(percent);
}

void UpdateFlow::OnDownloaded(const update::UpdateFailure& failure, const std::string& path) {
    if (failure.Failed()) {
        support::LogPost("download failed: " + failure.text, update::kDownloadTag);
        state_ = State::kIdle;
        emit downloadEnded(false);
        emit message(QString::fromUtf8(update::kDownloadFailedText));
        return;
    }
    support::LogPost("下载完成", update::kDownloadTag);
    emit downloadEnded(true);
    // File names are bytes; the program runs under a UTF-8 locale.
    const QString installer = QFile::decodeName(path.c_str());
    if (!opener_ || !opener_(installer)) {
        // The installer is there, but nothing will run it: keep the program
        // and say where it is.
        support::LogPost("no program opened the installer " + path, update::kDownloadTag);
        state_ = State::kIdle;
        emit message(QStringLiteral("无法打开升级文件：%1").arg(installer));
        return;
    }
    state_ = State::kHandedOver;
    emit quitRequested();
}

std::string UpdateFlow::DownloadDir() const {
    return downloadDir_.empty() ? support::GetDownloadDir() : downloadDir_;
}

}  // namespace app
