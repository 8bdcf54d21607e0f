/*
 * Checks ParseRequestPath and EncodePath directly, without a server. The parser must turn an
 * origin-form target into percent-decoded segments plus a trailing-slash flag, with query and
 * fragment dropped. It must return no value for a target that is not origin-form or that has
 * empty, dot or dot-prefixed segments, an encoded slash, a backslash, a NUL or a broken escape.
 * EncodePath must produce a path that starts with one slash and parses back to the same segments.
 */
#include <gtest/gtest.h>

#include "ConService/HttpServer/HttpPath.h"

namespace conservice::httpserver {
namespace {

// One raw target that must be accepted, with the segments and trailing-slash flag it must parse
// to.
struct AcceptedCase {
    const char* raw;
    std::vector<std::string> segments;
    bool trailingSlash;
};

TEST(HttpPathTest, AcceptsPlainPathsAndDecodesEachSegment) {
    // "+" stays a literal plus, because only percent escapes are decoded, and hex digits decode in
    // either case (%e6 as well as %E4).
    const AcceptedCase cases[] = {
        {"/", {}, true},
        {"/0123456789abcdef0123456789abcdef", {"0123456789abcdef0123456789abcdef"}, false},
        {"/image/", {"image"}, true},
        {"/image/abc.jpg", {"image", "abc.jpg"}, false},
        {"/image/abc.jpg?v=1#top", {"image", "abc.jpg"}, false},
        {"/a%20b+c", {"a b+c"}, false},
        {"/%E4%B8%AD%e6%96%87", {"\xE4\xB8\xAD\xE6\x96\x87"}, false},
        // A trailing dot is part of the name on Linux: never trimmed.
        {"/clip.", {"clip."}, false},
        {"/a..b", {"a..b"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        const auto path = ParseRequestPath(c.raw);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(path->segments, c.segments);
        EXPECT_EQ(path->trailingSlash, c.trailingSlash);
    }
}

TEST(HttpPathTest, RefusesEverythingThatCouldLeaveOrReshapeThePath) {
    const char* refused[] = {
        "",
        "image/abc.jpg",  // not origin-form
        "http://host/x",
        "//evil.example/../image",
        "/image//abc.jpg",
        "/../etc/passwd",
        "/image/../secret",
        "/./image",
        "/image/.",
        "/%2e%2e/%2e%2e/etc/passwd",
        "/%2E%2E",
        "/image/..%2f..%2fsecret",  // "%2F" would put a "/" inside one segment
        "/image%2F",
        "/a%00.jpg",
        "/image\\..\\x",
        "/image%5C..%5Cx",
        "/.hidden",
        "/image/.tmp-abc.jpg",
        "/%",  // broken escapes
        "/a%2",
        "/a%zz",
    };
    for (const char* raw : refused) {
        SCOPED_TRACE(raw);
        EXPECT_FALSE(ParseRequestPath(raw).has_value());
    }
}

TEST(HttpPathTest, EncodedPathsAlwaysStartWithOneSlashAndRoundTrip) {
    EXPECT_EQ(EncodePath({}, false), "/");
    EXPECT_EQ(EncodePath({}, true), "/");
    EXPECT_EQ(EncodePath({"image"}, true), "/image/");
    // An empty first segment is dropped. Without that the path would begin with "//", which
    // browsers read as a scheme-relative URL naming another host.
    EXPECT_EQ(EncodePath({"", "evil.example"}, true), "/evil.example/");
    EXPECT_EQ(EncodePath({"a b", "x?#%/\\"}, false), "/a%20b/x%3F%23%25%2F%5C");

    const std::vector<std::string> segments = {"\xE4\xB8\xAD 1", "a+b&c.mp4"};
    // A CJK segment with a space and a segment with + and & must come back byte for byte.
    const auto back = ParseRequestPath(EncodePath(segments, false));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->segments, segments);
}

}  // namespace
}  // namespace conservice::httpserver
