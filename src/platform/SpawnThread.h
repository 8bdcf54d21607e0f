#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

class ExecPlan;

// The one thread that forks every child of the process.
//
// A child asks the kernel for SIGKILL when its parent goes, so that a killed
// program leaves no transcoder running. The kernel sends that signal when the
// thread that forked ends, not the process: a child forked by a job thread or
// a pool worker would be killed as soon as that thread retires. This thread
// runs from the first spawn until the process exits (it is joined by the
// static destructor), so it outlives every child, and its exit at the end of
// the process, or the process's death, takes the children with it.
//
// It keeps every signal blocked, so a forked child never runs one of our
// handlers before it has reset them.
class SpawnThread {
public:
    static SpawnThread& Process();

    // Runs ForkExec on this thread and waits for it: 0 and the pid, or the
    // errno of the failure.
    int Spawn(const ExecPlan& plan, int outputFd, pid_t* pid);

    ~SpawnThread();
    SpawnThread(const SpawnThread&) = delete;
    SpawnThread& operator=(const SpawnThread&) = delete;

private:
    SpawnThread();
    struct Request;
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request*> queue_;  // guarded by mutex_; each owned by its waiting caller
    bool stopping_ = false;       // guarded by mutex_
    std::thread thread_;
};

}  // namespace platform
