#pragma once

#include <string>
#include <vector>

namespace platform {

// One later copy's message, read without blocking as its bytes come.
// Owns the connected socket.
class HandOverConnection {
public:
    enum class State { Reading, Received, Failed };

    explicit HandOverConnection(int fd);
    ~HandOverConnection();
    HandOverConnection(const HandOverConnection&) = delete;
    HandOverConnection& operator=(const HandOverConnection&) = delete;

    int fd() const { return fd_; }

    // Reads what has arrived. Received once the sender has shut down its
    // side and the message is good (the sender is then told it was taken);
    // Failed for a broken, oversized or malformed message, with error().
    State ReadAvailable();

    const std::vector<std::string>& paths() const { return paths_; }
    const std::string& error() const { return error_; }

private:
    State Fail(const std::string& why);

    int fd_;
    State state_ = State::Reading;
    std::string bytes_;
    std::vector<std::string> paths_;
    std::string error_;
};

}  // namespace platform
