/*
 * Main runs on the writer's thread. It waits on wake_ until pending_ is set, then waits up to
 * delay_ longer so that later Write calls can replace the bytes, and writes outside the lock.
 * Flush sets flushNow_ to cut that wait short and blocks on written_ until nothing is pending or
 * being written.
 */
#include "platform/CoalescingWriter.h"

#include "platform/FileSystem.h"

namespace platform {

CoalescingWriter::CoalescingWriter(std::string path, std::chrono::milliseconds delay,
                                   ErrorHandler onError)
    : path_(std::move(path)),
      delay_(delay),
      onError_(std::move(onError)),
      thread_([this] { Main(); }) {}

CoalescingWriter::~CoalescingWriter() {
    // Waits for the last write before stop_ tells Main to leave its loop.
    Flush();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CoalescingWriter::Write(std::string bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = std::move(bytes);
    }
    wake_.notify_all();
}

bool CoalescingWriter::Flush(std::string* error) {
    std::unique_lock<std::mutex> lock(mutex_);
    flushNow_ = true;
    wake_.notify_all();
    // Main clears pending_ and sets writing_ in one hold of the lock, so this predicate never sees
    // bytes that were taken but not yet written.
    written_.wait(lock, [this] { return !pending_ && !writing_; });
    flushNow_ = false;
    if (!lastOk_ && error) *error = lastError_;
    return lastOk_;
}

void CoalescingWriter::Main() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (!pending_) return;  // stopping with nothing left
        // Let writes that come right after this one replace it.
        wake_.wait_for(lock, delay_, [this] { return stop_ || flushNow_; });
        std::string bytes = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        lock.unlock();
        std::string error;
        const bool ok = WriteFileAtomically(path_, bytes, &error);
        if (!ok && onError_) onError_(error);
        lock.lock();
        writing_ = false;
        lastOk_ = ok;
        lastError_ = error;
        written_.notify_all();
    }
}

}  // namespace platform
