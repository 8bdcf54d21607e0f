#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::string LockPath(const std::string& name, const std::string& folder) {
    if (!folder.empty()) return folder + "/" + name + ".lock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return std::string(runtime) + "/" + name + ".lock";
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = (tmp && *tmp == '/') ? tmp : "/tmp";
    return base + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& name, const std::string& folder)
    : path_(LockPath(name, folder)) {
    // O_CLOEXEC: a child such as ffmpeg must not keep the lock alive after we end.
    // O_NOFOLLOW: in a shared temp folder, refuse a planted link.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = "cannot open " + path_ + ": " + std::strerror(errno);
        return;
    }
    // In a shared folder another user could plant the file and hold it
    // locked; such a file says nothing about our own copies.
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        error_ = path_ + " is not a lock file of this user";
        ::close(fd_);
        fd_ = -1;
        return;
    }
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = InstanceCheck::First;
        return;
    }
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK) {
        state_ = InstanceCheck::AlreadyRunning;
    } else {
        error_ = "cannot lock " + path_ + ": " + std::strerror(err);
    }
}

SingleInstanceLock::~SingleInstanceLock() {
    // The file stays: removing it could let two later copies each lock a
    // different file of the same name.
    if (fd_ >= 0) ::close(fd_);
}

InstanceCheck AcquireSingleInstance(std::string* error) {
    // Never destroyed: the lock is released by the process ending.
    static SingleInstanceLock* lock = new SingleInstanceLock();
    if (error) *error = lock->error();
    return lock->state();
}

}  // namespace platform
