#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace conservice::httpserver {

// What a response says about the file it carries.
struct Validators {
    std::string etag;           // strong, quoted: "\"...\""
    std::int64_t lastModified;  // seconds since 1970, the Last-Modified value
};

// The request headers that make a GET conditional; absent ones are nullopt.
struct Preconditions {
    std::optional<std::string_view> ifNoneMatch;
    std::optional<std::string_view> ifModifiedSince;
    std::optional<std::string_view> ifRange;
};

// True when the client's copy is current and the answer is 304. If-None-Match
// uses the weak comparison and, when present, makes If-Modified-Since ignored.
bool IsNotModified(const Preconditions& pre, const Validators& validators);

// True when a Range header may be honoured: there is no If-Range, or it names
// the current entity tag (strong comparison) or exactly the Last-Modified date.
bool RangeAllowed(const Preconditions& pre, const Validators& validators);

}  // namespace conservice::httpserver
