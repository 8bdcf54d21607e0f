#pragma once

#include <sys/stat.h>

#include <string>

#include "ConService/HttpServer/HttpPath.h"

namespace conservice::httpserver {

// An owned file descriptor, closed on destruction.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

enum class TargetKind { kNotFound, kFile, kFolder };

// What a request path leads to.
struct Target {
    TargetKind kind = TargetKind::kNotFound;
    FileHandle handle;         // the regular file to send, or the folder to list
    struct stat info {};       // its status, taken from the open handle
    std::string fileName;      // base name of the file sent; picks the MIME type
    std::string resolvedPath;  // set when a descriptor was followed: its target
};

// Maps a checked request path onto file_root. Each segment is opened relative
// to the one before without following symbolic links, so a link inside
// file_root leads nowhere. A regular file that starts with the descriptor
// magic stands for the file named in it: that file is opened instead (a
// broken descriptor, an unconvertible or relative path, or a target that is
// not a regular file give kNotFound).
Target ResolveTarget(const std::string& fileRoot, const RequestPath& path);

}  // namespace conservice::httpserver
