/*
 * Implements a slot's full send, retried until every byte is out, and its reset to the free state.
 */
#include "ConService/ClientSlot.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace conservice {

int ClientSlot::Send(const unsigned char* data, int length) {
    int sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(socket, data + sent, static_cast<std::size_t>(length - sent),
                                 MSG_NOSIGNAL);
        if (n < 0) {
            // An interrupted call is retried; any other error marks the slot broken.
            if (errno == EINTR) continue;
            sendFailed = true;
            return -1;
        }
        sent += static_cast<int>(n);
    }
    return length;
}

void ClientSlot::Reset() {
    std::memset(peer, 0, sizeof peer);
    std::memset(buffer, 0, sizeof buffer);
    peerAddress = 0;
    lastRequest = {};
    stamp = 0;
    sendFailed = false;
    // The socket is closed only if one is open; -1 then marks the slot free for Free().
    if (socket >= 0) ::close(socket);
    socket = -1;
}

}  // namespace conservice
