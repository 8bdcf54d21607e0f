/*
 * Decides conditional GETs from the request's validator headers: IsNotModified chooses a 304, and
 * RangeAllowed gates a Range through If-Range; both read dates through ParseHttpDate.
 */
#include "ConService/HttpServer/HttpConditional.h"

#include "ConService/HttpServer/HttpDate.h"

namespace conservice::httpserver {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Weak comparison of our tag against an If-None-Match list ("*" or
// comma-separated, optionally W/-prefixed, quoted tags). A malformed list
// matches nothing.
bool ListMatches(std::string_view list, std::string_view etag) {
    std::size_t i = 0;
    auto skipSeparators = [&] {
        while (i < list.size() && (IsSpace(list[i]) || list[i] == ',')) ++i;
    };
    skipSeparators();
    // "*" counts only when it is all that is left after leading spaces and commas.
    if (list.substr(i) == "*") return true;
    while (i < list.size()) {
        // Dropping a W/ prefix on the client's tag is what makes the comparison weak: W/"x"
        // matches our "x".
        if (list.substr(i, 2) == "W/") i += 2;
        if (i >= list.size() || list[i] != '"') return false;
        const std::size_t close = list.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        // The compared text includes both quotes, as the stored tag does.
        if (list.substr(i, close - i + 1) == etag) return true;
        i = close + 1;
        skipSeparators();
    }
    return false;
}

}  // namespace

bool IsNotModified(const Preconditions& pre, const Validators& validators) {
    if (pre.ifNoneMatch) return ListMatches(*pre.ifNoneMatch, validators.etag);
    if (pre.ifModifiedSince) {
        const auto since = ParseHttpDate(*pre.ifModifiedSince);
        // Equal seconds count as unchanged: a file modified at 1000 and a since value of 1000 give
        // a 304. An unreadable date gives false.
        return since && validators.lastModified <= *since;
    }
    return false;
}

bool RangeAllowed(const Preconditions& pre, const Validators& validators) {
    if (!pre.ifRange) return true;
    std::string_view value = *pre.ifRange;
    while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
    while (!value.empty() && IsSpace(value.back())) value.remove_suffix(1);
    // A weak tag never allows a range, so the whole file is sent.
    if (value.substr(0, 2) == "W/") return false;
    if (!value.empty() && value.front() == '"') return value == validators.etag;
    const auto date = ParseHttpDate(value);
    return date && *date == validators.lastModified;
}

}  // namespace conservice::httpserver
