#include "ScratchFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

ScratchFile::ScratchFile(const std::string& name) {
    char pattern[] = "/tmp/zorvik-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    folder_ = pattern;
    path_ = folder_ + "/" + name;
}

ScratchFile::~ScratchFile() {
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
}

void ScratchFile::Write(std::string_view bytes) const {
    // A new file each time: closing a truncated one makes ext4 flush it to
    // disk, which would cost far more than the decoding under test.
    ::unlink(path_.c_str());
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(path_.c_str());
        std::abort();
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::perror(path_.c_str());
            std::abort();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) {
        std::perror(path_.c_str());
        std::abort();
    }
}
