/*
 * Trace output that is switched on or off once per process by ZORVIK_LAN_TRACE, and problem
 * reports sent to the program's log or else to standard error.
 */
#include "ConService/ServiceTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/LogRecorder.h"

namespace conservice {

bool TraceEnabled() {
    // Read once, on the first call: later changes to the variable are ignored, and only the exact
    // value "1" turns tracing on.
    static const bool enabled = [] {
        const char* v = std::getenv("ZORVIK_LAN_TRACE");
        return v && std::strcmp(v, "1") == 0;
    }();
    return enabled;
}

void Trace(const char* format, ...) {
    if (!TraceEnabled()) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void LogProblem(const std::string& text) {
    if (!support::LogPost(text, "ConService"))
        std::fprintf(stderr, "ConService: %s\n", text.c_str());
}

void TraceHexDump(const char* heading, const unsigned char* bytes, std::size_t length) {
    if (!TraceEnabled()) return;
    std::printf("%s:\n", heading);
    for (std::size_t i = 0; i < length; ++i) {
        std::printf("%02X ", bytes[i]);
        // Prints sixteen bytes per line with an extra space after every fourth, so 20 bytes print
        // one full line and then a line of four.
        if (i % 16 == 15 || i + 1 == length)
            std::printf("\n");
        else if (i % 4 == 3)
            std::printf(" ");
    }
    std::fflush(stdout);
}

}  // namespace conservice
