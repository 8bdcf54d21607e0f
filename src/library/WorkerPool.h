#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace library {

// A fixed number of threads running queued tasks in order of submission.
// Plain std threads, so that every hand-over is visible to ThreadSanitizer.
class WorkerPool {
public:
    explicit WorkerPool(int threads);
    // Drops what is still queued, waits for the running tasks, joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Submit(std::function<void()> task);
    // Drops the queued tasks; running ones go on.
    void Clear();
    // Returns once the queue is empty and no task runs.
    void WaitForDone();

    int Threads() const { return static_cast<int>(threads_.size()); }

private:
    void Main();

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    int running_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace library
