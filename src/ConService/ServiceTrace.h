#pragma once

#include <cstddef>
#include <string>

namespace conservice {

// Diagnostic lines of the LAN service on standard output (connects, closes,
// hex dumps of requests). Off unless ZORVIK_LAN_TRACE=1, because a busy
// service would spend its time printing.
bool TraceEnabled();
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceHexDump(const char* heading, const unsigned char* bytes, std::size_t length);

// A fault the user or support should be able to read about later: a line of
// the program's log with the tag "ConService", or standard error when the log
// writer is not running (before start-up, after shutdown, in tests).
void LogProblem(const std::string& text);

}  // namespace conservice
