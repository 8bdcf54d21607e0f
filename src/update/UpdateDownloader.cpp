#include "update/UpdateDownloader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Http/CurlFailure.h"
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
    const std::atomic<bool>* cancel = nullptr;
    std::FILE* file = nullptr;
    bool created = false;
    long wrongStatus = 0;     // the status of an answer other than 200
    std::string fileProblem;  // why the file could not be made or written
    curl_off_t length = -1;   // Content-Length, -1 when not given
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

std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Creates the target once the answer is known to be a 200; logs its length.
bool OpenTarget(Transfer& t) {
    const std::string folder = ParentFolder(t.target);
    errno = 0;
    if (!folder.empty() && !platform::MakeDirectories(folder)) {
        t.fileProblem = errno != 0 ? SystemError("cannot create the folder", folder)
                                   : "cannot create the folder " + folder + ": not a folder";
        return false;
    }
    // A hidden file beside the installer: an interrupted download never
    // leaves a truncated installer, and an earlier one stays until this
    // download is complete.
    const std::size_t slash = t.target.rfind('/');
    std::string pattern =
        t.target.substr(0, slash + 1) + "." + t.target.substr(slash + 1) + ".part-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        t.fileProblem = SystemError("cannot create a file beside", t.target);
        return false;
    }
    t.file = ::fdopen(fd, "wb");
    if (t.file == nullptr) {
        t.fileProblem = SystemError("cannot open", pattern);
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

long StatusOf(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

size_t WriteBlock(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (!t.created) {
        const long status = StatusOf(t.curl);
        if (status != 200) {
            t.wrongStatus = status;
            return 0;  // not the installer: abandon the transfer
        }
        if (!OpenTarget(t)) return 0;
    }
    if (std::fwrite(data, 1, bytes, t.file) != bytes) {
        t.fileProblem = SystemError("cannot write", t.partial);
        return 0;
    }
    t.total += static_cast<curl_off_t>(bytes);
    if (t.length > 0) {
        t.Report(
            static_cast<int>(static_cast<double>(t.total) / static_cast<double>(t.length) * 100.0));
    }
    return bytes;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<Transfer*>(user)->cancel;
    return cancel != nullptr && cancel->load() ? 1 : 0;
}

// Why the transfer that ended with `code` did not give a whole installer,
// or no failure when it did. Leaves the file, if any, open.
UpdateFailure Judge(Transfer& t, CURLcode code, const char* errorBuffer) {
    if (!t.fileProblem.empty()) {
        return MakeFailure(FailureKind::kFile, t.fileProblem);
    }
    const long status = t.wrongStatus != 0 ? t.wrongStatus : StatusOf(t.curl);
    if (t.wrongStatus != 0 || (code == CURLE_OK && status != 200)) {
        return RequestFailure(http::FailWith(
            http::RequestError::kHttpStatus,
            "the server answered HTTP " + std::to_string(status) + " instead of the installer"));
    }
    if (code != CURLE_OK) {
        return RequestFailure(http::DescribeCurlResult(t.curl, code, errorBuffer));
    }
    if (!t.created && !OpenTarget(t)) {  // an empty body still makes an (empty) file
        return MakeFailure(FailureKind::kFile, t.fileProblem);
    }
    if (t.length >= 0 && t.total != t.length) {
        return RequestFailure(http::FailWith(http::RequestError::kIncomplete,
                                             "received " + std::to_string(t.total) + " of " +
                                                 std::to_string(t.length) + " announced bytes"));
    }
    return UpdateFailure();
}

}  // namespace

std::string InstallerPath(const std::string& downloadDir, const std::string& version,
                          const std::string& url) {
    // The version comes from the network: a plain version text only, so it
    // can neither leave the folder nor smuggle control characters.
    if (!IsPlainVersion(version)) {
        return std::string();
    }
    return downloadDir + "Zorvik助手" + version + InstallerExtension(url);
}

std::string InstallerExtension(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        const std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    const std::string name = path.substr(path.rfind('/') + 1);
    // The last suffix, and "tar" before it: ".tar.gz" stays one extension.
    const auto suffixAt = [&name](std::size_t end) -> std::size_t {
        const std::size_t dot = end == 0 ? std::string::npos : name.rfind('.', end - 1);
        if (dot == std::string::npos || dot == 0) return std::string::npos;
        const std::size_t length = end - dot - 1;
        if (length == 0 || length > 12) return std::string::npos;
        for (std::size_t i = dot + 1; i < end; ++i) {
            const char c = name[i];
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
                return std::string::npos;
            }
        }
        return dot;
    };
    std::size_t start = suffixAt(name.size());
    if (start == std::string::npos) {
        return std::string();
    }
    const std::size_t tar = suffixAt(start);
    if (tar != std::string::npos && name.compare(tar, start - tar, ".tar") == 0) {
        start = tar;
    }
    return name.substr(start);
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

UpdateFailure UpdateDownloader::DownloadFile(const std::string& url, const std::string& target,
                                             const ProgressFn& progress) {
    if (target.empty()) {
        return MakeFailure(FailureKind::kFile, "no file name for the installer");
    }
    if (cancel_ != nullptr && cancel_->load()) {
        return RequestFailure(http::FailWith(http::RequestError::kCancelled, "cancelled"));
    }
    http::EnsureCurlGlobalInit();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return RequestFailure(
            http::FailWith(http::RequestError::kTransfer, "libcurl could not start a transfer"));
    }
    Transfer t;
    t.curl = curl;
    t.target = target;
    t.progress = &progress;
    t.cancel = cancel_;
    char errorBuffer[http::kCurlErrorSize] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https address is never followed down to plain http.
    const bool secure = url.compare(0, 8, "https://") == 0;
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
    // A transfer that trickles below 1 KiB/s for the stall time is given up,
    // and no installer is larger than kMaxInstallerBytes.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallTimeoutSec_);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxInstallerBytes));
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kDownloadBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // What we run comes from here, so the certificate must name this host.
    http::ApplyTls(curl, /*checkHostName=*/true);

    const CURLcode code = curl_easy_perform(curl);
    UpdateFailure failure = Judge(t, code, errorBuffer);
    if (t.file != nullptr && std::fclose(t.file) != 0 && !failure.Failed()) {
        failure = MakeFailure(FailureKind::kFile, SystemError("cannot write", t.partial));
    }
    curl_easy_cleanup(curl);

    if (!failure.Failed() && ::rename(t.partial.c_str(), target.c_str()) != 0) {
        failure =
            MakeFailure(FailureKind::kFile, SystemError("cannot rename the download to", target));
    }
    if (failure.Failed()) {
        if (t.created) {
            ::unlink(t.partial.c_str());
        }
        return failure;
    }
    if (t.lastPercent < 100) {
        t.Report(100);
    }
    return UpdateFailure();
}

}  // namespace update
