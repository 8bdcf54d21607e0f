#pragma once

#include "ConService/HttpServer/HttpReply.h"

namespace conservice::httpserver {

// Answers GET or HEAD for an opened regular file: ETag and Last-Modified,
// 304 for a current conditional request, 206/416 for a Range, else 200 with
// the whole file. The file's handle moves into the reply.
Reply FileReply(const Request& request, Target target);

}  // namespace conservice::httpserver
