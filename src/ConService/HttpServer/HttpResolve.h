#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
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
    std::string resolvedPath;  // set for a published video: the path its record names
};

// The catalogue: the path (narrow code page) that the record of a digest
// names, or nullopt when no record has that digest.
using PublishedLookup = std::function<std::optional<std::string>(const std::string& digest)>;

// Maps a checked request path onto what may be served. The catalogue is the
// allow-list: "/<digest>" is the file its record names, "/image/<digest>.jpg"
// the thumbnail in file_root, both only for a digest the catalogue has. No
// other file is served, whatever file_root holds; folders of file_root are
// found for their listing. Each segment is opened relative to the one before
// without following symbolic links, so a link inside file_root leads
// nowhere. A record path that cannot be converted, is relative or is not a
// regular file gives kNotFound.
Target ResolveTarget(const std::string& fileRoot, const RequestPath& path,
                     const PublishedLookup& published);

}  // namespace conservice::httpserver
