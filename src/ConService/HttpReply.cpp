/*
 * Writes civetweb responses in two steps: SendHead starts the status line and header fields, and
 * SendSmall builds on it to put Content-Type first and send a short in-memory body, or none for
 * HEAD.
 */
#include "ConService/HttpReply.h"

#include <civetweb.h>

namespace conservice::http {

bool SendHead(mg_connection* conn, int status, const HeaderList& headers,
              std::optional<unsigned long long> contentLength) {
    // A nonzero result means no response could be started, so nothing else is sent.
    if (mg_response_header_start(conn, status) != 0) return false;
    for (const auto& [name, value] : headers) {
        mg_response_header_add(conn, name, value.c_str(), static_cast<int>(value.size()));
    }
    if (contentLength) {
        const std::string length = std::to_string(*contentLength);
        mg_response_header_add(conn, "Content-Length", length.c_str(),
                               static_cast<int>(length.size()));
    }
    return mg_response_header_send(conn) == 0;
}

int SendSmall(mg_connection* conn, int status, bool headOnly, std::string_view body,
              const HeaderList& headers, const char* contentType) {
    HeaderList all;
    all.reserve(headers.size() + 1);
    all.emplace_back("Content-Type", contentType);
    all.insert(all.end(), headers.begin(), headers.end());
    // Content-Length is the body size even for HEAD, so HEAD reports what GET would send; the body
    // goes only when the header fields went out.
    if (SendHead(conn, status, all, body.size()) && !headOnly && !body.empty()) {
        mg_write(conn, body.data(), body.size());
    }
    return status;
}

int SendNotFound(mg_connection* conn, bool headOnly) {
    return SendSmall(conn, 404, headOnly, "404 Not Found\n");
}

}  // namespace conservice::http
