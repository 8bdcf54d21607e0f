/*
 * Runs the socket thread's networking. A UDP socket sends the announcement to the subnet's
 * broadcast address, and a TCP listener places its connections in a fixed array of kMaxClients
 * slots. The owner calls Open, then SetAnnouncement, then Poll over and over. Each Poll waits on
 * the wake descriptor, the listener and every occupied slot, accepts newcomers and hands received
 * bytes to ParserHandler::OnPacket. Each accepted connection adds one to the shared `connected`
 * counter and each closed slot takes one away.
 */
#include "ConService/LanServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ConService/ParserHandler.h"
#include "ConService/ServiceTrace.h"

namespace conservice {
namespace {

// Enough for 64 phones connecting at the same moment without SYN retries.
constexpr int kListenBacklog = 64;

// A phone that left the Wi-Fi without closing answers nothing: after 20 s of
// silence the connection is probed every 5 s, and the fourth unanswered
// probe (40 s) ends it, so its slot is free within a minute. The probes
// cost one empty segment per 20 s per silent phone. A reply the phone never
// acknowledges is given up after the same 40 s instead of the system's
// retransmissions of a quarter of an hour.
constexpr int kKeepIdleSeconds = 20;
constexpr int kKeepIntervalSeconds = 5;
constexpr int kKeepCount = 4;
// 40 000 ms is the 20 s idle wait plus four 5 s probes, so unacknowledged data and a silent peer
// end the connection at the same moment.
constexpr unsigned kUserTimeoutMs = (kKeepIdleSeconds + kKeepIntervalSeconds * kKeepCount) * 1000;

// The chain stops at the first option the system refuses; the connection is still served, only
// without the early cut-off.
void KeepAlive(int fd) {
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleSeconds, sizeof kKeepIdleSeconds) !=
            0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalSeconds,
                     sizeof kKeepIntervalSeconds) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs) !=
            0)
        Trace("keep-alive not set on socket %d: %s\n", fd, std::strerror(errno));
}

void SetWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

bool ToSockaddr(const std::string& address, int port, sockaddr_in& out) {
    const auto n = ParseIpv4(address);
    if (!n) return false;
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    out.sin_addr.s_addr = htonl(((*n)[0] << 24) | ((*n)[1] << 16) | ((*n)[2] << 8) | (*n)[3]);
    return true;
}

}  // namespace

LanServer::LanServer(ParserHandler& owner, std::atomic<int>& connected, int wakeFd,
                     ClientLimits limits)
    : owner_(owner), connected_(connected), wakeFd_(wakeFd), limits_(limits) {}

LanServer::~LanServer() { Close(); }

// Both addresses are checked before any socket is made, so a bad address leaves nothing open; a
// later failure calls Close, which releases whatever socket was already made.
bool LanServer::Open(const std::string& address, std::string* why) {
    const auto broadcastAddress = BroadcastAddressFor(address);
    sockaddr_in local{};
    if (!broadcastAddress || !ToSockaddr(*broadcastAddress, kBroadcastPort, broadcastTo_) ||
        !ToSockaddr(address, kTcpPort, local)) {
        SetWhy(why, "\"" + address + "\" is no IPv4 address");
        return false;
    }
    broadcast_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    if (broadcast_ < 0 || ::setsockopt(broadcast_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        SetWhy(why, "broadcast socket for " + address + ": " + std::strerror(errno));
        Close();
        return false;
    }

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0 || ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listener_, kListenBacklog) != 0) {
        const std::string text =
            "TCP port " + std::to_string(kTcpPort) + " on " + address + ": " + std::strerror(errno);
        Trace("%s\n", text.c_str());
        SetWhy(why, text);
        Close();
        return false;
    }
    return true;
}

void LanServer::SetAnnouncement(const std::array<unsigned char, kAnnouncementSize>& payload) {
    std::memset(payload_, 0, sizeof payload_);
    std::memcpy(payload_, payload.data(), payload.size());
    payloadLength_ = static_cast<int>(payload.size());
}

