/*
 * Implements the test HTTP client over blocking loopback sockets. A Connection keeps bytes read
 * but not yet consumed in pending_; Fill grows it by one recv, and Read, PeerClosed and
 * ReadToClose consume it. Read parses one header block, then a body framed by Content-Length or by
 * the close. Request builds raw request text and Exchange sends one on a fresh connection.
 */
#include "HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace httptest {

Connection::Connection(int port, int receiveBuffer, const char* source) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (receiveBuffer > 0) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    // Binding the source before connect makes the server see that loopback address as the peer.
    if (source) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, source, &local.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    // The 10 s receive timeout makes a blocked recv fail, so Fill returns false instead of
    // hanging.
    timeval timeout{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

Connection::~Connection() {
    if (fd_ >= 0) ::close(fd_);
}

bool Connection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return rather than SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Appends at most one recv's worth; false on close, error or timeout.
bool Connection::Fill() {
    char buf[65536];
    while (true) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
}

bool Connection::PeerClosed() {
    while (true) {
        // Unread bytes mean the peer sent data, so it is not closed; a byte read here is kept for
        // the next Read.
        if (!pending_.empty()) return false;
        char c;
        const ssize_t n = ::recv(fd_, &c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) pending_.push_back(c);
        return n == 0;
    }
}

void Connection::SetReceiveBuffer(int bytes) {
    if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool Connection::ReadToClose(std::string* rest) {
    while (Fill()) {
    }
    rest->swap(pending_);
    pending_.clear();
    char c;
    // After draining, a non-blocking recv returning 0 tells a real close from a timeout.
    return fd_ >= 0 && ::recv(fd_, &c, 1, MSG_DONTWAIT) == 0;
}

bool Connection::ClosedByPeerWithin(std::chrono::milliseconds wait) {
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    char c;
    // MSG_PEEK leaves any data in place for later reads.
    const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    // A reset counts as closed too.
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

std::optional<Response> Connection::Read(bool head) {
    if (fd_ < 0) return std::nullopt;
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
        if (!Fill()) return std::nullopt;
    }
    // The block keeps the CRLF after the last header so every line has an end to find; the erase
    // also drops the blank line.
    const std::string block = pending_.substr(0, end + 2);
    pending_.erase(0, end + 4);

    Response response;
    response.head = block;
    std::size_t lineEnd = block.find("\r\n");
    const std::string statusLine = block.substr(0, lineEnd);
    const std::size_t space = statusLine.find(' ');
    if (space == std::string::npos) return std::nullopt;
    // The status is the number after the first space, e.g. 304 from "HTTP/1.1 304 Not Modified".
    response.status = std::atoi(statusLine.c_str() + space + 1);
    for (std::size_t pos = lineEnd + 2; pos < block.size(); pos = lineEnd + 2) {
        lineEnd = block.find("\r\n", pos);
        const std::string line = block.substr(pos, lineEnd - pos);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        // Names are lower-cased, and a repeated header keeps its last value.
        response.headers[name] = line.substr(v);
    }

    // HEAD responses, 304 and 204 carry no body, so reading stops at the headers.
    if (head || response.status == 304 || response.status == 204) return response;
    // Without Content-Length the body runs until the connection closes.
    if (!response.Has("content-length")) {
        while (Fill()) {
        }
        response.body = std::move(pending_);
        pending_.clear();
        return response;
    }
    const auto length = std::strtoull(response.Header("content-length").c_str(), nullptr, 10);
    while (pending_.size() < length) {
        if (!Fill()) return std::nullopt;
    }
    response.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return response;
}

std::string Request(std::string_view method, std::string_view target,
                    std::string_view extraHeaders) {
    std::string r;
    r.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    r.append(extraHeaders).append("\r\n");
    return r;
}

std::optional<Response> Exchange(int port, std::string_view method, std::string_view target,
                                 std::string_view extraHeaders) {
    Connection connection(port);
    if (!connection.connected()) return std::nullopt;
    if (!connection.Send(Request(method, target, extraHeaders))) return std::nullopt;
    return connection.Read(method == "HEAD");
}

}  // namespace httptest
