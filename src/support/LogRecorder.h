#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

// The diagnostic log: one file per local date, <exe dir>/PLog/<%Y-%m-%d>.log,
// each line "%Y-%m-%d %H:%M:%S|:(tag):message" in GBK with CR LF. Any thread
// posts with LogPost; the writer thread NetLogMgrThread does all the disk work.

namespace support {

// Tag of the log's own lines.
inline constexpr const char kLogRecorderTag[] = "LogRecorder";

// Age (seconds) past which start-up deletes the files of PTTLog: 30 days.
inline constexpr std::time_t kLogPurgeAge = 2592000;

// The clock log lines are stamped and filed by. Tests replace it; an empty
// function restores the system clock. It is called on the thread that writes
// the line (the writer thread for posted lines).
using LogClock = std::function<std::time_t()>;
void SetLogClock(LogClock clock);
std::time_t LogNow();

// "(tag):message", the text part of a line.
std::string TaggedText(std::string_view tag, std::string_view message);

// The PLog folder and the day's file in it.
class DailyLogFile {
public:
    // Takes <exe dir>/PLog and creates it, with any missing parents, when it
    // does not exist. A failure shows later as WriteLine returning false.
    DailyLogFile();

    const std::string& Folder() const { return folder_; }

    // "2016-09-01.log": the name of the file for that moment's local date.
    static std::string FileNameFor(std::time_t when);

    // Appends "<local time>|:<text>" and a line end to the file of the date
    // now, creating the file when missing. The line is stored in GBK and every
    // "\n" (the end one too) as CR LF. The time stamp and the file's date come
    // from one reading of the clock. False when the file could not be written.
    bool WriteLine(std::string_view text);
    bool WriteLine(std::string_view text, std::time_t when);

private:
    std::string folder_;
};

// Formats "(tag):message" and queues it for the writer thread; never touches
// the disk. False when the writer is not running (the line is lost) or the
// text could not be allocated. Callable from any thread. The text is UTF-8.
bool LogPost(std::string_view message, std::string_view tag);

// Starts NetLogMgrThread, then writes "初始化线程：NetLogMgrThread .（success）"
// (or "fail") straight to the day's file. True when the thread runs. Calling
// it while the thread runs starts no second one.
bool StartLogThread();

// Stops accepting lines, lets the writer write everything already queued and
// its exit line "NetLogMgrThread exit！dwThreadRtnCode:0", and joins it.
// Does nothing when the thread is not running.
void StopLogThread();

// True from StartLogThread until StopLogThread begins.
bool LogThreadRunning();

// Deletes the "*.log" files of <exe dir>/PTTLog last written before `limit`
// (seconds since the epoch). Start-up passes now − kLogPurgeAge. A limit of 0
// or less deletes nothing; a missing folder and undeletable files are ignored.
// PLog is never touched.
void PurgeOldLogs(std::time_t limit);

}  // namespace support
