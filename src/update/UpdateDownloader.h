#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace update {

// Log tag of the download's lines.
inline constexpr const char kDownloadTag[] = "DownLoadDlg";

// Size of one read of the installer download.
inline constexpr long kDownloadBlock = 10240;
// The largest installer accepted.
inline constexpr long long kMaxInstallerBytes = 1LL << 30;

// DownloadResult values.
inline constexpr int kDownloadSucceeded = 0;
inline constexpr int kDownloadFailed = 1;

// The installer file for a version: downloadDir + "Zorvik助手" + version +
// ".exe" (downloadDir ends with "/"). "" unless IsPlainVersion(version).
std::string InstallerPath(const std::string& downloadDir, const std::string& version);

// At most 64 characters of letters, digits, ".", "_" and "-", and not "."
// or "..": a version text from the network that is safe in a file name and
// on a terminal.
bool IsPlainVersion(const std::string& version);

// Downloads the update installer; the core of the download dialog.
//
// DownloadFile fetches with GET (https over TLS with full certificate
// checks, ZORVIK_CA_FILE honoured), following redirects. Only a 200 answer
// whose body is complete (as long as its Content-Length, when given) and
// fully written counts; on any failure the partial file is removed. Missing
// folders above the target are created.
//
// Progress is the integer part of received ÷ Content-Length × 100, reported
// after every block written; without a Content-Length nothing is reported
// until a successful end, which reports 100.
class UpdateDownloader {
public:
    using ProgressFn = std::function<void(int percent)>;
    // result is kDownloadSucceeded or kDownloadFailed; path is the target.
    using FinishedFn = std::function<void(int result, const std::string& path)>;

    UpdateDownloader() = default;
    // Asks a running worker to stop and waits for it.
    ~UpdateDownloader();
    UpdateDownloader(const UpdateDownloader&) = delete;
    UpdateDownloader& operator=(const UpdateDownloader&) = delete;

    // Returns true on success. `progress` may be empty. Blocking.
    bool DownloadFile(const std::string& url, const std::string& target,
                      const ProgressFn& progress);

    // The worker: on its own thread, downloads `url` to
    // InstallerPath(downloadDir, version), sets DownloadResult, then calls
    // `finished`. Both callbacks run on the worker thread. Returns false when
    // a worker is already running.
    bool Start(const std::string& url, const std::string& version, const std::string& downloadDir,
               ProgressFn progress, FinishedFn finished);
    // Waits for the worker, if any.
    void Join();
    // Ends a running download early; it then fails.
    void Abort() { abort_ = true; }

    // kDownloadSucceeded or kDownloadFailed, valid once `finished` was called.
    int DownloadResult() const { return result_; }

    // Connection time-out (default 2000 ms) and the longest time without any
    // data received before the transfer is given up (default 30 s).
    void SetConnectTimeoutMs(long ms) { connectTimeoutMs_ = ms; }
    void SetStallTimeoutSec(long seconds) { stallTimeoutSec_ = seconds; }

private:
    std::thread worker_;
    std::atomic<bool> abort_{false};
    std::atomic<int> result_{kDownloadFailed};
    std::atomic<long> connectTimeoutMs_{2000};
    std::atomic<long> stallTimeoutSec_{30};
};

}  // namespace update
