#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace conservice::httpserver {

// A request path split into decoded segments. Every segment is a plain file
// name: not empty, no "/", "\" or NUL, and not starting with "." (which also
// rules out "." and ".." and hides dot-files such as the temporaries of
// atomic writes).
struct RequestPath {
    std::vector<std::string> segments;
    bool trailingSlash = false;  // the request named a folder ("/" or ".../")
};

// Decodes %XX escapes. "+" stays "+" (it only means space in form data).
// nullopt when an escape is truncated or not hexadecimal.
std::optional<std::string> PercentDecode(std::string_view raw);

// Splits the raw (still percent-encoded) request target into segments and
// applies the rules above. The query ("?...") and fragment ("#...") are
// dropped. nullopt means the request is refused; nothing is ever normalised,
// so "//", "/./" or "%2e%2e" are refusals rather than different paths.
std::optional<RequestPath> ParseRequestPath(std::string_view rawTarget);

// The path part of a request target: the target itself in origin form
// ("/..."), the path of an absolute-form "http://authority/path" target ("/"
// when it has none). nullopt for any other form or scheme.
std::optional<std::string_view> OriginPath(std::string_view target);

// Percent-encodes everything outside the URI's unreserved characters.
std::string PercentEncodeSegment(std::string_view segment);

// The absolute URL path of the segments: "/" for none, "/a/b" or "/a/b/".
// It always starts with exactly one "/".
std::string EncodePath(const std::vector<std::string>& segments, bool trailingSlash);

}  // namespace conservice::httpserver
