// Request targets and header values as a phone (or anyone on the LAN) may
// send them: a path that parses must consist of plain names and must encode
// back to itself; a range decision must lie inside the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ConService/HttpServer/HttpDate.h"
#include "ConService/HttpServer/HttpPath.h"
#include "ConService/HttpServer/HttpRange.h"

using namespace conservice::httpserver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto path = ParseRequestPath(text)) {
        for (const std::string& segment : path->segments) {
            if (segment.empty() || segment[0] == '.' ||
                segment.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
                std::abort();
        }
        const auto again = ParseRequestPath(EncodePath(path->segments, path->trailingSlash));
        if (!again || again->segments != path->segments) std::abort();
    }

    for (std::uint64_t fileSize : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{10000}}) {
        const RangeDecision d = DecideRange(text, fileSize);
        if (d.kind == RangeKind::kPartial &&
            (d.range.first > d.range.last || d.range.last >= fileSize))
            std::abort();
    }

    if (const auto when = ParseHttpDate(text)) {
        const auto back = ParseHttpDate(FormatHttpDate(*when));
        if (*when >= 0 && *when < 253402300800 && (!back || *back != *when)) std::abort();
    }
    return 0;
}
