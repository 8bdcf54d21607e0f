/*
 * Builds small in-memory replies, putting Content-Type first and then the caller's headers in
 * their given order.
 */
#include "ConService/HttpServer/HttpReply.h"

namespace conservice::httpserver {

Reply SmallReply(int status, std::string_view body, HeaderList headers, const char* contentType) {
    Reply reply;
    reply.status = status;
    // One extra slot for Content-Type avoids a reallocation.
    reply.headers.reserve(headers.size() + 1);
    reply.headers.emplace_back("Content-Type", contentType);
    for (auto& header : headers) reply.headers.push_back(std::move(header));
    reply.body.assign(body);
    return reply;
}

Reply NotFoundReply() { return SmallReply(404, "404 Not Found\n"); }

}  // namespace conservice::httpserver
