/*
 * Checks the log recorder: UTF-8 to GBK conversion, a daily log file that stamps each tagged line
 * with local time and writes GBK with CR LF ends, a background writer fed by LogPost that adds its
 * own start and exit lines, and the purging of old log files. Local builds clock readings from
 * calendar fields, and SetLogClock injects them so that file names and stamps are fixed. SplitCrLf
 * splits a log into lines. The fixture points the data home at a folder that does not exist yet,
 * and after each test it stops the writer and clears the injected clock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "platform/AppFolders.h"
#include "platform/FileSystem.h"
#include "support/Gbk.h"
#include "support/LogRecorder.h"

namespace {

using testutil::Hex;
using testutil::ReadFile;

std::time_t Local(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // tm_isdst -1 lets mktime decide whether daylight saving applies, so the reading matches the
    // given wall-clock time in any time zone.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last CR LF is not returned; the check after the loop reports it as a failure.
    for (auto end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, bytes.size()) << "last line without CR LF";
    return lines;
}

// The program's folder is a fresh one whose parents do not exist yet.
class LogRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = dir_ / "missing/parent/home";
        platform::SetDataHome(home_);
    }
    void TearDown() override {
        // This also runs when an assertion ends a test early with the writer still going, so no
        // thread or clock carries over into the next test.
        support::StopLogThread();
        support::SetLogClock({});
    }
    std::string LogFile(const std::string& date) const { return home_ + "/PLog/" + date + ".log"; }

    testutil::TempDir dir_;
    std::string home_;
};

// Bytes are compared as hex to make failures readable. A character or byte that has no GBK code
// becomes one '?', and a sequence cut off at the end gives one '?' per leftover byte.
TEST(Utf8ToGbk, ConvertsWhateverTheLocaleAndMarksWhatGbkLacks) {
    const struct {
        std::string utf8;
        std::string gbk;
    } cases[] = {
        {"plain ASCII|:()", "plain ASCII|:()"},
        {"中文", "\xD6\xD0\xCE\xC4"},
        {"（）！：", "\xA3\xA8\xA3\xA9\xA3\xA1\xA3\xBA"},
        {"€", "\x80"},
        {"a\xF0\x9F\x98\x80z", "a?z"},  // an emoji has no GBK code
        {"a\xFFz", "a?z"},              // not UTF-8
        {"x\xE4\xB8", "x??"},           // cut-off sequence at the end
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(support::Utf8ToGbk(c.utf8)), Hex(c.gbk)) << c.utf8;
}

TEST_F(LogRecorder, LinesAreGbkWithCrLfInAFolderMadeOnFirstUse) {
    support::SetLogClock([] { return Local(2016, 9, 1, 10, 15, 2); });
    // Constructing the file object alone creates PLog and its missing parents, before any line is
    // written.
    support::DailyLogFile file;
    EXPECT_EQ(file.Folder(), home_ + "/PLog");
    EXPECT_TRUE(platform::PathExists(home_ + "/PLog"));

    EXPECT_TRUE(file.WriteLine(support::TaggedText("Http\\HttpClient", "SendRequest::::a=1&b=2")));
    EXPECT_TRUE(file.WriteLine(support::TaggedText("ZorvikVRClientDlg", "开启服务成功")));
    EXPECT_TRUE(file.WriteLine(support::TaggedText("VideoWndDlg", "two\nlines")));

    // Each line is the stamp, '|:', the tag in parentheses, ':' and the text in GBK. A tag's
    // backslash is kept, and a newline inside the text becomes CR LF, so one entry can span two
    // lines of the file.
    const std::string expected =
        "2016-09-01 10:15:02|:(Http\\HttpClient):SendRequest::::a=1&b=2\r\n"
        "2016-09-01 10:15:02|:(ZorvikVRClientDlg):"
        "\xBF\xAA\xC6\xF4\xB7\xFE\xCE\xF1\xB3\xC9\xB9\xA6\r\n"
        "2016-09-01 10:15:02|:(VideoWndDlg):two\r\nlines\r\n";
    EXPECT_EQ(Hex(ReadFile(LogFile("2016-09-01"))), Hex(expected));
}

TEST_F(LogRecorder, AFolderThatCannotBeMadeDropsTheLine) {
    platform::MakeDirectories(home_);
    testutil::WriteFile(home_ + "/PLog", "a file where the folder should be");
    EXPECT_FALSE(support::DailyLogFile().WriteLine("(T):lost"));
}

TEST_F(LogRecorder, LinesAroundMidnightGoToTheFilesOfTheirDates) {
    // One reading per written line: start line, two posted lines, exit line.
    std::mutex mutex;
    // Readings are handed out in call order under a lock because more than one thread may read the
    // clock, and after the last one the final reading repeats. Two readings fall on 1 September
    // and two on 2 September, so each line goes to the file of its own stamp.
    std::vector<std::time_t> readings = {Local(2016, 9, 1, 23, 59, 58),
                                         Local(2016, 9, 1, 23, 59, 59), Local(2016, 9, 2, 0, 0, 1),
                                         Local(2016, 9, 2, 0, 0, 2)};
    std::size_t next = 0;
    support::SetLogClock([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return readings[std::min(next++, readings.size() - 1)];
    });

    // Starting and stopping the writer each add a line tagged LogRecorder, and the expected files
    // include both.
    ASSERT_TRUE(support::StartLogThread());
    EXPECT_TRUE(support::LogPost("切换服务，IP:192.168.1.5", "RightVideoDlg"));
    EXPECT_TRUE(support::LogPost("检测更新", "ZorvikVRClientDlg"));
    support::StopLogThread();

    EXPECT_EQ(Hex(ReadFile(LogFile("2016-09-01"))),
              Hex(support::Utf8ToGbk(
                  "2016-09-01 23:59:58|:(LogRecorder):初始化线程：NetLogMgrThread .（success）\r\n"
                  "2016-09-01 23:59:59|:(RightVideoDlg):切换服务，IP:192.168.1.5\r\n")));
    EXPECT_EQ(
        Hex(ReadFile(LogFile("2016-09-02"))),
        Hex(support::Utf8ToGbk(
            "2016-09-02 00:00:01|:(ZorvikVRClientDlg):检测更新\r\n"
            "2016-09-02 00:00:02|:(LogRecorder):NetLogMgrThread exit！dwThreadRtnCode:0\r\n")));
}

TEST_F(LogRecorder, NoLineLostWhenTheWriterStopsWithAFullQueue) {
    // Posting returns false while no writer runs, both here and after the stop below.
    EXPECT_FALSE(support::LogPost("before the start", "T"));

    // The writer is held on its first line until the stop has begun, so every
    // posted line is still queued when StopLogThread is called.
    const std::thread::id mainThread = std::this_thread::get_id();
    // Any thread but the main one waits inside the clock until LogThreadRunning turns false, which
    // holds the writer on its first reading until the stop has begun.
    support::SetLogClock([mainThread] {
        if (std::this_thread::get_id() != mainThread) {
            while (support::LogThreadRunning()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return Local(2016, 9, 1, 12, 0, 0);
    });
    ASSERT_TRUE(support::StartLogThread());

    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                EXPECT_TRUE(
                    support::LogPost(std::to_string(t) + " " + std::to_string(i), "Poster"));
            }
        });
    }
    for (std::thread& poster : posters) poster.join();
    support::StopLogThread();
    EXPECT_FALSE(support::LogPost("after the stop", "T"));

    const std::vector<std::string> lines = SplitCrLf(ReadFile(LogFile("2016-09-01")));
    // The two extra lines are the writer's start and exit lines: 2 + 4 * 500 = 2002.
    ASSERT_EQ(lines.size(), 2u + kThreads * kLines);
    const std::string stamp = "2016-09-01 12:00:00|:";
    EXPECT_EQ(lines.front(),
              support::Utf8ToGbk(stamp + "(LogRecorder):初始化线程：NetLogMgrThread .（success）"));
    EXPECT_EQ(lines.back(),
              support::Utf8ToGbk(stamp + "(LogRecorder):NetLogMgrThread exit！dwThreadRtnCode:0"));
    // Each poster's lines all arrive, in the order it posted them.
    std::map<int, int> nextOf;
    for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
        int t = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(lines[k].c_str(), "2016-09-01 12:00:00|:(Poster):%d %d", &t, &i), 2)
            << lines[k];
        // nextOf[t] starts at 0 through the map's default insertion. Each line must carry its
        // poster's next index, which proves each poster's order while still letting different
        // posters interleave.
        EXPECT_EQ(i, nextOf[t]++) << "poster " << t;
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(nextOf[t], kLines);
}

// Only PTTLog is purged. A file there goes when its name ends in .log, in any letter case, and it
// is older than the cutoff. A 29-day file, a .txt file, a folder named .log and an old PLog file
// all stay.
TEST_F(LogRecorder, PurgeDeletesOnlyOldLogFilesOfPttLog) {
    const std::string ptt = home_ + "/PTTLog";
    const std::string plog = home_ + "/PLog";
    ASSERT_TRUE(platform::MakeDirectories(ptt + "/folder.log"));
    ASSERT_TRUE(platform::MakeDirectories(plog));
    const std::time_t now = std::time(nullptr);
    const std::time_t day = 24 * 3600;
    const struct {
        std::string path;
        std::time_t age;
        bool kept;
    } files[] = {
        {ptt + "/31-days.log", 31 * day, false}, {ptt + "/OLD.LOG", 31 * day, false},
        {ptt + "/29-days.log", 29 * day, true},  {ptt + "/31-days.txt", 31 * day, true},
        {ptt + "/folder.log", 31 * day, true},   {plog + "/2016-09-01.log", 400 * day, true},
    };
    for (const auto& f : files) {
        if (!platform::PathExists(f.path)) testutil::WriteFile(f.path, "x");
        // utimes sets both the access and modification times, back-dating each entry by its age.
        const timeval times[2] = {{now - f.age, 0}, {now - f.age, 0}};
        ASSERT_EQ(::utimes(f.path.c_str(), times), 0) << f.path;
    }

    // A cutoff of 0 lies before every file's time, so nothing is removed.
    support::PurgeOldLogs(0);
    for (const auto& f : files) EXPECT_TRUE(platform::PathExists(f.path)) << f.path;

    // The 29-day file is kept and the 31-day files are removed, so kLogPurgeAge must lie between
    // 29 and 31 days.
    support::PurgeOldLogs(now - support::kLogPurgeAge);
    for (const auto& f : files) EXPECT_EQ(platform::PathExists(f.path), f.kept) << f.path;

    // A missing PTTLog is no error.
    platform::SetDataHome(dir_ / "elsewhere");
    support::PurgeOldLogs(now - support::kLogPurgeAge);
}

}  // namespace
