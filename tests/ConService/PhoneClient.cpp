/*
 * A test client that connects to the service over loopback TCP, sends catalogue requests and reads
 * back whole replies. Bytes received are kept in pending_, ReplyLength tells when a complete reply
 * is buffered, and ReadReply cuts that reply off and leaves any following bytes for the next call.
 * ParseCatalogueReply then checks a reply's framing and splits its body into entries.
 */
#include "PhoneClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Reads four bytes starting at `at` as a little-endian value; the caller must make sure at + 3 is
// inside b, e.g. bytes 01 02 00 00 give 513.
std::uint32_t U32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

PhoneClient::~PhoneClient() { Close(); }

// The source gets fd_ -1 so that its destructor does not close the socket now owned here.
PhoneClient::PhoneClient(PhoneClient&& other) noexcept
    : fd_(other.fd_), pending_(std::move(other.pending_)) {
    other.fd_ = -1;
}

void PhoneClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Retries up to 100 times, 50 ms apart (about five seconds), because the service may not be
// listening yet. A socket whose connect failed is closed and a new one is made on each try. When
// `from` is given, the socket is bound to that local address first; unparsable text fails at once
// without any attempt.
bool PhoneClient::Connect(int port, const char* from) {
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (from && ::inet_pton(AF_INET, from, &local.sin_addr) != 1) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        if (from && ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            Close();
            return false;
        }
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
        Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool PhoneClient::SendRaw(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

std::string PhoneClient::CatalogueRequest(int list, std::int32_t stamp) {
    std::string req = "wqmx";
    req.push_back(1);                                     // version
    // Any list other than 1 becomes 257.
    req.push_back(static_cast<char>(list == 1 ? 0 : 1));  // 256 or 257, little-endian
    req.push_back(1);
    const auto s = static_cast<std::uint32_t>(stamp);
    // Writes the stamp in little-endian order, e.g. stamp 1 gives 01 00 00 00.
    for (int i = 0; i < 4; ++i) req.push_back(static_cast<char>((s >> (8 * i)) & 0xFF));
    return req;
}

std::optional<std::string> PhoneClient::Request(int list, std::int32_t stamp) {
    if (!SendRaw(CatalogueRequest(list, stamp))) return std::nullopt;
    return ReadReply();
}

// Returns 0 until a complete reply is buffered. A reply whose bytes 5 and 6 are both 0xFF is 10
// bytes long. Otherwise the closing tag at offset 11 means a 15-byte header-only reply. If it is
// not there, a count at 11 is followed by entries of two flag bytes, a name length, the name, a
// digest length and the digest, then four trailing bytes. For example, one entry with a 3-byte
// name and a 32-byte digest gives 15 + 4 + 3 + 2 + 32 + 4 = 60.
std::size_t ReplyLength(const std::string& b) {
    if (b.size() >= 10 && static_cast<unsigned char>(b[5]) == 0xFF &&
        static_cast<unsigned char>(b[6]) == 0xFF)
        return 10;
    if (b.size() < 15) return 0;
    if (b.compare(11, 4, "xmqw") == 0) return 15;
    const std::uint32_t count = U32(b, 11);
    std::size_t pos = 15;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pos + 4 > b.size()) return 0;
        pos += 4 + U16(b, pos + 2);
        if (pos + 2 > b.size()) return 0;
        pos += 2 + U16(b, pos);
    }
    return pos + 4 <= b.size() ? pos + 4 : 0;
}

// Returns nullopt on timeout, on a poll error, or when recv reports a close or an error. Bytes
// already read stay in pending_.
std::optional<std::string> PhoneClient::ReadReply(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        if (const std::size_t n = ReplyLength(pending_); n > 0) {
            std::string reply = pending_.substr(0, n);
            pending_.erase(0, n);
            return reply;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
        char buf[8192];
        const ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
        if (got <= 0) return std::nullopt;
        pending_.append(buf, static_cast<std::size_t>(got));
    }
}

bool PhoneClient::GetsNothing(int waitMs) {
    pollfd p{fd_, POLLIN, 0};
    // True when nothing becomes readable in time. After a wakeup, a read that finds the socket
    // closed or failing still counts as nothing; a byte that does arrive is consumed.
    if (::poll(&p, 1, waitMs) <= 0) return true;
    char c;
    return ::recv(fd_, &c, 1, MSG_DONTWAIT) <= 0;
}

bool PhoneClient::ClosedByPeer(int waitMs) {
    pollfd p{fd_, POLLIN, 0};
    // Only an orderly close, where recv returns 0, gives true; a timeout, incoming data or a read
    // error gives false.
    if (::poll(&p, 1, waitMs) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_DONTWAIT) == 0;
}

// Expects a reply already cut to length by ReplyLength. A 15-byte reply has no body, and every
// entry's digest must be exactly 32 bytes.
std::optional<CatalogueReply> ParseCatalogueReply(const std::string& b) {
    if (b.size() < 15 || b.compare(0, 4, "wqmx") != 0 || b[4] != 1 ||
        b.compare(b.size() - 4, 4, "xmqw") != 0)
        return std::nullopt;
    CatalogueReply r;
    r.command = U16(b, 5);
    r.stamp = static_cast<std::int32_t>(U32(b, 7));
    if (b.size() == 15) return r;
    r.hasBody = true;
    const std::uint32_t count = U32(b, 11);
    std::size_t pos = 15;
    for (std::uint32_t i = 0; i < count; ++i) {
        CatalogueReply::Entry e;
        e.fileFlag = b[pos];
        e.thumbFlag = b[pos + 1];
        const std::uint16_t n = U16(b, pos + 2);
        e.name = b.substr(pos + 4, n);
        const std::uint16_t d = U16(b, pos + 4 + n);
        if (d != 32) return std::nullopt;
        e.digest = b.substr(pos + 6 + n, d);
        pos += 6 + n + d;
        r.entries.push_back(e);
    }
    if (pos + 4 != b.size()) return std::nullopt;
    return r;
}
