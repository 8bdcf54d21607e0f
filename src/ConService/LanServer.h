#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "ConService/Announcement.h"
#include "ConService/ClientLimits.h"
#include "ConService/ClientSlot.h"

namespace conservice {

class ParserHandler;

inline constexpr int kMaxClients = 64;

// The sockets of the service's socket thread: the TCP listener with its 64
// client slots and the UDP broadcast socket. Owned and used by that thread
// only; other threads read the client count through `connected`.
class LanServer {
public:
    LanServer(ParserHandler& owner, std::atomic<int>& connected, int wakeFd,
              ClientLimits limits = {});
    ~LanServer();
    LanServer(const LanServer&) = delete;
    LanServer& operator=(const LanServer&) = delete;

    // Opens the broadcast socket, then the listener on address:11718. On
    // failure `why` names the socket and the system's reason.
    bool Open(const std::string& address, std::string* why = nullptr);
    void SetAnnouncement(const std::array<unsigned char, kAnnouncementSize>& payload);
    // One pass: broadcast, wait up to a second, accept, receive, dispatch.
    void Poll();
    void Close();

    std::array<ClientSlot, kMaxClients>& Slots() { return slots_; }

private:
    void SendBroadcast();
    bool AcceptOne();
    // The slot for a newcomer from `address`, made free by giving up the
    // longest silent one if need be; null when the newcomer is refused.
    ClientSlot* SlotFor(std::uint32_t address, const char* peerText,
                        std::chrono::steady_clock::time_point now);
    void Receive(ClientSlot& slot);
    void CloseSlot(ClientSlot& slot, const char* reason);

    ParserHandler& owner_;
    std::atomic<int>& connected_;
    const int wakeFd_;
    const ClientLimits limits_;
    std::array<ClientSlot, kMaxClients> slots_{};
    int listener_ = -1;
    std::chrono::steady_clock::time_point listenerRestsUntil_{};
    static constexpr std::chrono::seconds kBroadcastInterval{1};
    std::chrono::steady_clock::time_point nextBroadcast_{};  // the first pass sends at once
    int broadcast_ = -1;
    sockaddr_in broadcastTo_{};
    unsigned char payload_[128] = {};
    int payloadLength_ = 0;
};

}  // namespace conservice
