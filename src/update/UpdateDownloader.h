#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "update/UpdateFailure.h"

namespace update {

// Log tag of the download's lines.
inline constexpr const char kDownloadTag[] = "DownLoadDlg";

// Size of one read of the installer download.
inline constexpr long kDownloadBlock = 10240;
// The largest installer accepted.
inline constexpr long long kMaxInstallerBytes = 1LL << 30;

// The installer file for a version offered at `url`: downloadDir +
// "Zorvik助手" + version + InstallerExtension(url) (downloadDir ends with
// "/"). "" unless IsPlainVersion(version).
std::string InstallerPath(const std::string& downloadDir, const std::string& version,
                          const std::string& url);

// The extension of the file `url` names (".deb", ".AppImage", ".tar.gz"),
// so the desktop opens the installer with the right program; "" when its
// name has none made of up to 12 letters and digits. Query and fragment do
// not count.
std::string InstallerExtension(const std::string& url);

// At most 64 characters of letters, digits, ".", "_" and "-", and not "."
// or "..": a version text from the network that is safe in a file name and
// on a terminal.
bool IsPlainVersion(const std::string& version);

// Downloads the update installer; the core of the download dialog. It runs
// on the caller's thread (UpdateCheckWorker runs it on a thread of its own).
//
// DownloadFile fetches with GET (https over TLS with full certificate
// checks, host name included, ZORVIK_CA_FILE honoured), following
// redirects, never from https down to http. Only a 200 answer whose body is
// complete (as long as its Content-Length, when given) and fully written
// counts; on any failure the partial file is removed. Missing folders above
// the target are created.
//
// Progress is the integer part of received ÷ Content-Length × 100, reported
// after every block written; without a Content-Length nothing is reported
// until a successful end, which reports 100.
class UpdateDownloader {
public:
    using ProgressFn = std::function<void(int percent)>;

    // Nothing failed when the installer is complete at `target`; otherwise
    // the cause: the request (kRequest, with kHttpStatus for an answer other
    // than 200 and kIncomplete for a short one) or the file (kFile).
    // `progress` may be empty.
    UpdateFailure DownloadFile(const std::string& url, const std::string& target,
                               const ProgressFn& progress);

    // A flag another thread may set to end a running download early (it then
    // fails as kCancelled, within about a second). Null means none.
    void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

    // Connection time-out (default 2000 ms) and the longest time without any
    // data received before the transfer is given up (default 30 s).
    void SetConnectTimeoutMs(long ms) { connectTimeoutMs_ = ms; }
    void SetStallTimeoutSec(long seconds) { stallTimeoutSec_ = seconds; }

private:
    const std::atomic<bool>* cancel_ = nullptr;
    long connectTimeoutMs_ = 2000;
    long stallTimeoutSec_ = 30;
};

}  // namespace update
