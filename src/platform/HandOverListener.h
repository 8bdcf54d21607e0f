#pragma once

#include <string>

namespace platform {

// The running copy's end of the hand-over socket: a Unix stream socket of
// mode 0600, listening without blocking. Make it only while holding the
// single-instance lock: a socket file left at the path by a copy that
// crashed (nobody answers there) is then removed and taken over. A file
// there that is not this user's socket is left alone, and nothing listens.
// The socket file goes when this object does.
class HandOverListener {
public:
    explicit HandOverListener(std::string path);
    ~HandOverListener();
    HandOverListener(const HandOverListener&) = delete;
    HandOverListener& operator=(const HandOverListener&) = delete;

    bool listening() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Why nothing listens.
    const std::string& error() const { return error_; }

    // The next waiting connection of this user, non-blocking, or -1 when
    // none waits. A connection of another user is closed, -1 returned and
    // `refused` says so; the caller then calls again for the next one.
    int Accept(std::string* refused);

private:
    bool TakeOverStaleSocket();

    std::string path_;
    std::string error_;
    int fd_ = -1;
};

}  // namespace platform
