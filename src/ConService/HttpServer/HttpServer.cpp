#include "ConService/HttpServer/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ConService/HttpServer/HttpFeed.h"
#include "ConService/HttpServer/HttpFileSender.h"
#include "ConService/HttpServer/HttpListing.h"
#include "ConService/HttpServer/HttpPath.h"
#include "ConService/HttpServer/HttpPlayPage.h"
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

// Some headset players post to the feed; what they send is read and
// dropped, up to this much.
constexpr std::uint64_t kMaxFeedBody = 4 * 1024;

struct Context {
    std::string fileRoot;
    PublishedLookup published;
    FeedLookup feed;
    std::string base;  // "http://ip:port": the feed's URLs, never the Host header
};

// A request whose head was checked; its body, if any, is being thrown away.
struct RequestState {
    bool feedPost = false;
    std::uint64_t bodyBytes = 0;
};

// Takes back the state OnRequest handed to the library with the request.
void RequestCompleted(void*, MHD_Connection*, void** requestState, MHD_RequestTerminationCode) {
    std::unique_ptr<RequestState> owned(static_cast<RequestState*>(*requestState));
    *requestState = nullptr;
}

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

Reply TooLarge() { return SmallReply(413, "413 Content Too Large\n"); }

enum class Route { kFiles, kFeedList, kFeedItem, kPage, kPageRedirect, kPageList };

// The paths that are not files: the feed ("/deovr", "/deovr/<digest>") and
// the browser page under "/play/". Everything else is looked up as a file.
Route RouteOf(const RequestPath& path) {
    const auto& s = path.segments;
    if (s.empty()) return Route::kFiles;
    if (s[0] == "deovr" && !path.trailingSlash) {
        if (s.size() == 1) return Route::kFeedList;
        if (s.size() == 2) return Route::kFeedItem;
    }
    if (s[0] == "play") {
        if (s.size() == 1) return path.trailingSlash ? Route::kPage : Route::kPageRedirect;
        if (s.size() == 2 && !path.trailingSlash) {
            return s[1] == "library.json" ? Route::kPageList : Route::kPage;
        }
    }
    return Route::kFiles;
}

bool IsFeed(Route route) { return route == Route::kFeedList || route == Route::kFeedItem; }

bool IsFeedTarget(std::string_view url) {
    const auto origin = OriginPath(url);
    const auto path = origin ? ParseRequestPath(*origin) : std::nullopt;
    return path && IsFeed(RouteOf(*path));
}

Reply JsonReply(std::string body) {
    Reply reply =
        SmallReply(200, "", {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}},
                   "application/json; charset=utf-8");
    reply.body = std::move(body);
    return reply;
}

std::vector<FeedItem> FeedItems(const Context& context) {
    return context.feed ? context.feed() : std::vector<FeedItem>{};
}

Reply PageReply(const RequestPath& path, const Context& context, Route route) {
    if (route == Route::kPageRedirect) return SmallReply(301, "", {{"Location", "/play/"}});
    if (route == Route::kPageList) return JsonReply(PageListJson(FeedItems(context)));
    const PageFile* file = FindPageFile(path.segments.size() == 2 ? path.segments[1] : "");
    if (!file) return NotFoundReply();
    return SmallReply(200, file->body,
                      {{"Content-Security-Policy", kPageSecurityPolicy},
                       {"X-Content-Type-Options", "nosniff"},
                       {"Referrer-Policy", "no-referrer"},
                       {"Cache-Control", "no-cache"}},
                      file->contentType);
}

Reply FeedReply(const RequestPath& path, const Context& context, Route route) {
    const std::vector<FeedItem> items = FeedItems(context);
    if (route == Route::kFeedList) return JsonReply(FeedListJson(items, context.base));
    auto detail = FeedDetailJson(items, path.segments[1], context.base);
    if (!detail) return NotFoundReply();
    return JsonReply(std::move(*detail));
}

Reply Answer(const Context& context, MHD_Connection* conn, std::string_view method,
             std::string_view url) {
    if (method == "OPTIONS" && url == "*") return SmallReply(200, "", {{"Allow", "GET, HEAD"}});
    if (url == "*" || HasControlBytes(url)) return BadRequest();
    const auto origin = OriginPath(url);
    const auto path = origin ? ParseRequestPath(*origin) : std::nullopt;
    const Route route = path ? RouteOf(*path) : Route::kFiles;
    const bool feed = IsFeed(route);
    if (method != "GET" && method != "HEAD" && !(feed && method == "POST")) {
        return SmallReply(405, "405 Method Not Allowed\n",
                          {{"Allow", feed ? "GET, HEAD, POST" : "GET, HEAD"}});
    }
    if (!origin) return BadRequest();
    if (!path) return NotFoundReply();
    if (feed) return FeedReply(*path, context, route);
    if (route != Route::kFiles) return PageReply(*path, context, route);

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
        auto state = std::make_unique<RequestState>();
        state->feedPost = std::string_view(method) == "POST" && IsFeedTarget(url);
        // A feed post announcing more than it may send is refused unread.
        if (state->feedPost) {
            const auto length = Field(conn, "Content-Length");
            if (length && (length->size() > 18 ||
                           std::strtoull(length->c_str(), nullptr, 10) > kMaxFeedBody)) {
                return Send(conn, TooLarge(), true);
            }
        }
        *requestState = state.release();
        return MHD_YES;
    }
    auto& state = *static_cast<RequestState*>(*requestState);
    if (*uploadSize != 0) {  // nothing here keeps a body: it is read and dropped
        state.bodyBytes += *uploadSize;
        *uploadSize = 0;
        // A chunked one is cut off once it passes the limit: the library
        // answers only before a body or after it, so the connection is dropped.
        if (state.feedPost && state.bodyBytes > kMaxFeedBody) return MHD_NO;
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
                       PublishedLookup published, FeedLookup feed) {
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
    state_->context.feed = std::move(feed);
    state_->context.base = "http://" + ip + ":" + std::to_string(port);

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
        MHD_OPTION_NOTIFY_COMPLETED, RequestCompleted, nullptr,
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
