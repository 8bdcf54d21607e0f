/*
 * Writes the diagnostic log. Callers format a "(tag):message" text with TaggedText and pass it to
 * LogPost, which queues it for a single writer thread. That thread drains the queue in batches and
 * appends each line through DailyLogFile, which stamps it with LogNow's time, converts it to GBK
 * with CR LF and appends it to the file named for that date under DataHome's PLog folder. The
 * writer object is never destroyed, so lines are kept only between StartLogThread and
 * StopLogThread, and the stop flushes the queue before joining. PurgeOldLogs separately removes
 * aged files from the PTTLog folder.
 */
#include "support/LogRecorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/AppFolders.h"
#include "platform/FileSystem.h"
#include "support/Gbk.h"

namespace support {
namespace {

std::mutex g_clockMutex;
LogClock g_clock;  // guarded by g_clockMutex; empty: the system clock

// Local-time text for `when`. It is empty when localtime_r fails or when the result does not fit
// the 64-byte buffer, since strftime then returns 0.
std::string FormatLocal(std::time_t when, const char* format) {
    std::tm local{};
    if (!::localtime_r(&when, &local)) return {};
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// Windows text mode: every "\n" is written as CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    // Each "\n" grows the text by one byte, so this reserve covers a text with up to two of them
    // without reallocating.
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}


// Matches a ".log" ending whatever its case, because OR-ing 0x20 turns an ASCII upper-case letter
// into lower case. So "2016-09-01.LOG" passes, while "notes.txt" and "log" (too short) do not.
bool EndsWithLogIgnoringCase(const std::string& name) {
    if (name.size() < 4) return false;
    const std::string end = name.substr(name.size() - 4);
    return end[0] == '.' && (end[1] | 0x20) == 'l' && (end[2] | 0x20) == 'o' &&
           (end[3] | 0x20) == 'g';
}

// The writer thread and its queue. Lines are taken in the order they were
// posted; stopping refuses new lines but writes every queued one first.
class NetLogMgrThread {
public:
    bool Start() {
        // Holding controlMutex_ for the whole call keeps a concurrent Stop from joining a thread
        // that is only half started.
        std::lock_guard<std::mutex> control(controlMutex_);
        // A second Start while the thread exists changes nothing and reports success.
        if (thread_.joinable()) return true;
        {
            // The flags are reset before the thread exists, so Run never sees a quit_ left set by
            // an earlier Stop.
            std::lock_guard<std::mutex> lock(mutex_);
            accepting_ = true;
            quit_ = false;
        }
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(mutex_);
            accepting_ = false;
            return false;
        }
        return true;
    }

    void Stop() {
        std::lock_guard<std::mutex> control(controlMutex_);
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // New posts are refused before the writer is woken, so the queue can only shrink from
            // here and Run's exit test eventually holds.
            accepting_ = false;
            quit_ = true;
        }
        wake_.notify_one();
        // The join returns only after Run has written every queued line and its exit line. thread_
        // is then no longer joinable, so a later Start launches a new writer.
        thread_.join();
    }

    bool Post(std::string text) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!accepting_) return false;
            queue_.push_back(std::move(text));
        }
        // The notify comes after the lock is released, so the woken writer does not immediately
        // block on mutex_.
        wake_.notify_one();
        return true;
    }

    bool Running() {
        std::lock_guard<std::mutex> lock(mutex_);
        return accepting_;
    }

private:
    void Run() {
        ::pthread_setname_np(::pthread_self(), "NetLogMgrThread");
        std::deque<std::string> batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Sleeps until there is work or a stop request; the predicate also absorbs
                // spurious wake-ups.
                wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
                // The predicate held with an empty queue, which means quit_ is set.
                if (queue_.empty()) break;  // quit_ and nothing left to write
                // The swap takes the whole queue in one step and leaves an empty one behind. Disk
                // writes then run without mutex_, so posters never wait on the disk.
                batch.swap(queue_);
            }
            // Each line uses a fresh DailyLogFile, so the clock is read and the day's file chosen
            // at write time, not at post time.
            for (const std::string& text : batch) DailyLogFile().WriteLine(text);
            batch.clear();
        }
        DailyLogFile().WriteLine(
            TaggedText(kLogRecorderTag, "NetLogMgrThread exit！dwThreadRtnCode:0"));
    }

    std::mutex controlMutex_;  // serialises Start and Stop
    std::thread thread_;       // guarded by controlMutex_

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;  // guarded by mutex_
    bool accepting_ = false;         // guarded by mutex_
    bool quit_ = false;              // guarded by mutex_
};

