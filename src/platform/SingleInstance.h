#pragma once

#include <string>

namespace platform {

// Name of the program's single-instance lock.
inline constexpr const char kSingleInstanceName[] = "ZorvikVRClient.exe";

enum class InstanceCheck {
    First,           // this process holds the lock
    AlreadyRunning,  // another process holds it: this copy should exit with 0
    Unchecked,       // the lock file could not be used; run without the guard
};

// An exclusive flock on "<folder>/<name>.lock". The folder defaults to
// $XDG_RUNTIME_DIR, else $TMPDIR or /tmp (there the user id is added to the
// file name so that users do not block each other). The lock lives as long
// as this object, or the process; children never inherit it.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const std::string& name = kSingleInstanceName,
                                const std::string& folder = {});
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    InstanceCheck state() const { return state_; }
    const std::string& path() const { return path_; }
    // Why the state is Unchecked, for the log.
    const std::string& error() const { return error_; }

private:
    InstanceCheck state_ = InstanceCheck::Unchecked;
    std::string path_;
    std::string error_;
    int fd_ = -1;
};

// The program's guard: takes the lock named kSingleInstanceName and keeps it
// until the process ends. Call once, first thing at start-up; exit at once
// with status 0 on AlreadyRunning. `error` receives the reason for Unchecked.
InstanceCheck AcquireSingleInstance(std::string* error = nullptr);

}  // namespace platform
