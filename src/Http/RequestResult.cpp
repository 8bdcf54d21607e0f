/*
 * Maps RequestError values to the callers' status codes and to log names, and builds failure
 * results. FailWith is how DescribeCurlResult's texts are cleaned of control characters.
 */
#include "Http/RequestResult.h"

#include "Http/CHttpClient.h"

namespace http {

// kHttpStatus, kCancelled and every other kind collapse to kPostFailed; only a timeout gets its
// own code.
int RequestResult::PostCode() const {
    switch (error) {
        case RequestError::kNone:
            return kPostOk;
        case RequestError::kTimeout:
            return kPostTimedOut;
        default:
            return kPostFailed;
    }
}

const char* ErrorName(RequestError error) {
    switch (error) {
        case RequestError::kNone:
            return "none";
        case RequestError::kBadRequest:
            return "bad-request";
        case RequestError::kConnect:
            return "connect";
        case RequestError::kTls:
            return "tls";
        case RequestError::kTimeout:
            return "timeout";
        case RequestError::kHttpStatus:
            return "http-status";
        case RequestError::kIncomplete:
            return "incomplete";
        case RequestError::kTransfer:
            return "transfer";
        case RequestError::kCancelled:
            return "cancelled";
    }
    // Reached only for a value outside the enumerators, such as one produced by a cast.
    return "unknown";
}

std::string WithoutControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // 0xC2 followed by 0x80..0x9F is a UTF-8 C1 control, and the two bytes become one '?':
        // "a\xC2\x85b" gives "a?b". Other multibyte sequences are copied unchanged.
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

RequestResult FailWith(RequestError error, const std::string& text) {
    return RequestResult{error, WithoutControls(text)};
}

}  // namespace http
