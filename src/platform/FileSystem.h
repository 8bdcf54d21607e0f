#pragma once

#include <string>

namespace platform {

// Creates `path` and every missing folder above it ("mkdir -p"). True when
// the folder exists afterwards.
bool MakeDirectories(const std::string& path);

// True when stat() of the native path succeeds.
bool PathExists(const std::string& path);

}  // namespace platform
