#pragma once

struct mg_connection;

namespace conservice::httpserver {

struct Target;

// Answers GET or HEAD for an opened regular file: ETag and Last-Modified,
// 304 for a current conditional request, 206/416 for a Range, else 200 with
// the whole file. Returns the status sent.
int SendFile(mg_connection* conn, const Target& target, bool headOnly);

}  // namespace conservice::httpserver
