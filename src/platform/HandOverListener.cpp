/*
 * Owns the running copy's listening end of the hand-over Unix socket. The constructor checks that
 * the path fits a socket address, clears a dead socket file through TakeOverStaleSocket, then
 * creates, binds, narrows and listens on a non-blocking socket; any failure leaves fd_ at -1 with
 * error_ set. Accept then hands out connections one at a time and closes any whose peer is another
 * user. The destructor closes the socket and removes its file only when listening succeeded.
 */
#include "platform/HandOverListener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Copies the terminating NUL too; every caller has already checked that path.size() + 1 fits
// sun_path.
sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

}  // namespace

HandOverListener::HandOverListener(std::string path) : path_(std::move(path)) {
    // Using >= leaves room for the NUL in sun_path.
    if (path_.empty() || path_.size() >= sizeof(sockaddr_un::sun_path)) {
        error_ = "no usable path for the hand-over socket";
        return;
    }
    if (!TakeOverStaleSocket()) return;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        error_ = std::string("cannot make the hand-over socket: ") + std::strerror(errno);
        return;
    }
    const sockaddr_un address = AddressOf(path_);
    // Narrowed to 0600 between binding and listening, when nobody can connect
    // yet (the umask is the whole process's, so it is not touched).
    const bool bound =
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!bound || ::chmod(path_.c_str(), 0600) != 0 || ::listen(fd_, 16) != 0) {
        error_ = "cannot listen on " + path_ + ": " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        // The file is removed only if this bind created it, so a failed bind never deletes a path
        // belonging to someone else.
        if (bound) ::unlink(path_.c_str());
    }
}

HandOverListener::~HandOverListener() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

bool HandOverListener::TakeOverStaleSocket() {
    struct stat info {};
    // lstat judges a link at the path as itself, not its target; no file at all means nothing to
    // take over.
    if (::lstat(path_.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        error_ = "cannot inspect " + path_ + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) {
        error_ = path_ + " is not a hand-over socket of this user";
        return false;
    }
    // Ours, and we hold the lock: only a crashed copy leaves one behind, and
    // nobody answers on it. One that answers is left to its owner.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        error_ = std::string("cannot make a socket: ") + std::strerror(errno);
        return false;
    }
    const sockaddr_un address = AddressOf(path_);
    const int rc = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Saved before close, which may change errno.
    const int connectErrno = errno;
    ::close(probe);
    if (rc == 0) {
        error_ = "another process listens on " + path_;
        return false;
    }
    // ECONNREFUSED means a socket file with no listener behind it; any other error, such as
    // EACCES, is reported rather than treated as stale.
    if (connectErrno != ECONNREFUSED) {
        error_ = "cannot probe " + path_ + ": " + std::strerror(connectErrno);
        return false;
    }
    // ENOENT is accepted because the file may have gone since the probe.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        error_ = "cannot remove the stale socket " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int HandOverListener::Accept(std::string* refused) {
    if (refused) refused->clear();
    if (fd_ < 0) return -1;
    int connection;
    do {
        connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (connection < 0 && errno == EINTR);
    // An empty queue (EAGAIN) and every other error both come back as -1.
    if (connection < 0) return -1;
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the credentials the connecting process had when it connected.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != ::getuid()) {
        ::close(connection);
        if (refused)
            *refused = "refused a hand-over from user " + std::to_string(peer.uid) + " (pid " +
                       std::to_string(peer.pid) + ")";
        return -1;
    }
    return connection;
}

}  // namespace platform
