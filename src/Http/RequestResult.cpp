#include "Http/RequestResult.h"

#include "Http/CHttpClient.h"

namespace http {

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
    return "unknown";
}

RequestResult FailWith(RequestError error, const std::string& text) {
    RequestResult result{error, text};
    for (char& c : result.text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) c = '?';
    }
    return result;
}

}  // namespace http
