/*
 * Runs submitted tasks on a fixed set of threads that share one mutex-guarded deque. Submit
 * appends and wakes one thread, and Main pops in FIFO order and runs each task outside the lock.
 * running_ counts tasks in flight, so WaitForDone wakes on idle_ only when the queue is empty and
 * nothing runs. The destructor sets stop_ and joins every thread.
 */
#include "library/WorkerPool.h"

namespace library {

WorkerPool::WorkerPool(int threads) {
    // Zero or negative counts still give one thread.
    if (threads < 1) threads = 1;
    threads_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Main(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        // The queue is emptied before stop_ is set; tasks already running finish before join
        // returns.
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once stopping, a new task is dropped silently.
        if (stop_) return;
        queue_.push_back(std::move(task));
    }
    work_.notify_one();
}

void WorkerPool::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    // When tasks still run, the last one to finish sends the idle notification instead.
    if (running_ == 0) idle_.notify_all();
}

void WorkerPool::WaitForDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void WorkerPool::Main() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // stop_ is checked before the queue, so no further task starts after stopping.
        if (stop_) return;
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        // The lock is released while the task runs, so Submit and other threads are not blocked by
        // it.
        lock.unlock();
        task();
        task = nullptr;  // its captures go before the pool looks idle
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

}  // namespace library
