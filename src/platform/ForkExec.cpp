#include "platform/ForkExec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

extern char** environ;

namespace platform {
namespace {

// The exit status of a child whose exec failed or whose parent was gone;
// the parent learns the reason through the error pipe, not from this.
constexpr int kExecFailed = 127;

// Closes every descriptor from `from` up to and including `to`.
void CloseRange(int from, int to) {
    if (from > to) return;
    if (::close_range(static_cast<unsigned>(from), static_cast<unsigned>(to), 0) == 0) return;
    // Kernels before 5.9: one by one, up to the descriptor limit.
    const long limit = ::sysconf(_SC_OPEN_MAX);
    const int last = limit > 0 && limit - 1 < to ? static_cast<int>(limit - 1) : to;
    for (int fd = from; fd <= last; ++fd) ::close(fd);
}

void WriteErrno(int fd, int error) {
    const char* data = reinterpret_cast<const char*>(&error);
    std::size_t left = sizeof error;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

// In the child: async-signal-safe calls only. Never returns.
[[noreturn]] void RunChild(const ExecPlan& plan, int outputFd, int errorFd, pid_t parent) {
    // Dies with the forking thread. A parent that died before this line
    // has left us to a reaper already: the signal would never come, and
    // nobody waits for our report.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        WriteErrno(errorFd, errno);
        ::_exit(kExecFailed);
    }
    if (::getppid() != parent) ::_exit(kExecFailed);

    // Out of the way of the standard descriptors about to be replaced (a
    // parent started with one of them closed hands out 0, 1 or 2).
    if (outputFd <= STDERR_FILENO) outputFd = ::fcntl(outputFd, F_DUPFD, STDERR_FILENO + 1);
    if (errorFd <= STDERR_FILENO) errorFd = ::fcntl(errorFd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (outputFd < 0 || errorFd < 0) ::_exit(kExecFailed);

    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigemptyset(&defaults.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        ::sigaction(sig, &defaults, nullptr);  // the C library's own signals refuse: harmless
    }

    int error = 0;
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull < 0) error = errno;
    if (error == 0 && devNull != STDIN_FILENO &&
        (::dup2(devNull, STDIN_FILENO) < 0 || ::close(devNull) != 0))
        error = errno;
    if (error == 0 && (::dup2(outputFd, STDOUT_FILENO) < 0 || ::dup2(outputFd, STDERR_FILENO) < 0))
        error = errno;
    if (error != 0) {
        WriteErrno(errorFd, error);
        ::_exit(kExecFailed);
    }
    // Descriptors another thread opened without O_CLOEXEC are closed too;
    // the error pipe closes itself on a successful exec.
    CloseRange(3, errorFd - 1);
    CloseRange(errorFd + 1, INT_MAX);

    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // As execvp: a path that does not lead to a program sends us on to the
    // next; one that exists but may not be run is remembered.
    bool denied = false;
    error = ENOENT;
    for (const std::string& path : plan.candidates()) {
        ::execve(path.c_str(), plan.argv(), environ);
        error = errno;
        if (error == EACCES) {
            denied = true;
        } else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV &&
                   error != ETIMEDOUT) {
            WriteErrno(errorFd, error);
            ::_exit(kExecFailed);
        }
    }
    if (denied) error = EACCES;
    WriteErrno(errorFd, error);
    ::_exit(kExecFailed);
}

}  // namespace

ExecPlan::ExecPlan(const std::string& program, const std::vector<std::string>& args) {
    args_.reserve(args.size() + 1);
    args_.push_back(program);
    args_.insert(args_.end(), args.begin(), args.end());
    argv_.reserve(args_.size() + 1);
    for (std::string& arg : args_) argv_.push_back(arg.data());
    argv_.push_back(nullptr);

    if (program.find('/') != std::string::npos) {
        candidates_.push_back(program);
        return;
    }
    if (program.empty()) return;
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/bin:/usr/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        // An empty element is the current folder.
        candidates_.push_back(dir.empty() ? program : dir + "/" + program);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

int ForkExec(const ExecPlan& plan, int outputFd, pid_t* pid) {
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return errno;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) RunChild(plan, outputFd, errorPipe[1], parent);
    const int forkError = errno;
    ::close(errorPipe[1]);
    if (child < 0) {
        ::close(errorPipe[0]);
        return forkError;
    }

    // The pipe closes on a successful exec; otherwise the child sends why.
    int error = 0;
    std::size_t got = 0;
    char* into = reinterpret_cast<char*>(&error);
    while (got < sizeof error) {
        const ssize_t n = ::read(errorPipe[0], into + got, sizeof error - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(errorPipe[0]);
    if (got == 0) {
        *pid = child;
        return 0;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that ended before it could say why (the parent was gone).
    return got == sizeof error && error != 0 ? error : ECHILD;
}

}  // namespace platform
