/*
 * Converts between request targets and path segments. PercentDecode and ParseRequestPath turn a
 * target into decoded, checked segments, and OriginPath reduces an absolute http URL to its path.
 * PercentEncodeSegment and EncodePath build encoded paths back from segments.
 */
#include "ConService/HttpServer/HttpPath.h"

#include <strings.h>

namespace conservice::httpserver {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAcceptableSegment(std::string_view segment) {
    if (segment.empty() || segment.front() == '.') return false;
    // The check runs on decoded text, so "%2F", "%5C" or "%00" cannot make a segment reach outside
    // itself. The leading-dot rule covers "." and "..".
    return segment.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out.push_back(raw[i]);
            continue;
        }
        // A '%' needs two more characters: "%4" at the end fails, while "%41" gives "A".
        if (i + 2 >= raw.size()) return std::nullopt;
        const int hi = HexValue(raw[i + 1]);
        const int lo = HexValue(raw[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

std::optional<RequestPath> ParseRequestPath(std::string_view rawTarget) {
    // Query and fragment are cut off before decoding, so an encoded "%3F" stays part of a name.
    rawTarget = rawTarget.substr(0, rawTarget.find_first_of("?#"));
    if (rawTarget.empty() || rawTarget.front() != '/') return std::nullopt;

    RequestPath path;
    std::string_view rest = rawTarget.substr(1);
    // "/" alone is the root, with no segments and a trailing slash.
    if (rest.empty()) {
        path.trailingSlash = true;
        return path;
    }
    // "/Movies/a%20b.mp4" gives Movies and "a b.mp4", and "/Movies/" gives Movies with a trailing
    // slash.
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        const auto segment = PercentDecode(piece);
        // An empty piece, as in "/a//b", fails here.
        if (!segment || !IsAcceptableSegment(*segment)) return std::nullopt;
        path.segments.push_back(*segment);
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
        if (rest.empty()) {
            path.trailingSlash = true;
            break;
        }
    }
    return path;
}

std::optional<std::string_view> OriginPath(std::string_view target) {
    if (!target.empty() && target.front() == '/') return target;
    constexpr std::string_view kScheme = "http://";
    if (target.size() < kScheme.size() ||
        strncasecmp(target.data(), kScheme.data(), kScheme.size()) != 0) {
        return std::nullopt;
    }
    const std::string_view rest = target.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    if (rest.empty() || slash == 0) return std::nullopt;  // no authority
    if (slash == std::string_view::npos) return std::string_view("/");
    return rest.substr(slash);
}

std::string PercentEncodeSegment(std::string_view segment) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size());
    for (const char c : segment) {
        // Working on unsigned bytes keeps UTF-8 bytes above 0x7F in 0..255, so both nibbles index
        // kHex; "é" becomes "%C3%A9".
        const auto u = static_cast<unsigned char>(c);
        const bool unreserved = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                                (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_' ||
                                u == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0x0F]);
        }
    }
    return out;
}

std::string EncodePath(const std::vector<std::string>& segments, bool trailingSlash) {
    std::string out;
    for (const auto& segment : segments) {
        // Empty segments are skipped, and an empty list gives "/" with no doubled slash when
        // trailingSlash is also set. {"Movies", "a b"} gives "/Movies/a%20b".
        if (segment.empty()) continue;
        out.push_back('/');
        out += PercentEncodeSegment(segment);
    }
    if (out.empty() || trailingSlash) out.push_back('/');
    return out;
}

}  // namespace conservice::httpserver
