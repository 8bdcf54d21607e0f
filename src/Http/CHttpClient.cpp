#include "Http/CHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Http/CurlFailure.h"
#include "Http/CurlTls.h"
#include "support/LogRecorder.h"

namespace http {
namespace {

constexpr std::size_t kReadChunk = 1024;
// The service's replies are a few hundred bytes; anything far larger is not
// one of them and is not kept in memory.
constexpr std::size_t kMaxReply = 64 * 1024;

#ifndef ZORVIK_VERIFY_SERVICE_HOST
#define ZORVIK_VERIFY_SERVICE_HOST 1
#endif

// What the transfer callbacks share with Post.
struct Exchange {
    std::string received;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

// Appends the received bytes in slices of at most kReadChunk bytes, each
// taken up to its first NUL byte.
size_t CollectReply(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    std::string* reply = &exchange.received;
    const size_t total = size * count;
    if (reply->size() + total > kMaxReply) {
        exchange.tooLarge = true;
        return 0;  // ends the transfer as a failure
    }
    for (size_t offset = 0; offset < total; offset += kReadChunk) {
        const size_t length = std::min(kReadChunk, total - offset);
        const char* slice = data + offset;
        const void* nul = std::memchr(slice, '\0', length);
        reply->append(slice, nul != nullptr ? static_cast<const char*>(nul) - slice : length);
    }
    return total;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<Exchange*>(user)->cancel;
    return cancel != nullptr && cancel->load() ? 1 : 0;
}

}  // namespace

bool VerifiesServiceHostName() { return ZORVIK_VERIFY_SERVICE_HOST != 0; }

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

RequestResult CHttpClient::Post(std::string url, std::string body, std::string& reply) {
    reply.clear();
    if (!IsHttpUrl(url)) {
        return FailWith(RequestError::kBadRequest, "not an http or https address: " + url);
    }
    if (body.size() > kMaxPostBody) {
        return FailWith(
            RequestError::kBadRequest,
            "request body of " + std::to_string(body.size()) + " bytes is over the limit");
    }
    if (session_ == nullptr) {
        return FailWith(RequestError::kTransfer, "no HTTP session (libcurl did not start)");
    }
    if (cancel_ != nullptr && cancel_->load()) {
        return FailWith(RequestError::kCancelled, "cancelled");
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
    Exchange exchange;
    exchange.cancel = cancel_;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    char errorBuffer[kCurlErrorSize] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // The /inter reply names the installer to download: without the host
    // check, anyone on the path with any certificate a trusted authority
    // signed for any name could answer in the service's name and hand us
    // their own installer.
    ApplyTls(curl, VerifiesServiceHostName());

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
    RequestResult result = DescribeCurlResult(curl, code, errorBuffer);
    // The buffers named in the session die with this call.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);
    CloseRequest();

    if (exchange.tooLarge) {
        return FailWith(RequestError::kTransfer, "reply over " + std::to_string(kMaxReply / 1024) +
                                                     " KiB, not the service's");
    }
    if (result.Ok()) reply = std::move(exchange.received);
    return result;
}

}  // namespace http
