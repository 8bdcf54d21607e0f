#pragma once

#include <atomic>
#include <string>

#include "Http/RequestResult.h"

typedef void CURL;

namespace http {

// The status codes of RequestResult::PostCode.
inline constexpr int kPostOk = 0;        // a reply was read, whatever the HTTP status
inline constexpr int kPostFailed = 1;    // bad URL, refused, TLS or any other error
inline constexpr int kPostTimedOut = 2;  // no complete reply within the time-out

// Largest request body in UTF-8 bytes.
inline constexpr std::size_t kMaxPostBody = 511;

// Log tag of the client's lines.
inline constexpr const char kHttpClientTag[] = "Http\\HttpClient";

// Synchronous form POSTs to the update service. One libcurl session is kept
// for the life of the object, so connections, TLS sessions and name look-ups
// are reused across calls. Not for use by two threads at once.
//
// Every request is "POST <path>" with, in this order, Content-Type
// (application/x-www-form-urlencoded), User-Agent (the value given to
// SetRequestInfo), Accept-Encoding ("gzip, deflate", not decoded) and
// Accept-Language ("zh-cn,en,*"). HTTPS verifies the certificate chain, its
// dates and, unless the build turned it off (VerifiesServiceHostName), that
// it names the host.
class CHttpClient {
public:
    CHttpClient();
    virtual ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Stores the three strings; the User-Agent value is used by every Post.
    void SetRequestInfo(std::string url, std::string body, std::string userAgent);

    // Sends `body` to `url` and stores the reply text (each chunk of at most
    // 1024 bytes taken up to its first NUL byte). Success means a reply was
    // read, whatever its HTTP status; on failure the result says why and the
    // reply is empty. Only http and https URLs are accepted; a body over
    // kMaxPostBody bytes fails without being sent. Logs "SendRequest::::<body>".
    RequestResult Post(std::string url, std::string body, std::string& reply);

    // Ends the current request. Kept for the callers' symmetry: a request
    // never outlives Post, and the session stays open for the next one.
    void CloseRequest();

    // Time allowed for one request, connection included (default 60 s).
    void SetTimeoutMs(long ms) { timeoutMs_ = ms; }

    // A flag another thread may set to end the running request early (its
    // result is then kCancelled, within about a second). The flag must
    // outlive the client or be replaced; null (the default) means none.
    void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

    const std::string& Url() const { return url_; }
    const std::string& Body() const { return body_; }
    const std::string& UserAgent() const { return userAgent_; }

private:
    std::string url_;
    std::string body_;
    std::string userAgent_;
    long timeoutMs_ = 60000;
    const std::atomic<bool>* cancel_ = nullptr;
    CURL* session_ = nullptr;
};

// False only in builds made with ZORVIK_VERIFY_SERVICE_HOST=OFF, whose
// client accepts a service certificate that names another host.
bool VerifiesServiceHostName();

// True when the URL's scheme is http or https (any letter case).
bool IsHttpUrl(const std::string& url);

}  // namespace http
