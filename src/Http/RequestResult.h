#pragma once

#include <string>

namespace http {

// Why a request to the update service or the installer download failed.
enum class RequestError {
    kNone,        // the request went through
    kBadRequest,  // not an http or https address, or a body too long to send
    kConnect,     // the host name did not resolve or the connection was refused
    kTls,         // TLS handshake or certificate check failed
    kTimeout,     // no complete answer in time
    kHttpStatus,  // an answer other than the one expected (downloads: not 200)
    kIncomplete,  // the answer ended before its announced length
    kTransfer,    // any other failure while sending or receiving
    kCancelled,   // the caller's cancel flag ended the request
};

// The outcome of one request: what failed and, in words, why. Returned by
// value; no exception crosses the HTTP layer.
struct RequestResult {
    RequestError error = RequestError::kNone;
    // For logs and diagnostics, e.g. "TLS: SSL certificate problem:
    // certificate has expired". UTF-8 without control characters; "" on
    // success.
    std::string text;

    bool Ok() const { return error == RequestError::kNone; }
    // The status code of CHttpClient's callers: kPostOk, kPostFailed or kPostTimedOut.
    int PostCode() const;
};

// Short lower-case name of an error ("connect", "tls", ...), for logs and tests.
const char* ErrorName(RequestError error);

// Text from the network may reach a terminal: C0 and C1 control characters
// (the latter as UTF-8 C2 80..C2 9F) and DEL become '?'.
std::string WithoutControls(const std::string& text);

// A failure of kind `error` with `text` WithoutControls (a text may quote
// what a server sent).
RequestResult FailWith(RequestError error, const std::string& text);

}  // namespace http
