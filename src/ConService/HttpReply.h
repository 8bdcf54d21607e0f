#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct mg_connection;

namespace conservice::http {

using HeaderList = std::vector<std::pair<const char*, std::string>>;

// Starts a response with the status and header fields, and Content-Length
// when `contentLength` is given (a 304 carries none). Returns false when the
// connection is gone.
bool SendHead(mg_connection* conn, int status, const HeaderList& headers,
              std::optional<unsigned long long> contentLength);

// A complete short answer with a plain-text (or given) body; for HEAD the
// same header fields without the body. Returns `status` for civetweb's log.
int SendSmall(mg_connection* conn, int status, bool headOnly, std::string_view body,
              const HeaderList& headers = {},
              const char* contentType = "text/plain; charset=utf-8");

// 404 with a short text.
int SendNotFound(mg_connection* conn, bool headOnly);

}  // namespace conservice::http
