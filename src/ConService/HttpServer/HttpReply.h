#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConService/HttpServer/HttpResolve.h"

namespace conservice::httpserver {

using HeaderList = std::vector<std::pair<const char*, std::string>>;

// The request fields a file's answer depends on; absent headers are nullopt.
// HEAD gets the same answer as GET; the library leaves the body out.
struct Request {
    std::optional<std::string> range;
    std::optional<std::string> ifNoneMatch;
    std::optional<std::string> ifModifiedSince;
    std::optional<std::string> ifRange;
};

// An answer before it goes on the wire: status, header fields and either a
// small body in memory or a byte span of an open file. The connection layer
// adds Date, Content-Length and Connection, and leaves the body out for HEAD.
struct Reply {
    int status = 200;
    HeaderList headers;
    std::string body;
    FileHandle file;  // when open, [offset, offset + length) of it is the body
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // A 304: no body and no Content-Length (it would describe the file).
    bool bodyless = false;
};

// A short answer with a text body.
Reply SmallReply(int status, std::string_view body, HeaderList headers = {},
                 const char* contentType = "text/plain; charset=utf-8");

// 404 with a short text.
Reply NotFoundReply();

}  // namespace conservice::httpserver
