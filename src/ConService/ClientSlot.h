#pragma once

#include <chrono>
#include <cstdint>

#include "ConService/Format/WireFormat.h"

namespace conservice {

// One connected phone: its socket, its catalogue stamp and its receive buffer.
class ClientSlot {
public:
    int socket = -1;
    // Set by a failed Send: the phone holds part of a reply, so the
    // connection is of no further use and is closed.
    bool sendFailed = false;
    char peer[64] = {};
    // The peer's IPv4 address in network order, for the per-address cap.
    std::uint32_t peerAddress = 0;
    // When the peer last sent something (or connected): the slot that has
    // been silent longest is the one given up for a newcomer.
    std::chrono::steady_clock::time_point lastRequest{};
    std::int32_t stamp = 0;
    unsigned char buffer[kRecvBufferSize] = {};

    bool Free() const { return socket < 0; }

    // Sends the whole buffer; returns `length`, or -1 when a send failed or
    // would block (the rest of the reply is then dropped and sendFailed set).
    int Send(const unsigned char* data, int length);

    // Clears the slot back to free, closing its socket.
    void Reset();
};

}  // namespace conservice
