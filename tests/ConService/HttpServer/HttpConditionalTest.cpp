/*
 * Checks the HTTP date helpers and the conditional request rules: FormatHttpDate writes the fixed
 * GMT form, ParseHttpDate accepts three forms, IsNotModified weighs If-None-Match and
 * If-Modified-Since against Validators, and RangeAllowed decides If-Range.
 */
#include <gtest/gtest.h>

#include "ConService/HttpServer/HttpConditional.h"
#include "ConService/HttpServer/HttpDate.h"

namespace conservice::httpserver {
namespace {

TEST(HttpDateTest, FormatsAndReadsTheThreeDateForms) {
    EXPECT_EQ(FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(FormatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // A leap day and the last second of 2099 test the calendar arithmetic.
    EXPECT_EQ(FormatHttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
    EXPECT_EQ(FormatHttpDate(4102444799), "Thu, 31 Dec 2099 23:59:59 GMT");

    EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    // The two-digit year 94 reads as 1994, with the full weekday name.
    EXPECT_EQ(ParseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), 784111777);
    // The day is padded with a space and there is no zone.
    EXPECT_EQ(ParseHttpDate("Sun Nov  6 08:49:37 1994"), 784111777);
    for (std::int64_t t : {0LL, 951782400LL, 1700000000LL, 4102444799LL}) {
        EXPECT_EQ(ParseHttpDate(FormatHttpDate(t)), t);
    }
    // Refused: empty, no GMT, unknown month, hour 25 and trailing text.
    for (const char* bad :
         {"", "yesterday", "Sun, 06 Nov 1994 08:49:37", "Sun, 06 Foo 1994 08:49:37 GMT",
          "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT junk"}) {
        EXPECT_FALSE(ParseHttpDate(bad).has_value()) << bad;
    }
}

struct ConditionCase {
    std::optional<std::string_view> ifNoneMatch;
    std::optional<std::string_view> ifModifiedSince;
    bool notModified;
};

TEST(HttpConditionalTest, NotModifiedFollowsEntityTagFirstThenDate) {
    // Validators holds the current entity tag and the modification time in seconds.
    const Validators v{"\"abc-1\"", 784111777};
    const ConditionCase cases[] = {
        {std::nullopt, std::nullopt, false},
        {"\"abc-1\"", std::nullopt, true},
        {"W/\"abc-1\"", std::nullopt, true},  // weak comparison
        {"\"x\", \"abc-1\"", std::nullopt, true},
        {"*", std::nullopt, true},
        {"\"abc-2\"", std::nullopt, false},
        {"abc-1", std::nullopt, false},  // unquoted: malformed
        // A tag that does not match wins over a date that would.
        {"\"abc-2\"", "Sun, 06 Nov 1994 08:49:37 GMT", false},
        {std::nullopt, "Sun, 06 Nov 1994 08:49:37 GMT", true},
        {std::nullopt, "Mon, 07 Nov 1994 00:00:00 GMT", true},
        {std::nullopt, "Sun, 06 Nov 1994 08:49:36 GMT", false},
        {std::nullopt, "not a date", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ifNoneMatch.value_or("-")) + " / " +
                     std::string(c.ifModifiedSince.value_or("-")));
        Preconditions pre;
        pre.ifNoneMatch = c.ifNoneMatch;
        pre.ifModifiedSince = c.ifModifiedSince;
        // If-None-Match alone decides when present; otherwise a date at or after the modification
        // time means not modified, and one second earlier does not.
        EXPECT_EQ(IsNotModified(pre, v), c.notModified);
    }
}

TEST(HttpConditionalTest, IfRangeNeedsTheSameStrongTagOrTheExactDate) {
    const Validators v{"\"abc-1\"", 784111777};
    const std::pair<std::optional<std::string_view>, bool> cases[] = {
        {std::nullopt, true},
        {"\"abc-1\"", true},
        {"W/\"abc-1\"", false},
        {"\"abc-2\"", false},
        {"Sun, 06 Nov 1994 08:49:37 GMT", true},
        {"Sun, 06 Nov 1994 08:49:38 GMT", false},
        {"garbage", false},
    };
    for (const auto& [ifRange, allowed] : cases) {
        SCOPED_TRACE(std::string(ifRange.value_or("-")));
        Preconditions pre;
        pre.ifRange = ifRange;
        // If-Range needs an equal strong tag or a date equal to the modification time; a weak tag,
        // a later date or garbage refuses the range.
        EXPECT_EQ(RangeAllowed(pre, v), allowed);
    }
}

}  // namespace
}  // namespace conservice::httpserver
