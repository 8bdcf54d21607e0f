/*
 * Resolves a parsed request path into an open file or folder. A single segment is first looked up
 * as a catalogue digest, and a hit opens the record's absolute path directly, with no fallback to
 * the root walk. Otherwise the walk starts at the file root and opens each segment relative to the
 * previous folder without following links. Only folders and catalogued thumbnails under the image
 * folder survive the walk, and each result carries status taken from the open descriptor.
 */
#include "ConService/HttpServer/HttpResolve.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/CodePage.h"

namespace conservice::httpserver {
namespace {

// Regular files only: O_NONBLOCK keeps a FIFO from blocking the open, and
// the type is checked right after.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

constexpr std::string_view kThumbnailFolder = "image";
constexpr std::string_view kThumbnailSuffix = ".jpg";

Target OpenPublished(const std::string& narrowPath) {
    Target target;
    auto native = platform::NarrowToNative(narrowPath);
    if (!native || native->empty() || native->front() != '/') return target;

    FileHandle file(::open(native->c_str(), kFileFlags));
    if (!file || ::fstat(file.get(), &target.info) != 0 || !S_ISREG(target.info.st_mode)) {
        return target;
    }
    target.kind = TargetKind::kFile;
    target.handle = std::move(file);
    // Keeps the base name after the last slash; the leading slash checked above guarantees that
    // rfind finds one.
    target.fileName = native->substr(native->rfind('/') + 1);
    target.resolvedPath = std::move(*native);
    return target;
}

// True when the catalogue has the digest that names this thumbnail.
bool IsPublishedThumbnail(const RequestPath& path, const PublishedLookup& published) {
    if (path.segments.size() != 2 || path.segments[0] != kThumbnailFolder) return false;
    const std::string& name = path.segments[1];
    // The name must be longer than ".jpg", so the digest left after stripping it is never empty.
    if (name.size() <= kThumbnailSuffix.size() ||
        name.compare(name.size() - kThumbnailSuffix.size(), std::string::npos, kThumbnailSuffix) !=
            0) {
        return false;
    }
    return published(name.substr(0, name.size() - kThumbnailSuffix.size())).has_value();
}

}  // namespace

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

// The self check keeps a self-move from closing the descriptor it is about to keep.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

Target ResolveTarget(const std::string& fileRoot, const RequestPath& path,
                     const PublishedLookup& published) {
    if (path.segments.size() == 1 && !path.trailingSlash) {
        // The lock behind the lookup is held only while the path is copied.
        if (auto recordPath = published(path.segments[0])) return OpenPublished(*recordPath);
    }
    Target target;
    FileHandle folder(::open(fileRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return target;

    for (std::size_t i = 0; i < path.segments.size(); ++i) {
        const char* segment = path.segments[i].c_str();
        const bool last = i + 1 == path.segments.size();
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a link report itself, so it is neither a folder nor a regular
        // file and ends the walk.
        if (::fstatat(folder.get(), segment, &info, AT_SYMLINK_NOFOLLOW) != 0) return target;
        if (S_ISDIR(info.st_mode)) {
            FileHandle next(
                ::openat(folder.get(), segment, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next) return target;
            folder = std::move(next);
            continue;
        }
        // A regular file is served only as the last segment and only as a catalogued thumbnail:
        // "/image/abc.jpg" passes when the lookup knows "abc".
        if (!last || !S_ISREG(info.st_mode) || !IsPublishedThumbnail(path, published)) {
            return target;
        }
        FileHandle file(::openat(folder.get(), segment, kFileFlags | O_NOFOLLOW));
        struct stat opened {};
        // The name may have been replaced between the two looks; only the
        // file that was checked is served.
        if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_ino != info.st_ino || opened.st_dev != info.st_dev) {
            return target;
        }
        target.kind = TargetKind::kFile;
        target.handle = std::move(file);
        target.info = opened;
        target.fileName = path.segments[i];
        return target;
    }

    target.kind = TargetKind::kFolder;
    // A path with no segments also ends here, answering with the root folder itself.
    if (::fstat(folder.get(), &target.info) != 0) return Target{};
    target.handle = std::move(folder);
    return target;
}

}  // namespace conservice::httpserver
