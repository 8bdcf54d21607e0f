#include "ConService/HttpServer/HttpFileSender.h"

#include <civetweb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ConService/HttpServer/HttpConditional.h"
#include "ConService/HttpServer/HttpDate.h"
#include "ConService/HttpServer/HttpMime.h"
#include "ConService/HttpServer/HttpRange.h"
#include "ConService/HttpServer/HttpReply.h"
#include "ConService/HttpServer/HttpResolve.h"

namespace conservice::httpserver {
namespace {

// Large enough that a 1 MiB range costs two reads; it lives on the heap
// because civetweb's worker stacks are small.
constexpr std::size_t kChunk = 512 * 1024;

std::optional<std::string_view> Header(mg_connection* conn, const char* name) {
    const char* value = mg_get_header(conn, name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

Validators ValidatorsOf(const struct stat& info) {
    // Inode, size and the modification time to the nanosecond: a file
    // replaced by another of the same size within one second still gets a
    // new tag.
    const auto mtimeNs = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                         static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
    char tag[80];
    std::snprintf(tag, sizeof tag, "\"%" PRIx64 "-%" PRIx64 "-%" PRIx64 "\"",
                  static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
                  mtimeNs);
    return {tag, static_cast<std::int64_t>(info.st_mtim.tv_sec)};
}

// Sends the response head followed by bytes [first, first + length) of the
// file. The head shares the first write with the start of the body, so a
// thumbnail goes out in one piece. False when the client went away or the
// file shrank under us.
bool SendWithBody(mg_connection* conn, const std::string& head, int fd, std::uint64_t first,
                  std::uint64_t length) {
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(length, kChunk));
    const std::unique_ptr<char[]> buffer(new char[head.size() + room]);
    std::memcpy(buffer.get(), head.data(), head.size());
    std::size_t filled = head.size();
    std::uint64_t offset = first;
    std::uint64_t left = length;
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, room));
        const ssize_t n = ::pread(fd, buffer.get() + filled, want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (filled > 0) mg_write(conn, buffer.get(), filled);
            return false;
        }
        filled += static_cast<std::size_t>(n);
        if (mg_write(conn, buffer.get(), filled) != static_cast<int>(filled)) return false;
        offset += static_cast<std::uint64_t>(n);
        left -= static_cast<std::uint64_t>(n);
        filled = 0;
    }
    return true;
}

}  // namespace

int SendFile(mg_connection* conn, const Target& target, bool headOnly) {
    const auto size = static_cast<std::uint64_t>(target.info.st_size);
    const Validators validators = ValidatorsOf(target.info);
    HeaderList headers = {
        {"ETag", validators.etag},
        {"Last-Modified", FormatHttpDate(validators.lastModified)},
        {"Accept-Ranges", "bytes"},
    };

    Preconditions pre;
    pre.ifNoneMatch = Header(conn, "If-None-Match");
    pre.ifModifiedSince = Header(conn, "If-Modified-Since");
    pre.ifRange = Header(conn, "If-Range");
    if (IsNotModified(pre, validators)) {
        const std::string head = ResponseHead(conn, 304, headers, std::nullopt);
        mg_write(conn, head.data(), head.size());
        return 304;
    }

    RangeDecision decision;
    const auto range = Header(conn, "Range");
    if (range && RangeAllowed(pre, validators)) decision = DecideRange(*range, size);

    if (decision.kind == RangeKind::kUnsatisfiable) {
        headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return SendSmall(conn, 416, headOnly, "416 Range Not Satisfiable\n", headers);
    }

    ByteRange bytes{0, size - 1};
    int status = 200;
    if (decision.kind == RangeKind::kPartial) {
        bytes = decision.range;
        status = 206;
        headers.emplace_back("Content-Range", "bytes " + std::to_string(bytes.first) + "-" +
                                                  std::to_string(bytes.last) + "/" +
                                                  std::to_string(size));
    }
    const std::uint64_t length = size == 0 ? 0 : bytes.Length();
    headers.insert(headers.begin(), {"Content-Type", MimeTypeFor(target.fileName)});
    const std::string head = ResponseHead(conn, status, headers, length);
    if (headOnly || length == 0) {
        mg_write(conn, head.data(), head.size());
        return status;
    }
    if (!SendWithBody(conn, head, target.handle.get(), bytes.first, length)) {
        // The promised length was not delivered: the connection cannot carry
        // another response.
        mg_disable_connection_keep_alive(conn);
    }
    return status;
}

}  // namespace conservice::httpserver
