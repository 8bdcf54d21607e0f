#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct mg_connection;

namespace conservice::httpserver {

using HeaderList = std::vector<std::pair<const char*, std::string>>;

// The status line and header block of a response, ending in the empty line.
// Date, Content-Length (when given; a 304 carries none) and Connection are
// added here. The block is written by the caller together with the start of
// the body: civetweb's own header functions send the block by itself (an
// extra packet per response) and format Date with the non-reentrant gmtime.
//
// Whether the connection stays open follows the request (HTTP/1.1 unless
// "Connection: close", HTTP/1.0 only with "Connection: keep-alive"); when it
// does not, civetweb is told to close it after this response.
std::string ResponseHead(mg_connection* conn, int status, const HeaderList& headers,
                         std::optional<std::uint64_t> contentLength);

// A complete short answer with a small body; for HEAD the same header
// fields without the body. Returns `status` for civetweb's log.
int SendSmall(mg_connection* conn, int status, bool headOnly, std::string_view body,
              const HeaderList& headers = {},
              const char* contentType = "text/plain; charset=utf-8");

// 404 with a short text.
int SendNotFound(mg_connection* conn, bool headOnly);

}  // namespace conservice::httpserver
