#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Everything a forked child needs, prepared before the fork: between fork
// and exec the child may only make async-signal-safe calls, so no memory is
// allocated there and PATH is searched from this list.
class ExecPlan {
public:
    // `program` without "/" is looked up in PATH (the system's default path
    // when PATH is unset), like execvp.
    ExecPlan(const std::string& program, const std::vector<std::string>& args);

    const std::vector<std::string>& candidates() const { return candidates_; }
    char* const* argv() const { return argv_.data(); }

private:
    std::vector<std::string> args_;  // argv[0] first; argv_ points into these
    std::vector<char*> argv_;
    std::vector<std::string> candidates_;  // full paths tried in order
};

// Forks and executes `plan` in the child with standard output and standard
// error on `outputFd`, standard input from /dev/null, no other descriptor,
// default signal handling and an empty signal mask. The child is sent
// SIGKILL when the calling thread ends (PR_SET_PDEATHSIG) and ends itself
// at once if the parent died before that was set up.
//
// Returns 0 and the pid once the program runs, or the errno of the failed
// exec (the child then has been reaped). Call with every signal blocked, so
// that none of our handlers runs in the child before it resets them.
int ForkExec(const ExecPlan& plan, int outputFd, pid_t* pid);

}  // namespace platform
