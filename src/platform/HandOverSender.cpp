/*
 * Lets a later copy pass its file paths to the running copy over the hand-over socket, all within
 * one overall deadline. HandOverToRunningCopy encodes the message and then loops. On each pass it
 * checks the socket file's type and owner, connects, checks the peer's user, sends without
 * blocking through WaitFor and MillisecondsLeft, shuts down its write side to end the message, and
 * waits for the accepted reply. When nothing answers, it sleeps 50 ms and tries again until the
 * deadline, since the running copy may still be starting or a new copy may be taking over a stale
 * socket.
 */
#include "platform/HandOverSender.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/HandOverMessage.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A socket descriptor closed on every way out.
class Socket {
public:
    // A failed socket() leaves fd_ at -1, which the caller checks and the destructor skips.
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A passed deadline gives 0, so poll returns at once instead of receiving a negative value,
    // which would mean waiting without limit.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int rc = ::poll(&entry, 1, MillisecondsLeft(deadline));
        // EINTR polls again with the remaining time recomputed; a timeout or any other error gives
        // false.
        if (rc < 0 && errno == EINTR) continue;
        return rc > 0;
    }
}

}  // namespace

bool HandOverToRunningCopy(const std::string& socketPath, const std::vector<std::string>& paths,
                           int timeoutMs, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (socketPath.empty() || socketPath.size() >= sizeof(sockaddr_un::sun_path))
        return fail("no usable path for the hand-over socket");
    const std::string message = EncodeHandOver(paths);
    // Checked here so the running copy is never sent a message its DecodeHandOver would reject for
    // size or count.
    if (message.size() > kHandOverMaxBytes || paths.size() > kHandOverMaxPaths)
        return fail("too many files to hand over at once");
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    for (;;) {
        // A file another user put there is never spoken to.
        struct stat info {};
        // Checked on every pass, because the file may appear, vanish or be replaced while this
        // loop waits.
        const bool present = ::lstat(socketPath.c_str(), &info) == 0;
        if (present && (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()))
            return fail(socketPath + " is not a hand-over socket of this user");
        Socket socket;
        if (socket.fd() < 0)
            return fail(std::string("cannot make a socket: ") + std::strerror(errno));
        // Connect is tried only when lstat found a file; a refused connect to a stale socket falls
        // through to the retry below.
        if (present && ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address),
                                 sizeof address) == 0) {
            ucred peer{};
            socklen_t size = sizeof peer;
            // A matching file owner is not enough: the listening process itself must belong to
            // this user.
            if (::getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                peer.uid != ::getuid())
                return fail("the process on " + socketPath + " belongs to another user");
            std::size_t sent = 0;
            while (sent < message.size()) {
                const ssize_t n = ::send(socket.fd(), message.data() + sent, message.size() - sent,
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    sent += static_cast<std::size_t>(n);
                } else if (n < 0 && errno == EINTR) {
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    if (!WaitFor(socket.fd(), POLLOUT, deadline))
                        return fail("the running copy does not read");
                } else {
                    return fail(std::string("cannot send the files: ") + std::strerror(errno));
                }
            }
            ::shutdown(socket.fd(), SHUT_WR);
            // The SHUT_WR above ends the message for the receiver's recv loop; the reply is then
            // read until it has three bytes or the stream ends.
            std::string reply;
            char buffer[16];
            while (reply.size() < kHandOverAccepted.size()) {
                if (!WaitFor(socket.fd(), POLLIN, deadline))
                    return fail("the running copy did not answer");
                const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                // An end of stream or an error before the full reply stops reading, and the
                // comparison below then fails.
                if (n <= 0) break;
                reply.append(buffer, static_cast<std::size_t>(n));
            }
            // Only an exact match of kHandOverAccepted counts as accepted.
            if (reply != kHandOverAccepted) return fail("the running copy refused the files");
            return true;
        }
        // Not there yet, or a crashed copy's socket that the next copy takes over.
        if (MillisecondsLeft(deadline) == 0)
            return fail("no running copy answers on " + socketPath);
        // Retries every 50 ms until the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace platform
