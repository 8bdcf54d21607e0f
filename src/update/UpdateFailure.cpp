/*
 * Builds UpdateFailure values. A successful request gives no failure, and every other text has its
 * control characters replaced.
 */
#include "update/UpdateFailure.h"

namespace update {

UpdateFailure RequestFailure(const http::RequestResult& result) {
    if (result.Ok()) return UpdateFailure();
    // FailWith has cleaned the text already.
    return UpdateFailure{FailureKind::kRequest, result.error, result.text};
}

UpdateFailure ReplyNotUnderstood(const std::string& why) {
    return MakeFailure(FailureKind::kReplyNotUnderstood, "reply not understood: " + why);
}

UpdateFailure MakeFailure(FailureKind kind, const std::string& text) {
    // request stays kNone here; only RequestFailure fills it.
    return UpdateFailure{kind, http::RequestError::kNone, http::WithoutControls(text)};
}

const char* KindName(FailureKind kind) {
    switch (kind) {
        case FailureKind::kNone:
            return "none";
        case FailureKind::kRequest:
            return "request";
        case FailureKind::kReplyNotUnderstood:
            return "reply";
        case FailureKind::kServiceError:
            return "service";
        case FailureKind::kFile:
            return "file";
    }
    // Reached only for a value outside the enumerators, such as a cast integer.
    return "unknown";
}

}  // namespace update
