#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "update/CheckResult.h"
#include "update/ServiceApi.h"
#include "update/UpdateDownloader.h"
#include "update/UpdateFailure.h"

namespace update {

// Runs the update check, or the installer download, off the caller's thread,
// for a window that must not block for the minute a check may take.
//
// One job at a time runs on a std::thread the worker owns. Its result is
// delivered exactly once, through the callback given to Start..., called on
// that worker thread: the callback should only post the result to the
// owner's own thread (an event or a queued call), never touch a window.
// Cancel ends a running job early (within about a second); its callback is
// still called, with a kCancelled request failure.
//
// Destruction cancels the running job and joins its thread, so the worker
// never outlives its owner: a callback not yet started by then is not
// called, one already running is waited for. Destroying the worker from its
// own callback is a fault (it aborts the program). Start... and Cancel are
// for the owner's thread.
class UpdateCheckWorker {
public:
    using CheckDone = std::function<void(CheckResult result)>;
    using Progress = std::function<void(int percent)>;
    // `failure` is empty when the installer is complete at `path`.
    using DownloadDone = std::function<void(UpdateFailure failure, std::string path)>;

    // `baseUrl` "" means the configured service (ServiceBaseUrl()).
    explicit UpdateCheckWorker(std::string baseUrl = std::string());
    ~UpdateCheckWorker();
    UpdateCheckWorker(const UpdateCheckWorker&) = delete;
    UpdateCheckWorker& operator=(const UpdateCheckWorker&) = delete;

    // Starts ServiceApi::CheckUpdate. False, and nothing is called, while a
    // job runs (or when called from the worker's own thread).
    bool StartCheck(CheckDone done);

    // Starts the download of `url` to InstallerPath(downloadDir, version, url).
    // `progress` (may be empty) is called on the worker thread too. False
    // while a job runs.
    bool StartDownload(std::string url, std::string version, std::string downloadDir,
                       Progress progress, DownloadDone done);

    // Ends the running job early, if any.
    void Cancel() { cancel_ = true; }

    // True from a successful Start... until just before its callback runs.
    bool Busy() const { return busy_; }

    // For the owner's settings (app version, time-out) before a check; not
    // while a job runs.
    ServiceApi& Api() { return api_; }

private:
    bool Launch(std::function<void()> job);

    ServiceApi api_;               // used by the worker thread while a job runs
    UpdateDownloader downloader_;  // likewise
    std::atomic<bool> cancel_{false};
    std::atomic<bool> abandoned_{false};  // set by the destructor: deliver nothing more
    std::atomic<bool> busy_{false};
    std::thread thread_;  // last: started after, and joined before, everything above goes
};

}  // namespace update
