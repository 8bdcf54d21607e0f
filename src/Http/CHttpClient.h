#pragma once

#include <string>

typedef void CURL;

namespace http {

// Results of CHttpClient::Post.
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
// Accept-Language ("zh-cn,en,*"). HTTPS verifies the certificate chain and
// its dates but accepts a certificate that names another host.
class CHttpClient {
public:
    CHttpClient();
    virtual ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Stores the three strings; the User-Agent value is used by every Post.
    void SetRequestInfo(std::string url, std::string body, std::string userAgent);

    // Sends `body` to `url` and stores the reply text (each chunk of at most
    // 1024 bytes taken up to its first NUL byte). Returns kPostOk,
    // kPostFailed or kPostTimedOut; on failure the reply is empty. Only http
    // and https URLs are accepted; a body over kMaxPostBody bytes fails
    // without being sent. Logs "SendRequest::::<body>".
    int Post(std::string url, std::string body, std::string& reply);

    // Ends the current request. Kept for the callers' symmetry: a request
    // never outlives Post, and the session stays open for the next one.
    void CloseRequest();

    // Time allowed for one request, connection included (default 60 s).
    void SetTimeoutMs(long ms) { timeoutMs_ = ms; }

    const std::string& Url() const { return url_; }
    const std::string& Body() const { return body_; }
    const std::string& UserAgent() const { return userAgent_; }

private:
    std::string url_;
    std::string body_;
    std::string userAgent_;
    long timeoutMs_ = 60000;
    CURL* session_ = nullptr;
};

// True when the URL's scheme is http or https (any letter case).
bool IsHttpUrl(const std::string& url);

}  // namespace http
