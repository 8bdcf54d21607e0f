#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ForkExec.h"
#include "platform/SpawnThread.h"

namespace platform {

std::string ChildOutcome::Describe() const {
    switch (kind) {
        case Kind::NotStarted:
            return "not started";
        case Kind::Running:
            return "running";
        case Kind::CouldNotStart:
            return std::string("could not start: ") + std::strerror(error);
        case Kind::Crashed:
            return "crashed " + std::to_string(signal) + (killed ? " (killed)" : "");
        case Kind::Exited:
            return "exited " + std::to_string(exitCode);
    }
    return {};
}

ChildProcess::~ChildProcess() {
    Kill();
    Wait();
    CloseOutput();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (outcome_.kind != ChildOutcome::Kind::NotStarted) return false;
    auto fail = [this](int error) {
        outcome_.kind = ChildOutcome::Kind::CouldNotStart;
        outcome_.error = error;
        return false;
    };

    const ExecPlan plan(program, args);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return fail(errno);
    // A failed exec (missing program, no execute permission, bad format)
    // comes back as the result, so a child that never ran is told apart
    // from one that ran and failed.
    pid_t pid = 0;
    const int rc = SpawnThread::Process().Spawn(plan, pipeFds[1], &pid);
    // Only the child may hold the write end, so that its exit closes the pipe.
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return fail(rc);
    }
    pid_ = pid;
    output_ = pipeFds[0];
    outcome_.kind = ChildOutcome::Kind::Running;
    return true;
}

ChildProcess::ReadResult ChildProcess::Read(std::string& chunk, std::size_t maxBytes,
                                            int timeoutMs) {
    chunk.clear();
    if (output_ < 0 || maxBytes == 0) return ReadResult::End;
    if (timeoutMs >= 0) {
        pollfd pfd{output_, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&pfd, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) return ReadResult::Timeout;
    }
    chunk.resize(maxBytes);
    ssize_t n;
    do {
        n = ::read(output_, chunk.data(), maxBytes);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        chunk.clear();
        CloseOutput();
        return ReadResult::End;
    }
    chunk.resize(static_cast<std::size_t>(n));
    return ReadResult::Data;
}

void ChildProcess::Kill() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Until it is reaped the child's pid cannot be reused, so this signal
    // reaches our child and nothing else.
    if (outcome_.kind != ChildOutcome::Kind::Running) return;
    ::kill(pid_, SIGKILL);
    killed_ = true;
}

ChildOutcome ChildProcess::Wait() {
    std::lock_guard<std::mutex> reaper(waitMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (outcome_.kind != ChildOutcome::Kind::Running) return outcome_;
    }
    // Wait without reaping, so that Kill stays safe while we block here.
    siginfo_t info{};
    int rc;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    } while (rc != 0 && errno == EINTR);

    std::lock_guard<std::mutex> lock(mutex_);
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid_, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    outcome_.killed = killed_;
    if (reaped != pid_) {
        // Reaped behind our back (SIGCHLD set to SIG_IGN): the status is lost.
        outcome_.kind = ChildOutcome::Kind::Exited;
        outcome_.exitCode = -1;
    } else if (WIFSIGNALED(status)) {
        outcome_.kind = ChildOutcome::Kind::Crashed;
        outcome_.signal = WTERMSIG(status);
    } else {
        outcome_.kind = ChildOutcome::Kind::Exited;
        outcome_.exitCode = WEXITSTATUS(status);
    }
    return outcome_;
}

ChildOutcome ChildProcess::outcome() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outcome_;
}

void ChildProcess::CloseOutput() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
}

}  // namespace platform
