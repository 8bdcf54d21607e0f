/*
 * Table test for DecideRange, which turns a Range header and a file size into one of three
 * outcomes: a partial range with inclusive first and last bytes, the whole file, or unsatisfiable.
 * Only a single byte range is honoured. Several ranges or a malformed header fall back to the
 * whole file, while a well-formed range that starts at or past the size, or asks for a zero-byte
 * suffix, is unsatisfiable. The unit name's case and surrounding whitespace do not matter.
 */
#include <gtest/gtest.h>

#include "ConService/HttpServer/HttpRange.h"

namespace conservice::httpserver {
namespace {

// first and last are inclusive byte offsets and are checked only for partial outcomes.
struct RangeCase {
    const char* header;
    std::uint64_t size;
    RangeKind kind;
    std::uint64_t first;
    std::uint64_t last;
};

TEST(HttpRangeTest, DecidesEachFormOfSingleRange) {
    constexpr auto P = RangeKind::kPartial;
    constexpr auto W = RangeKind::kWhole;
    constexpr auto U = RangeKind::kUnsatisfiable;
    // A suffix range counts back from the end: -500 of 10000 bytes selects 9500..9999. Oversized
    // ends and suffixes clamp to the file, and values too large for 64 bits still give a clamped
    // range or unsatisfiable instead of an error.
    const RangeCase cases[] = {
        {"bytes=0-499", 10000, P, 0, 499},
        {"bytes=1000-", 10000, P, 1000, 9999},
        {"bytes=9999-", 10000, P, 9999, 9999},
        {"bytes=9990-20000", 10000, P, 9990, 9999},  // end clamped to the last byte
        {"bytes=0-99999999999999999999999", 10000, P, 0, 9999},
        {"bytes=-500", 10000, P, 9500, 9999},
        {"bytes=-10000", 10000, P, 0, 9999},
        {"bytes=-20000", 10000, P, 0, 9999},  // suffix longer than the file
        {"bytes=-1", 1, P, 0, 0},
        {"BYTES=5-9", 10000, P, 5, 9},
        {" bytes=5-9 ", 10000, P, 5, 9},
        {"bytes= 5-9 ,", 10000, P, 5, 9},  // empty list elements are allowed
        {"bytes=10000-", 10000, U, 0, 0},
        {"bytes=20000-30000", 10000, U, 0, 0},
        {"bytes=99999999999999999999999-", 10000, U, 0, 0},
        {"bytes=-0", 10000, U, 0, 0},
        {"bytes=0-", 0, U, 0, 0},  // nothing of an empty file can be selected
        {"bytes=-5", 0, U, 0, 0},
        {"bytes=0-0,5-6", 10000, W, 0, 0},  // several ranges: whole file
        {"bytes=0-1,-1", 10000, W, 0, 0},
        {"bytes=500-100", 10000, W, 0, 0},  // malformed: header ignored
        {"bytes=abc", 10000, W, 0, 0},
        {"bytes=1-2-3", 10000, W, 0, 0},
        {"bytes=-", 10000, W, 0, 0},
        {"bytes=", 10000, W, 0, 0},
        {"bytes=+1-2", 10000, W, 0, 0},
        {"items=0-5", 10000, W, 0, 0},
        {"", 10000, W, 0, 0},
    };
    // The trace shows the header in quotes, so cases that differ only in whitespace stay
    // distinguishable.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.header + "\" size " + std::to_string(c.size));
        const RangeDecision d = DecideRange(c.header, c.size);
        EXPECT_EQ(d.kind, c.kind);
        if (c.kind == P) {
            EXPECT_EQ(d.range.first, c.first);
            EXPECT_EQ(d.range.last, c.last);
        }
    }
}

}  // namespace
}  // namespace conservice::httpserver
