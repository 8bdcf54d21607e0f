/*
 * Tests a writer that keeps only the newest pending bytes for a file and writes them after a
 * delay, on Flush, or from its destructor. The error callback counts failed writes, so each test
 * can check how many failures were reported.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>

#include "common/TestUtil.h"
#include "platform/CoalescingWriter.h"

namespace {

using namespace std::chrono_literals;

TEST(CoalescingWriterTest, TheNewestBytesWinAndNothingIsLostAtTheEnd) {
    testutil::TempDir dir;
    const std::string file = dir / "list.xml";
    std::atomic<int> errors{0};
    {
        // The 10 s delay is far longer than the test runs, so anything found on disk came from
        // Flush or the destructor, not from the timer.
        platform::CoalescingWriter writer(file, 10s, [&](const std::string&) { ++errors; });
        // Each of the 1000 writes replaces the one before it, so the flush must store only "state
        // 999".
        for (int i = 0; i < 1000; ++i) writer.Write("state " + std::to_string(i));
        // Within the delay nothing has to be on disk yet; a flush puts the
        // newest state there at once.
        ASSERT_TRUE(writer.Flush());
        EXPECT_EQ(testutil::ReadFile(file), "state 999");
        writer.Write("last");
    }  // the destructor writes what is pending, without waiting out the delay
    EXPECT_EQ(testutil::ReadFile(file), "last");
    EXPECT_EQ(errors.load(), 0);
}

TEST(CoalescingWriterTest, AWriteThatFailsIsReportedAndTheNextOneSucceeds) {
    testutil::TempDir dir;
    // The sub folder is created only later, so the first flush must fail and the one after mkdir
    // must succeed.
    const std::string file = dir / "sub/list.xml";
    std::atomic<int> errors{0};
    platform::CoalescingWriter writer(file, 1ms, [&](const std::string&) { ++errors; });
    writer.Write("a");
    std::string why;
    EXPECT_FALSE(writer.Flush(&why));  // the folder does not exist
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(errors.load(), 1);
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    writer.Write("b");
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ(testutil::ReadFile(file), "b");
}

TEST(CoalescingWriterTest, WritesAfterTheDelayReachTheDiskWithoutAFlush) {
    testutil::TempDir dir;
    const std::string file = dir / "list.xml";
    platform::CoalescingWriter writer(file, 5ms, nullptr);
    writer.Write("soon");
    // Polls for up to 10 s instead of sleeping a fixed time, because when the delayed write lands
    // depends on scheduling.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!testutil::FileExists(file) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(testutil::ReadFile(file), "soon");
}

}  // namespace
