#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a later copy of the program tells the running one: the files it was
// started with. The bytes are a fixed header line, then each absolute path
// followed by a NUL byte (a path may hold any other byte, even a newline);
// the sender ends the message by shutting down its side of the socket.

inline constexpr std::size_t kHandOverMaxBytes = 1024 * 1024;
inline constexpr std::size_t kHandOverMaxPaths = 1000;

// The reply of a receiver that took the message.
inline constexpr std::string_view kHandOverAccepted = "ok\n";

std::string EncodeHandOver(const std::vector<std::string>& paths);

// False with `error` set for a message that is not whole, too large, holds
// too many paths or a path that is not absolute; nothing of it is used then.
bool DecodeHandOver(std::string_view bytes, std::vector<std::string>* paths, std::string* error);

// The socket beside the single-instance lock: "<folder>/<name>.sock", the
// folder chosen as for the lock (the user id in the name outside
// $XDG_RUNTIME_DIR). Empty when the path does not fit a socket address.
std::string HandOverSocketPath(const std::string& name, const std::string& folder = {});

}  // namespace platform