// Before Open, or before an announcement is set, this does nothing; a failed send is only traced,
// and the next second tries again.
void LanServer::SendBroadcast() {
    if (broadcast_ < 0 || payloadLength_ <= 0) return;
    if (::sendto(broadcast_, payload_, static_cast<std::size_t>(payloadLength_), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&broadcastTo_), sizeof broadcastTo_) < 0)
        Trace("broadcast error....\n");
}

void LanServer::Poll() {
    // The announcement goes once a second, however busy the phones keep
    // this loop: each request would otherwise send one more onto the LAN.
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextBroadcast_) {
        SendBroadcast();
        nextBroadcast_ = now + kBroadcastInterval;
    }

    // The wake descriptor first, then the listener, then the clients in slot order.
    pollfd fds[kMaxClients + 2];
    // slotOf maps a pollfd index back to its slot, because free slots are skipped and the indexes
    // do not line up.
    int slotOf[kMaxClients + 2];
    nfds_t count = 0;
    fds[count++] = pollfd{wakeFd_, POLLIN, 0};
    // Out of descriptors, the listener would stay readable and spin the loop:
    // it rests for a moment instead.
    const bool listening =
        listener_ >= 0 && std::chrono::steady_clock::now() >= listenerRestsUntil_;
    // The listener, when present, is always index 1, which is why the accept check below tests
    // `listening` before fds[1].
    if (listening) fds[count++] = pollfd{listener_, POLLIN, 0};
    const nfds_t firstClient = count;
    for (int i = 0; i < kMaxClients; ++i) {
        if (slots_[i].Free()) continue;
        slotOf[count] = i;
        fds[count++] = pollfd{slots_[i].socket, POLLIN, 0};
    }

    const auto untilBroadcast = std::chrono::duration_cast<std::chrono::milliseconds>(
        nextBroadcast_ - std::chrono::steady_clock::now());
    // Waits only until the next announcement is due, and at most a second: with 350 ms left, poll
    // waits 350 ms; when the announcement is already late, it waits 0.
    const int timeoutMs =
        static_cast<int>(std::clamp<std::int64_t>(untilBroadcast.count(), 0, 1000));
    const int ready = ::poll(fds, count, timeoutMs);
    if (ready < 0 && errno != EINTR) {
        // Out of memory for the wait: rest rather than spin until it passes.
        Trace("poll failed: %s\n", std::strerror(errno));
        ::usleep(100000);
    }
    // A time-out or an interrupted wait has nothing to hand out; the next pass sends the broadcast
    // if it is due.
    if (ready <= 0) return;
    // The wake descriptor is an eventfd counter: reading it resets the count, and without the read
    // poll would report it ready on every pass. It is non-blocking, so the loop ends at EAGAIN.
    if (fds[0].revents & POLLIN) {
        std::uint64_t drained;
        while (::read(wakeFd_, &drained, sizeof drained) > 0) {
        }
    }
    if (listening && (fds[1].revents & POLLIN)) {
        // Accepts every waiting connection in one pass, until AcceptOne reports the queue empty or
        // an error.
        while (AcceptOne()) {
        }
    }
    for (nfds_t i = firstClient; i < count; ++i) {
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) Receive(slots_[slotOf[i]]);
    }
}

// Returns true while the accept loop should go on, even for a refused newcomer. When descriptors
// or kernel memory run out, the listener leaves poll for 200 ms.
bool LanServer::AcceptOne() {
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            listenerRestsUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        return false;
    }

    char peerText[64];
    char ip[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
    std::snprintf(peerText, sizeof peerText, "%s:%d", ip, ntohs(peer.sin_port));

    const auto now = std::chrono::steady_clock::now();
    ClientSlot* slot = SlotFor(peer.sin_addr.s_addr, peerText, now);
    if (!slot) {
        // No slot: the phone is never served, so do not keep its socket open.
        ::close(fd);
        return true;
    }
    KeepAlive(fd);
    slot->socket = fd;
    std::memcpy(slot->peer, peerText, sizeof slot->peer);
    slot->peerAddress = peer.sin_addr.s_addr;
    slot->lastRequest = now;
    connected_.fetch_add(1);
    Trace("%s: %s socket %d\n", "the client is connect!", peerText, fd);
    return true;
}

