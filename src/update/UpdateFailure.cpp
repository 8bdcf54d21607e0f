#include "update/UpdateFailure.h"

namespace update {
namespace {

// Text from the network may reach a terminal: C0 and C1 control characters
// (the latter as UTF-8 C2 80..C2 9F) become '?'.
std::string WithoutControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += '?';
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += '?';
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

UpdateFailure RequestFailure(const http::RequestResult& result) {
    if (result.Ok()) return UpdateFailure();
    return UpdateFailure{FailureKind::kRequest, result.error, WithoutControls(result.text)};
}

UpdateFailure ReplyNotUnderstood(const std::string& why) {
    return MakeFailure(FailureKind::kReplyNotUnderstood, "reply not understood: " + why);
}

UpdateFailure MakeFailure(FailureKind kind, const std::string& text) {
    return UpdateFailure{kind, http::RequestError::kNone, WithoutControls(text)};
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
    return "unknown";
}

}  // namespace update
