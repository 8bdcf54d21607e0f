/*
 * Runs one job at a time on the owned thread. The constructor gives the HTTP client and the
 * downloader the same cancel flag. Launch joins the finished previous thread before starting the
 * next one. Each job clears busy_ and then delivers its result, unless the destructor has set
 * abandoned_.
 */
#include "update/UpdateCheckWorker.h"

#include <cstdio>
#include <cstdlib>

namespace update {

UpdateCheckWorker::UpdateCheckWorker(std::string baseUrl) : api_(std::move(baseUrl)) {
    api_.Init();
    // Init must come first, because Client() is null until then.
    api_.Client()->SetCancelFlag(&cancel_);
    downloader_.SetCancelFlag(&cancel_);
}

UpdateCheckWorker::~UpdateCheckWorker() {
    abandoned_ = true;
    cancel_ = true;
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Joining would wait for this very call; detaching would let the
        // thread run on in a destroyed object.
        std::fputs("UpdateCheckWorker destroyed from its own callback\n", stderr);
        std::abort();
    }
    thread_.join();
}

bool UpdateCheckWorker::Launch(std::function<void()> job) {
    // From the worker thread itself, the join below would wait on its own thread and deadlock.
    if (busy_ || (thread_.joinable() && thread_.get_id() == std::this_thread::get_id())) {
        return false;
    }
    // The previous job has delivered its result; its thread is ending.
    if (thread_.joinable()) thread_.join();
    // Reset first, or a Cancel aimed at the previous job would end this one at once.
    cancel_ = false;
    busy_ = true;
    thread_ = std::thread(std::move(job));
    return true;
}

bool UpdateCheckWorker::StartCheck(CheckDone done) {
    return Launch([this, done = std::move(done)] {
        CheckResult result = api_.CheckUpdate();
        // Cleared before the callback, so Busy() is already false when the result reaches the
        // owner.
        busy_ = false;
        if (!abandoned_ && done) done(std::move(result));
    });
}

bool UpdateCheckWorker::StartDownload(std::string url, std::string version, std::string downloadDir,
                                      Progress progress, DownloadDone done) {
    return Launch([this, url = std::move(url), version = std::move(version),
                   downloadDir = std::move(downloadDir), progress = std::move(progress),
                   done = std::move(done)] {
        const std::string target = InstallerPath(downloadDir, version, url);
        UpdateFailure failure = downloader_.DownloadFile(url, target, [&](int percent) {
            if (!abandoned_ && progress) progress(percent);
        });
        busy_ = false;
        if (!abandoned_ && done) done(std::move(failure), target);
    });
}

}  // namespace update
