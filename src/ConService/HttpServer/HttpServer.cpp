#include "ConService/HttpServer/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>
#include <optional>
#include <utility>

#include "ConService/HttpServer/HttpFileSender.h"
#include "ConService/HttpServer/HttpListing.h"
#include "ConService/HttpServer/HttpPath.h"
#include "ConService/HttpServer/HttpReply.h"
#include "ConService/HttpServer/HttpRequestCheck.h"
#include "ConService/HttpServer/HttpResolve.h"

namespace conservice::httpserver {
namespace {

// Sending goes through sendfile from the page cache and never waits for a
// peer, so a few loops keep both cores busy; a loop stuck on a cold disk
// read delays only the connections it holds.
constexpr unsigned kLoopThreads = 4;

// 64 phones with a stream or two each and their thumbnail fetches fit many
// times over; past this a new connection is closed at once.
constexpr unsigned kMaxConnections = 2048;

// One address may hold this many: 128 streams of a test client on one
// address fit, and a hostile peer's connections past it are dropped at
// accept, before they are read.
constexpr unsigned kMaxConnectionsPerAddress = 160;

// A connection that sends nothing (or not a whole request head) is dropped
// after this long without progress.
constexpr unsigned kIdleTimeoutSeconds = 15;

// A stalled reader (a paused player) keeps its stream this long; players
// reconnect with a Range when they resume.
constexpr unsigned kStreamTimeoutSeconds = 60;

// The request head and its fields live in this much per connection.
constexpr std::size_t kConnectionMemory = 16 * 1024;

// Marks a request whose head was checked and whose body, if any, is being
// thrown away.
char gHeadChecked;

struct Context {
    std::string fileRoot;
    PublishedLookup published;
};

// The raw target is left as sent: ParseRequestPath decodes it, so that
// "%2F", "%00" or "%2e%2e" cannot change the meaning of a path.
size_t KeepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

std::optional<std::string> Field(MHD_Connection* conn, const char* name) {
    const char* value = MHD_lookup_connection_value(conn, MHD_HEADER_KIND, name);
    if (!value) return std::nullopt;
    return std::string(value);
}

MHD_Result CollectField(void* list, MHD_ValueKind, const char* key, size_t keySize,
                        const char* value, size_t valueSize) {
    static_cast<FieldList*>(list)->emplace_back(std::string_view(key, keySize),
                                                std::string_view(value ? value : "", valueSize));
    return MHD_YES;
}

ssize_t NoBody(void*, std::uint64_t, char*, size_t) { return MHD_CONTENT_READER_END_OF_STREAM; }

MHD_Result Send(MHD_Connection* conn, Reply reply, bool close) {
    MHD_Response* response = nullptr;
    if (reply.bodyless) {
        // The library knows no bodyless status: it would give a 304
        // "Content-Length: 0" (the size of the file is meant) or a chunked
        // body. Sent as of unknown size without chunks, the 304 goes out with
        // neither, and the connection closes after it.
        response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 1, NoBody, nullptr, nullptr);
    } else if (reply.file && reply.length > 0) {
        response =
            MHD_create_response_from_fd_at_offset64(reply.length, reply.file.get(), reply.offset);
        if (response) reply.file.Release();  // the response closes it
        MHD_set_connection_option(conn, MHD_CONNECTION_OPTION_TIMEOUT, kStreamTimeoutSeconds);
    } else {
        response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return MHD_NO;
    if (reply.bodyless) {
        MHD_set_response_options(response, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END);
    }
    for (const auto& [name, value] : reply.headers) {
        MHD_add_response_header(response, name, value.c_str());
    }
    if (close) MHD_add_response_header(response, "Connection", "close");
    const MHD_Result queued =
        MHD_queue_response(conn, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

// RFC 9112 lets a server take a bare CR or other control bytes in the
// request line for a space; refusing them is the safer of its two choices.
bool HasControlBytes(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte == 0x7F) return true;
    }
    return false;
}

Reply BadRequest() { return SmallReply(400, "400 Bad Request\n"); }

Reply Answer(const Context& context, MHD_Connection* conn, std::string_view method,
             std::string_view url) {
    if (method == "OPTIONS" && url == "*") return SmallReply(200, "", {{"Allow", "GET, HEAD"}});
    if (url == "*" || HasControlBytes(url)) return BadRequest();
    if (method != "GET" && method != "HEAD") {
        return SmallReply(405, "405 Method Not Allowed\n", {{"Allow", "GET, HEAD"}});
    }
    const auto origin = OriginPath(url);
    if (!origin) return BadRequest();
    const auto path = ParseRequestPath(*origin);
    if (!path) return NotFoundReply();

    Target target = ResolveTarget(context.fileRoot, *path, context.published);
    switch (target.kind) {
        case TargetKind::kNotFound:
            return NotFoundReply();
        case TargetKind::kFolder: {
            const std::string location = EncodePath(path->segments, true);
            if (!path->trailingSlash) return SmallReply(301, "", {{"Location", location}});
            return ListingReply(target.handle.get(), location);
        }
        case TargetKind::kFile: {
            if (path->trailingSlash) return NotFoundReply();
            Request request;
            request.range = Field(conn, "Range");
            request.ifNoneMatch = Field(conn, "If-None-Match");
            request.ifModifiedSince = Field(conn, "If-Modified-Since");
            request.ifRange = Field(conn, "If-Range");
            return FileReply(request, std::move(target));
        }
    }
    return NotFoundReply();
}

MHD_Result OnRequest(void* cls, MHD_Connection* conn, const char* url, const char* method,
                     const char* version, const char*, size_t* uploadSize, void** requestState) {
    if (*requestState == nullptr) {
        // The head alone: refuse an ambiguous one before any body is read
        // (the connection closes after the refusal).
        FieldList fields;
        MHD_get_connection_values_n(conn, MHD_HEADER_KIND, CollectField, &fields);
        if (const auto refusal = CheckRequestFields(version, fields)) {
            return Send(conn,
                        *refusal == 431 ? SmallReply(431, "431 Request Header Fields Too Large\n")
                                        : BadRequest(),
                        true);
        }
        *requestState = &gHeadChecked;
        return MHD_YES;
    }
    if (*uploadSize != 0) {  // nothing here takes a body: it is read and dropped
        *uploadSize = 0;
        return MHD_YES;
    }
    const auto& context = *static_cast<const Context*>(cls);
    Reply reply = Answer(context, conn, method, url);
    // After a malformed request the connection is not trusted with another.
    const bool close = reply.status == 400;
    return Send(conn, std::move(reply), close);
}

}  // namespace

struct HttpServer::State {
    Context context;
};

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(const std::string& ip, int port, const std::string& fileRoot,
                       PublishedLookup published) {
    Stop();
    // One IPv4 address, never all interfaces.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 ||
        address.sin_addr.s_addr == htonl(INADDR_ANY) || port <= 0 || port > 65535 || !published) {
        return false;
    }
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    state_ = std::make_unique<State>();
    state_->context.fileRoot = fileRoot;
    state_->context.published = std::move(published);

    // MHD_USE_ITC wakes the loops at once on Stop.
    const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC;
    // clang-format off
    daemon_ = MHD_start_daemon(
        flags, static_cast<std::uint16_t>(port), nullptr, nullptr, OnRequest, &state_->context,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&address),
        MHD_OPTION_THREAD_POOL_SIZE, kLoopThreads,
        MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, kMaxConnectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeoutSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
        MHD_OPTION_UNESCAPE_CALLBACK, KeepEscapes, nullptr,
        MHD_OPTION_END);
    // clang-format on
    if (!daemon_) {
        state_.reset();
        return false;
    }
    return true;
}

void HttpServer::Stop() {
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
    state_.reset();
}

}  // namespace conservice::httpserver
