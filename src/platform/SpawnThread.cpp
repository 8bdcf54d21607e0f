/*
 * Serialises every fork through one long-lived thread. Spawn queues a request kept on its own
 * stack, wakes the thread and waits on the same condition variable. The thread runs ForkExec
 * outside the lock, then marks the request done.
 */
#include "platform/SpawnThread.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <system_error>

#include "platform/ForkExec.h"

namespace platform {

struct SpawnThread::Request {
    const ExecPlan* plan = nullptr;
    int outputFd = -1;
    pid_t pid = 0;
    int error = 0;
    bool done = false;  // guarded by the thread's mutex
};

SpawnThread& SpawnThread::Process() {
    static SpawnThread thread;
    return thread;
}

SpawnThread::SpawnThread() {
    // The new thread inherits the mask in force here: every signal blocked
    // from its first instruction on.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Spawn reports it for every request.
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

SpawnThread::~SpawnThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

int SpawnThread::Spawn(const ExecPlan& plan, int outputFd, pid_t* pid) {
    Request request;
    request.plan = &plan;
    request.outputFd = outputFd;
    std::unique_lock<std::mutex> lock(mutex_);
    // EAGAIN when the thread could not be created or destruction has begun, so no request is
    // queued that nobody would serve.
    if (!thread_.joinable() || stopping_) return EAGAIN;
    queue_.push_back(&request);
    wake_.notify_all();
    // The request's stack storage stays valid because the caller does not return until the thread
    // has set done.
    wake_.wait(lock, [&] { return request.done; });
    if (request.error == 0) *pid = request.pid;
    return request.error;
}

void SpawnThread::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Requests still queued are served before the thread stops.
        if (queue_.empty()) return;  // stopping, and nobody waits
        Request* request = queue_.front();
        queue_.pop_front();
        lock.unlock();
        pid_t pid = 0;
        const int error = ForkExec(*request->plan, request->outputFd, &pid);
        lock.lock();
        request->pid = pid;
        request->error = error;
        request->done = true;
        wake_.notify_all();
    }
}

}  // namespace platform
