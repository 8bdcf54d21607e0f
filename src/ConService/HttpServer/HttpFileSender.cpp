/*
 * Turns an opened file and the request's conditional and Range headers into a Reply. Validators
 * come from the file's stat data, and IsNotModified may end in a 304. RangeAllowed and DecideRange
 * choose between 416, 206 and the whole file. The reply takes over the file handle, with the
 * offset and length to send.
 */
#include "ConService/HttpServer/HttpFileSender.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "ConService/HttpServer/HttpConditional.h"
#include "ConService/HttpServer/HttpDate.h"
#include "ConService/HttpServer/HttpMime.h"
#include "ConService/HttpServer/HttpRange.h"

namespace conservice::httpserver {
namespace {

Validators ValidatorsOf(const struct stat& info) {
    // Inode, size and the modification time to the nanosecond: a file
    // replaced by another of the same size within one second still gets a
    // new tag.
    const auto mtimeNs = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                         static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
    char tag[80];
    // The tag is three hex numbers in quotes: inode, size and mtime in nanoseconds. Last-Modified
    // keeps only whole seconds, so If-Modified-Since works at that precision.
    std::snprintf(tag, sizeof tag, "\"%" PRIx64 "-%" PRIx64 "-%" PRIx64 "\"",
                  static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
                  mtimeNs);
    return {tag, static_cast<std::int64_t>(info.st_mtim.tv_sec)};
}

// The views point into the request's strings, which outlive pre inside FileReply.
std::optional<std::string_view> View(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return std::string_view(*value);
}

}  // namespace

Reply FileReply(const Request& request, Target target) {
    const auto size = static_cast<std::uint64_t>(target.info.st_size);
    const Validators validators = ValidatorsOf(target.info);
    HeaderList headers = {
        {"ETag", validators.etag},
        {"Last-Modified", FormatHttpDate(validators.lastModified)},
        {"Accept-Ranges", "bytes"},
    };

    Preconditions pre;
    pre.ifNoneMatch = View(request.ifNoneMatch);
    pre.ifModifiedSince = View(request.ifModifiedSince);
    pre.ifRange = View(request.ifRange);
    if (IsNotModified(pre, validators)) {
        Reply reply;
        // A 304 keeps ETag, Last-Modified and Accept-Ranges but has no Content-Type and no body.
        reply.status = 304;
        reply.headers = std::move(headers);
        reply.bodyless = true;
        return reply;
    }

    RangeDecision decision;
    // When If-Range does not hold, DecideRange is not called and the Range is ignored.
    if (request.range && RangeAllowed(pre, validators))
        decision = DecideRange(*request.range, size);

    if (decision.kind == RangeKind::kUnsatisfiable) {
        headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return SmallReply(416, "416 Range Not Satisfiable\n", std::move(headers));
    }

    Reply reply;
    ByteRange bytes{0, size - 1};
    if (decision.kind == RangeKind::kPartial) {
        bytes = decision.range;
        reply.status = 206;
        // This gives "bytes 0-499/1000" for the first 500 bytes of a 1000-byte file.
        headers.emplace_back("Content-Range", "bytes " + std::to_string(bytes.first) + "-" +
                                                  std::to_string(bytes.last) + "/" +
                                                  std::to_string(size));
    }
    headers.insert(headers.begin(), {"Content-Type", MimeTypeFor(target.fileName)});
    reply.headers = std::move(headers);
    reply.file = std::move(target.handle);
    // For an empty file size - 1 wraps around, so offset and length are set to 0 rather than taken
    // from bytes.
    reply.offset = size == 0 ? 0 : bytes.first;
    reply.length = size == 0 ? 0 : bytes.Length();
    return reply;
}

}  // namespace conservice::httpserver