NetLogMgrThread& Writer() {
    // Never destroyed: LogPost stays safe from other threads during exit.
    static NetLogMgrThread* writer = new NetLogMgrThread;
    return *writer;
}

}  // namespace

void SetLogClock(LogClock clock) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

std::time_t LogNow() {
    // The clock is copied under the lock and called outside it, so a slow test clock never blocks
    // SetLogClock.
    LogClock clock;
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        clock = g_clock;
    }
    return clock ? clock() : std::time(nullptr);
}

std::string TaggedText(std::string_view tag, std::string_view message) {
    std::string text;
    // The three extra bytes are for "(" and "):". For example, tag "LogRecorder" with message "up"
    // gives "(LogRecorder):up".
    text.reserve(tag.size() + message.size() + 3);
    text += '(';
    text += tag;
    text += "):";
    text += message;
    return text;
}

DailyLogFile::DailyLogFile() : folder_(platform::DataHome() + "/PLog") {
    // The log cannot report its own folder; standard error can.
    if (!platform::MakeDirectories(folder_))
        std::fprintf(stderr, "ZorvikVRClient: cannot create the log folder %s\n", folder_.c_str());
}

std::string DailyLogFile::FileNameFor(std::time_t when) {
    return FormatLocal(when, "%Y-%m-%d") + ".log";
}

bool DailyLogFile::WriteLine(std::string_view text) { return WriteLine(text, LogNow()); }

bool DailyLogFile::WriteLine(std::string_view text, std::time_t when) {
    // Builds, for example, "2016-09-01 08:05:03|:(LogRecorder):up\n" before conversion; the stamp
    // and the file name both come from the same `when`.
    std::string line = FormatLocal(when, "%Y-%m-%d %H:%M:%S");
    line += "|:";
    line += text;
    line += '\n';
    // GBK conversion runs first, and the CR LF insertion works on the converted bytes.
    const std::string bytes = WithCrLf(Utf8ToGbk(line));

    const std::string path = folder_ + "/" + FileNameFor(when);
    // The file is opened per line with O_APPEND, so a file missing because the date changed is
    // created on the spot, and no descriptor is held between lines.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // One append of the whole line: lines from two writers never interleave.
    const bool written = platform::WriteAll(fd, bytes);
    ::close(fd);
    return written;
}

bool LogPost(std::string_view message, std::string_view tag) {
    try {
        // An allocation failure while formatting or queuing is reported as a lost line instead of
        // being thrown to the caller.
        return Writer().Post(TaggedText(tag, message));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool StartLogThread() {
    // The start line is written directly, not posted, so it reaches the disk even when the thread
    // failed to start.
    const bool started = Writer().Start();
    const std::string message =
        std::string("初始化线程：NetLogMgrThread .（") + (started ? "success" : "fail") + "）";
    DailyLogFile().WriteLine(TaggedText(kLogRecorderTag, message));
    return started;
}

void StopLogThread() { Writer().Stop(); }

bool LogThreadRunning() { return Writer().Running(); }

void PurgeOldLogs(std::time_t limit) {
    if (limit <= 0) return;
    // This is PTTLog, not the PLog folder that DailyLogFile writes to.
    const std::string folder = platform::DataHome() + "/PTTLog";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !EndsWithLogIgnoringCase(name)) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        // lstat does not follow links, so a symbolic link is judged and unlinked as the link
        // itself; directories whose names end in ".log" are left alone.
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        // Linux keeps no settable creation time; the last write stands in.
        if (st.st_mtime < limit) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

}  // namespace support
