#pragma once

#include <cstdint>
#include <string_view>

namespace conservice::httpserver {

// An inclusive byte range of a file, as in "Content-Range: bytes first-last/size".
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t Length() const { return last - first + 1; }
};

enum class RangeKind {
    kWhole,          // no usable Range header: answer 200 with the whole file
    kPartial,        // answer 206 with `range`
    kUnsatisfiable,  // answer 416 with "Content-Range: bytes */size"
};

struct RangeDecision {
    RangeKind kind = RangeKind::kWhole;
    ByteRange range;
};

// Decides how to answer a Range header value for a file of `size` bytes.
// One range is honoured: "a-b" (b clamped to the last byte), "a-" and the
// suffix "-n". A range starting at or past the end, a suffix of 0 and any
// range of an empty file are unsatisfiable. Several ranges, another unit or
// anything malformed make the header ignored (whole file), as HTTP allows.
RangeDecision DecideRange(std::string_view header, std::uint64_t size);

}  // namespace conservice::httpserver
