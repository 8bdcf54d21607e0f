#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

// Writes one file atomically on a thread of its own, so that the caller's
// thread never waits for the disk. Writes that follow each other within
// `delay` are coalesced: only the newest bytes reach the file. Flush() and the
// destructor write what is pending before they return, so the last state is
// never lost at exit.
class CoalescingWriter {
public:
    // Called on the writer's thread after each write that failed.
    using ErrorHandler = std::function<void(const std::string& error)>;

    CoalescingWriter(std::string path, std::chrono::milliseconds delay, ErrorHandler onError);
    // Flushes, then joins the thread.
    ~CoalescingWriter();
    CoalescingWriter(const CoalescingWriter&) = delete;
    CoalescingWriter& operator=(const CoalescingWriter&) = delete;

    // Replaces whatever is pending with `bytes`.
    void Write(std::string bytes);
    // Writes what is pending now and waits for it; true when the file holds
    // the newest bytes (also when nothing was pending and the last write
    // succeeded). On failure `error` says why.
    bool Flush(std::string* error = nullptr);

    const std::string& path() const { return path_; }

private:
    void Main();

    const std::string path_;
    const std::chrono::milliseconds delay_;
    const ErrorHandler onError_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::optional<std::string> pending_;  // guarded by mutex_
    bool writing_ = false;                // guarded by mutex_
    bool flushNow_ = false;               // guarded by mutex_
    bool stop_ = false;                   // guarded by mutex_
    bool lastOk_ = true;                  // guarded by mutex_
    std::string lastError_;               // guarded by mutex_
    std::thread thread_;                  // last: starts when the rest is ready
};

}  // namespace platform