// One pass counts this address's connections, finds the first free slot and the occupied slot with
// the oldest lastRequest. The per-address limit comes first, so with perAddress 2 a third
// connection from one phone is refused even while slots are free. When every slot is taken,
// silentLongest is set; it is given up only after at least idleBeforeEviction of silence.
ClientSlot* LanServer::SlotFor(std::uint32_t address, const char* peerText,
                               std::chrono::steady_clock::time_point now) {
    int fromAddress = 0;
    ClientSlot* firstFree = nullptr;
    ClientSlot* silentLongest = nullptr;
    for (ClientSlot& slot : slots_) {
        if (slot.Free()) {
            if (!firstFree) firstFree = &slot;
            continue;
        }
        if (slot.peerAddress == address) ++fromAddress;
        if (!silentLongest || slot.lastRequest < silentLongest->lastRequest) silentLongest = &slot;
    }
    if (fromAddress >= limits_.perAddress) {
        Trace("Too many clients from %s\n", peerText);
        return nullptr;
    }
    if (firstFree) return firstFree;
    const auto silent =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - silentLongest->lastRequest);
    if (silent < limits_.idleBeforeEviction) {
        Trace("Too many clients\n");
        return nullptr;
    }
    LogProblem(std::string("every catalogue slot taken: closed ") + silentLongest->peer +
               ", silent for " + std::to_string(silent.count() / 1000) + " s, for " + peerText);
    // CloseSlot releases the count for the old peer; AcceptOne then fills the slot and counts the
    // newcomer.
    CloseSlot(*silentLongest, "Silent longest, given up");
    return silentLongest;
}

// The buffer is zeroed before each recv, so the handler sees zeros after the `n` bytes received.
// Only received data moves lastRequest, which is the silence SlotFor measures.
void LanServer::Receive(ClientSlot& slot) {
    std::memset(slot.buffer, 0, sizeof slot.buffer);
    const ssize_t n = ::recv(slot.socket, slot.buffer, sizeof slot.buffer, 0);
    if (n > 0) {
        slot.lastRequest = std::chrono::steady_clock::now();
        owner_.OnPacket(slot, static_cast<int>(n));
        // OnPacket marks a failed reply in sendFailed; the slot is closed only after the handler
        // has returned.
        if (slot.sendFailed) CloseSlot(slot, "Send error");
    } else if (n == 0) {
        CloseSlot(slot, "the client is close");
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        CloseSlot(slot, "Received error");
    }
    // Would block: nothing arrived after all; the next pass looks again.
}

void LanServer::CloseSlot(ClientSlot& slot, const char* reason) {
    Trace("%s: %s socket %d\n", reason, slot.peer, slot.socket);
    slot.Reset();
    connected_.fetch_sub(1);
    Trace("CloseClient\n");
}

// Setting each descriptor to -1 lets a second call, such as the destructor's after an explicit
// Close, skip it, and payloadLength_ 0 stops further broadcasts. Each occupied slot is reset and
// taken off the shared count.
void LanServer::Close() {
    if (listener_ >= 0) {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        listener_ = -1;
        Trace("tcp is close!\n");
    }
    if (broadcast_ >= 0) {
        ::close(broadcast_);
        broadcast_ = -1;
        Trace("the broadcast is close!\n");
    }
    for (ClientSlot& slot : slots_) {
        if (slot.Free()) continue;
        slot.Reset();
        connected_.fetch_sub(1);
        Trace("CloseClient\n");
    }
    payloadLength_ = 0;
}

}  // namespace conservice
