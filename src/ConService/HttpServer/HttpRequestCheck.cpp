/*
 * Validates a request's header list before it is served, returning a refusal status or nullopt.
 * Each field name must be a token. Content-Length, Transfer-Encoding and Host are matched
 * case-insensitively and tallied in one pass. The rules that span several fields are applied only
 * once the whole list has been seen.
 */
#include "ConService/HttpServer/HttpRequestCheck.h"

#include <strings.h>

#include <string>

namespace conservice::httpserver {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    // The length is checked first, so strncasecmp compares exactly the two views, which need not
    // be NUL-terminated.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool IsTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!IsTokenChar(c)) return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The last coding of a Transfer-Encoding list.
std::string_view LastCoding(std::string_view value) {
    // Takes the value after the last comma, so "gzip, chunked" gives "chunked"; a value with no
    // comma is taken whole.
    const std::size_t comma = value.rfind(',');
    return Trim(comma == std::string_view::npos ? value : value.substr(comma + 1));
}

}  // namespace

std::optional<int> CheckRequestFields(std::string_view version, const FieldList& fields) {
    if (fields.size() > kMaxRequestFields) return 431;
    std::optional<std::string_view> contentLength;
    bool transferEncoding = false;
    int hosts = 0;
    for (const auto& [name, rawValue] : fields) {
        if (!IsToken(name)) return 400;
        const std::string_view value = Trim(rawValue);
        if (SameName(name, "Content-Length")) {
            // Leading zeros would make equal lengths look different; the
            // framing must not depend on which copy is read.
            if (!AllDigits(value) || (contentLength && *contentLength != value)) return 400;
            contentLength = value;
        } else if (SameName(name, "Transfer-Encoding")) {
            if (!SameName(LastCoding(value), "chunked")) return 400;
            transferEncoding = true;
        } else if (SameName(name, "Host")) {
            ++hosts;
        }
    }
    // Both framing fields together are refused, whatever their values.
    if (transferEncoding && contentLength) return 400;
    // HTTP/1.1 needs exactly one Host; other versions may omit it, but the next line still forbids
    // repeating it.
    if (version == "HTTP/1.1" && hosts != 1) return 400;
    if (hosts > 1) return 400;
    return std::nullopt;
}

}  // namespace conservice::httpserver
