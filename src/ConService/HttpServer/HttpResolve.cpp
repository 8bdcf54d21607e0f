#include "ConService/HttpServer/HttpResolve.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "ConService/Format/DescriptorFile.h"
#include "ConService/Format/WireFormat.h"
#include "platform/CodePage.h"

namespace conservice::httpserver {
namespace {

// Regular files only: O_NONBLOCK keeps a FIFO from blocking the open, and
// the type is checked right after.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

std::string ReadHead(int fd, std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::pread(fd, bytes.data() + done, limit - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

Target OpenDescriptorTarget(std::string_view descriptorBytes) {
    Target target;
    const auto record = ParseDescriptor(descriptorBytes);
    if (!record) return target;
    auto native = platform::NarrowToNative(record->path);
    if (!native || native->empty() || native->front() != '/') return target;

    FileHandle file(::open(native->c_str(), kFileFlags));
    if (!file || ::fstat(file.get(), &target.info) != 0 || !S_ISREG(target.info.st_mode)) {
        return target;
    }
    target.kind = TargetKind::kFile;
    target.handle = std::move(file);
    target.fileName = native->substr(native->rfind('/') + 1);
    target.resolvedPath = std::move(*native);
    return target;
}

// `file` is a regular file of file_root: itself, or the file its descriptor names.
Target FromFile(FileHandle file, const struct stat& info, const std::string& name) {
    const auto size = static_cast<std::size_t>(info.st_size);
    const std::string head = ReadHead(file.get(), std::min(size, kDescriptorReadLimit));
    if (HasMagic(reinterpret_cast<const unsigned char*>(head.data()), head.size())) {
        return OpenDescriptorTarget(head);
    }
    Target target;
    target.kind = TargetKind::kFile;
    target.handle = std::move(file);
    target.info = info;
    target.fileName = name;
    return target;
}

}  // namespace

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

Target ResolveTarget(const std::string& fileRoot, const RequestPath& path) {
    Target target;
    FileHandle folder(::open(fileRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return target;

    for (std::size_t i = 0; i < path.segments.size(); ++i) {
        const char* segment = path.segments[i].c_str();
        const bool last = i + 1 == path.segments.size();
        struct stat info {};
        if (::fstatat(folder.get(), segment, &info, AT_SYMLINK_NOFOLLOW) != 0) return target;
        if (S_ISDIR(info.st_mode)) {
            FileHandle next(
                ::openat(folder.get(), segment, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next) return target;
            folder = std::move(next);
            continue;
        }
        if (!last || !S_ISREG(info.st_mode)) return target;
        FileHandle file(::openat(folder.get(), segment, kFileFlags | O_NOFOLLOW));
        struct stat opened {};
        // The name may have been replaced between the two looks; only the
        // file that was checked is served.
        if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_ino != info.st_ino || opened.st_dev != info.st_dev) {
            return target;
        }
        return FromFile(std::move(file), opened, path.segments[i]);
    }

    target.kind = TargetKind::kFolder;
    if (::fstat(folder.get(), &target.info) != 0) return Target{};
    target.handle = std::move(folder);
    return target;
}

}  // namespace conservice::httpserver
