#pragma once

#include <string>

#include "Http/RequestResult.h"

namespace update {

// Where an update check or an installer download went wrong.
enum class FailureKind {
    kNone,                // nothing did
    kRequest,             // the HTTP request failed; UpdateFailure::request says how
    kReplyNotUnderstood,  // an answer came, but not one the service gives
    kServiceError,        // the service answered with an error status
    kFile,                // the installer could not be written
};

// A failure carried as data from the HTTP client through the service API to
// the update flow and its front ends.
struct UpdateFailure {
    FailureKind kind = FailureKind::kNone;
    http::RequestError request = http::RequestError::kNone;  // for kRequest
    // The cause in words, for the log and for diagnostics (UTF-8, no control
    // characters); "" when nothing failed.
    std::string text;

    bool Failed() const { return kind != FailureKind::kNone; }
};

// kRequest from a failed request (kNone from a successful one).
UpdateFailure RequestFailure(const http::RequestResult& result);
// kReplyNotUnderstood: "reply not understood: <why>".
UpdateFailure ReplyNotUnderstood(const std::string& why);
// The other kinds with `text` as given, control characters replaced.
UpdateFailure MakeFailure(FailureKind kind, const std::string& text);

// Short lower-case name of a kind ("request", "reply", ...), for logs and tests.
const char* KindName(FailureKind kind);

}  // namespace update
