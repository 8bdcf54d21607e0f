#include "Http/CHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Http/CurlTls.h"
#include "support/LogRecorder.h"

namespace http {
namespace {

constexpr std::size_t kReadChunk = 1024;
// The service's replies are a few hundred bytes; anything far larger is not
// one of them and is not kept in memory.
constexpr std::size_t kMaxReply = 64 * 1024;

// Appends the received bytes in slices of at most kReadChunk bytes, each
// taken up to its first NUL byte.
size_t CollectReply(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<std::string*>(user);
    const size_t total = size * count;
    if (reply->size() + total > kMaxReply) return 0;  // ends the transfer as a failure
    for (size_t offset = 0; offset < total; offset += kReadChunk) {
        const size_t length = std::min(kReadChunk, total - offset);
        const char* slice = data + offset;
        const void* nul = std::memchr(slice, '\0', length);
        reply->append(slice, nul != nullptr ? static_cast<const char*>(nul) - slice : length);
    }
    return total;
}

}  // namespace

bool IsHttpUrl(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos) {
        return false;
    }
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

CHttpClient::CHttpClient() {
    EnsureCurlGlobalInit();
    session_ = curl_easy_init();
}

CHttpClient::~CHttpClient() {
    CloseRequest();
    if (session_ != nullptr) {
        curl_easy_cleanup(session_);
    }
}

void CHttpClient::SetRequestInfo(std::string url, std::string body, std::string userAgent) {
    url_ = std::move(url);
    body_ = std::move(body);
    userAgent_ = std::move(userAgent);
}

void CHttpClient::CloseRequest() {
    // libcurl finishes each request inside curl_easy_perform; the connection
    // stays in the session's cache for the next request.
}

int CHttpClient::Post(std::string url, std::string body, std::string& reply) {
    reply.clear();
    if (!IsHttpUrl(url) || session_ == nullptr) {
        return kPostFailed;
    }
    if (body.size() > kMaxPostBody) {
        return kPostFailed;
    }

    CURL* curl = session_;
    curl_easy_reset(curl);  // keeps the connection, TLS session and DNS caches
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs_);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kReadChunk));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectReply);
    std::string received;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    ApplyTls(curl, /*checkHostName=*/false);

    const std::string agent = "User-Agent: " + userAgent_;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, agent.c_str());
    headers = curl_slist_append(headers, "Accept-Encoding: gzip, deflate");
    headers = curl_slist_append(headers, "Accept-Language: zh-cn,en,*");
    headers = curl_slist_append(headers, "Accept:");  // no accept types
    headers = curl_slist_append(headers, "Expect:");  // send the body at once
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    support::LogPost("SendRequest::::" + body, kHttpClientTag);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    CloseRequest();

    if (code == CURLE_OPERATION_TIMEDOUT) {
        return kPostTimedOut;
    }
    if (code != CURLE_OK) {
        return kPostFailed;
    }
    reply = std::move(received);
    return kPostOk;
}

}  // namespace http
