#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace conservice::httpserver {

// The header fields of a request as received, in order.
using FieldList = std::vector<std::pair<std::string_view, std::string_view>>;

// More fields than this are refused rather than cut short: a Range or a
// Connection field past the cut would silently change the answer.
inline constexpr std::size_t kMaxRequestFields = 64;

// Looks at the framing fields before anything is answered. Returns the
// status of the refusal, or nullopt when the request may be served:
// - 431 for more than kMaxRequestFields fields;
// - 400 for a field name that is not a token (whitespace before the colon),
//   Content-Length values that are not digits or that disagree, both
//   Transfer-Encoding and Content-Length, a Transfer-Encoding that does not
//   end in chunked, and no Host or more than one for HTTP/1.1.
std::optional<int> CheckRequestFields(std::string_view version, const FieldList& fields);

}  // namespace conservice::httpserver
