#pragma once

#include <cstddef>

namespace conservice {

// Diagnostic lines of the LAN service on standard output (connects, closes,
// hex dumps of requests). Off unless ZORVIK_LAN_TRACE=1, because a busy
// service would spend its time printing.
bool TraceEnabled();
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceHexDump(const char* heading, const unsigned char* bytes, std::size_t length);

}  // namespace conservice
