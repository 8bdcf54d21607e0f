#include "ConService/HttpServer/HttpServer.h"

#include <arpa/inet.h>
#include <civetweb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "ConService/HttpServer/HttpFileSender.h"
#include "ConService/HttpServer/HttpListing.h"
#include "ConService/HttpServer/HttpPath.h"
#include "ConService/HttpServer/HttpReply.h"
#include "ConService/HttpServer/HttpResolve.h"

namespace conservice::httpserver {
namespace {

// Each open stream holds a worker for as long as the phone reads, and idle
// keep-alive connections hold one until keep_alive_timeout_ms runs out. 64
// phones with one or two streams each plus thumbnail fetches stay far below
// this, and 128 simultaneous streams leave room for the thumbnails.
constexpr const char* kWorkerThreads = "256";

// A stalled reader (a paused player) is dropped after this long; players
// reconnect with a Range when they resume.
constexpr const char* kSendTimeoutMs = "60000";

void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mg_init_library(0); });
}

int Handle(mg_connection* conn, const std::string& fileRoot) {
    const mg_request_info* request = mg_get_request_info(conn);
    const char* method = request->request_method;
    const bool head = std::strcmp(method, "HEAD") == 0;
    if (!head && std::strcmp(method, "GET") != 0) {
        return SendSmall(conn, 405, false, "405 Method Not Allowed\n",
                               {{"Allow", "GET, HEAD"}});
    }

    // URL decoding is switched off in civetweb: the raw target is checked here
    // so that "%2F", "%00" or "%2e%2e" cannot change the meaning of a path.
    const char* raw = request->local_uri_raw ? request->local_uri_raw : request->request_uri;
    const auto path = raw ? ParseRequestPath(raw) : std::nullopt;
    if (!path) return SendNotFound(conn, head);

    const Target target = ResolveTarget(fileRoot, *path);
    switch (target.kind) {
        case TargetKind::kNotFound:
            return SendNotFound(conn, head);
        case TargetKind::kFolder: {
            const std::string location = EncodePath(path->segments, true);
            if (!path->trailingSlash) {
                return SendSmall(conn, 301, head, "", {{"Location", location}});
            }
            return SendListing(conn, target.handle.get(), location, head);
        }
        case TargetKind::kFile:
            if (path->trailingSlash) return SendNotFound(conn, head);
            return SendFile(conn, target, head);
    }
    return SendNotFound(conn, head);
}

int OnRequest(mg_connection* conn, void* cbdata) {
    return Handle(conn, *static_cast<const std::string*>(cbdata));
}

// civetweb's own messages (a failed bind, a broken connection) are not
// printed; Start reports the failure through its result.
int OnLogMessage(const mg_connection*, const char*) { return 1; }

// civetweb's listening thread looks at its stop flag only between waits of
// up to two seconds. A connection to the listening address wakes it, so
// while mg_stop runs the address is knocked on until it returns.
void StopWithKnocks(mg_context* context, const std::string& ip, int port) {
    std::atomic<bool> stopped{false};
    std::thread knocker([&] {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) return;
        for (int i = 0; i < 200 && !stopped.load(); ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd >= 0) {
                ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });
    mg_stop(context);
    stopped = true;
    knocker.join();
}

}  // namespace

struct HttpServer::State {
    std::string fileRoot;
    std::string ip;
    int port = 0;
};

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(const std::string& ip, int port, const std::string& fileRoot) {
    Stop();
    // One IPv4 address, never all interfaces: civetweb would read "" or
    // "0.0.0.0" as "listen everywhere".
    in_addr address{};
    if (::inet_pton(AF_INET, ip.c_str(), &address) != 1 || address.s_addr == htonl(INADDR_ANY) ||
        port <= 0 || port > 65535) {
        return false;
    }
    InitLibraryOnce();
    state_ = std::make_unique<State>();
    state_->fileRoot = fileRoot;
    state_->ip = ip;
    state_->port = port;

    const std::string listening = ip + ":" + std::to_string(port);
    // No document_root: civetweb serves nothing by itself, so its CGI, SSI,
    // WebDAV, PUT/DELETE and .htpasswd handling never come into play; every
    // request goes through OnRequest.
    // clang-format off
    const char* options[] = {
        "listening_ports", listening.c_str(),
        "num_threads", kWorkerThreads,
        "enable_keep_alive", "yes",
        // Without it every response waits for the delayed ACK (about 40 ms).
        "tcp_nodelay", "1",
        "request_timeout_ms", kSendTimeoutMs,
        // URL decoding is done by ParseRequestPath, on the raw target.
        "decode_url", "no",
        // Empty values leave the CORS headers out.
        "access_control_allow_origin", "",
        "access_control_allow_methods", "",
        "access_control_allow_headers", "",
        nullptr,
    };
    // clang-format on
    mg_callbacks callbacks{};
    callbacks.log_message = OnLogMessage;
    context_ = mg_start(&callbacks, nullptr, options);
    if (!context_) {
        state_.reset();
        return false;
    }
    mg_set_request_handler(context_, "/", OnRequest, &state_->fileRoot);
    return true;
}

void HttpServer::Stop() {
    if (context_) {
        StopWithKnocks(context_, state_->ip, state_->port);
        context_ = nullptr;
    }
    state_.reset();
}

}  // namespace conservice::httpserver
