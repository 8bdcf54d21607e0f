#include "platform/HandOverConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/HandOverMessage.h"

namespace platform {

HandOverConnection::HandOverConnection(int fd) : fd_(fd) {}

HandOverConnection::~HandOverConnection() {
    if (fd_ >= 0) ::close(fd_);
}

HandOverConnection::State HandOverConnection::Fail(const std::string& why) {
    error_ = why;
    paths_.clear();
    return state_ = State::Failed;
}

HandOverConnection::State HandOverConnection::ReadAvailable() {
    if (state_ != State::Reading) return state_;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            bytes_.append(buffer, static_cast<std::size_t>(n));
            // Refused before it grows further: the limit bounds our memory.
            if (bytes_.size() > kHandOverMaxBytes) return Fail("the message is larger than 1 MiB");
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return state_;
        if (n < 0) return Fail(std::string("cannot read the message: ") + std::strerror(errno));
        break;  // the sender's end of the message
    }
    std::string why;
    if (!DecodeHandOver(bytes_, &paths_, &why)) return Fail(why);
    bytes_.clear();
    // A sender gone already does not matter: the files are taken.
    (void)::send(fd_, kHandOverAccepted.data(), kHandOverAccepted.size(), MSG_NOSIGNAL);
    return state_ = State::Received;
}

}  // namespace platform
