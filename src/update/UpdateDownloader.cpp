#include "update/UpdateDownloader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "Http/CurlTls.h"
#include "platform/FileSystem.h"
#include "support/LogRecorder.h"

namespace update {
namespace {

// One transfer's state, shared with libcurl's callbacks.
struct Transfer {
    CURL* curl = nullptr;
    std::string target;
    std::string partial;  // the file being written; renamed to `target` when complete
    const UpdateDownloader::ProgressFn* progress = nullptr;
    const std::atomic<bool>* abort = nullptr;
    std::FILE* file = nullptr;
    bool created = false;
    curl_off_t length = -1;  // Content-Length, -1 when not given
    curl_off_t total = 0;
    int lastPercent = -1;

    void Report(int percent) {
        lastPercent = percent;
        if (progress != nullptr && *progress) {
            (*progress)(percent);
        }
    }
};

std::string ParentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Creates the target once the answer is known to be a 200; logs its length.
bool OpenTarget(Transfer& t) {
    const std::string folder = ParentFolder(t.target);
    if (!folder.empty() && !platform::MakeDirectories(folder)) {
        return false;
    }
    // A hidden file beside the installer: an interrupted download never
    // leaves a truncated installer, and an earlier one stays until this
    // download is complete.
    const std::size_t slash = t.target.rfind('/');
    std::string pattern = t.target.substr(0, slash + 1) + "." + t.target.substr(slash + 1) +
                          ".part-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    t.file = ::fdopen(fd, "wb");
    if (t.file == nullptr) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    }
    t.partial = pattern;
    t.created = true;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &t.length);
    const long long logged = t.length < 0 ? 0 : static_cast<long long>(t.length);
    support::LogPost("下载文件长度:" + std::to_string(logged) + ", 下载路径 " + t.target,
                     kDownloadTag);
    return true;
}

bool IsOk(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status == 200;
}

size_t WriteBlock(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (!t.created && (!IsOk(t.curl) || !OpenTarget(t))) {
        return 0;  // not a 200 or no file: abandon the transfer
    }
    if (std::fwrite(data, 1, bytes, t.file) != bytes) {
        return 0;
    }
    t.total += static_cast<curl_off_t>(bytes);
    if (t.length > 0) {
        t.Report(
            static_cast<int>(static_cast<double>(t.total) / static_cast<double>(t.length) * 100.0));
    }
    return bytes;
}

int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->abort->load() ? 1 : 0;
}

}  // namespace

std::string InstallerPath(const std::string& downloadDir, const std::string& version) {
    // The version comes from the network: a plain version text only, so it
    // can neither leave the folder nor smuggle control characters.
    if (!IsPlainVersion(version)) {
        return std::string();
    }
    return downloadDir + "Zorvik助手" + version + ".exe";
}

bool IsPlainVersion(const std::string& version) {
    if (version.size() > 64 || version == "." || version == "..") {
        return false;
    }
    for (const char c : version) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                        (c >= 'a' && c <= 'z') || c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

UpdateDownloader::~UpdateDownloader() {
    Abort();
    Join();
}

bool UpdateDownloader::DownloadFile(const std::string& url, const std::string& target,
                                    const ProgressFn& progress) {
    if (target.empty()) {
        return false;
    }
    http::EnsureCurlGlobalInit();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return false;
    }
    Transfer t;
    t.curl = curl;
    t.target = target;
    t.progress = &progress;
    t.abort = &abort_;

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https address is never followed down to plain http.
    const bool secure = url.compare(0, 8, "https://") == 0;
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_.load());
    // A transfer that trickles below 1 KiB/s for the stall time is given up,
    // and no installer is larger than kMaxInstallerBytes.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallTimeoutSec_.load());
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, kMaxInstallerBytes);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kDownloadBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    http::ApplyTls(curl, /*checkHostName=*/true);

    const CURLcode code = curl_easy_perform(curl);
    bool ok = code == CURLE_OK && IsOk(curl);
    if (ok && !t.created) {
        ok = OpenTarget(t);  // an empty body still makes an (empty) file
    }
    if (ok && t.length >= 0 && t.total != t.length) {
        ok = false;  // ended early
    }
    if (t.file != nullptr && std::fclose(t.file) != 0) {
        ok = false;
    }
    curl_easy_cleanup(curl);

    if (ok && ::rename(t.partial.c_str(), target.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        if (t.created) {
            ::unlink(t.partial.c_str());
        }
        return false;
    }
    if (t.lastPercent < 100) {
        t.Report(100);
    }
    return true;
}

bool UpdateDownloader::Start(const std::string& url, const std::string& version,
                             const std::string& downloadDir, ProgressFn progress,
                             FinishedFn finished) {
    if (worker_.joinable()) {
        return false;
    }
    abort_ = false;
    result_ = kDownloadFailed;
    worker_ = std::thread([this, url, version, downloadDir, progress = std::move(progress),
                           finished = std::move(finished)] {
        const std::string target = InstallerPath(downloadDir, version);
        const bool ok = DownloadFile(url, target, progress);
        result_ = ok ? kDownloadSucceeded : kDownloadFailed;
        if (finished) {
            finished(result_, target);
        }
    });
    return true;
}

void UpdateDownloader::Join() {
    if (!worker_.joinable()) {
        return;
    }
    // Destroyed from its own `finished` callback: the worker ends right after
    // that call returns and cannot wait for itself.
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();
        return;
    }
    worker_.join();
}

}  // namespace update
