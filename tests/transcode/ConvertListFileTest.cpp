/*
 * Tests how ConversionQueue reads and writes its ConvertList.xml. LoadList turns the file's
 * elements into tasks, makes running states interrupted and deletes the output a killed run left
 * unfinished. SaveList writes back only finished tasks, renumbered from Item0. Each test points
 * the data home at a fresh temporary folder, so a queue built without a path uses
 * home/ConvertList.xml, while a queue given a path uses that file. A Recorder attached to the
 * queue captures its task events as "code:path" texts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QueueTestSupport.h"
#include "common/TestUtil.h"
#include "platform/AppFolders.h"
#include "transcode/ConversionQueue.h"

namespace {

using transcode::ConversionQueue;

// Builds one element in the form the queue writes. The element name carries n, both paths come
// from name under /v/ and /t/, size, time and dimensions are fixed, and type goes into
// VideoConvertType, the stored task state. For example, Item(2, "e.mp4", 3) gives <Item2
// VideoName="e.mp4" VideoPath="/v/e.mp4" ... VideoConvertType="3"/>, and state 3 loads as TS_DONE.
std::string Item(int n, const std::string& name, int type) {
    return "<Item" + std::to_string(n) + " VideoName=\"" + name + "\" VideoPath=\"/v/" + name +
           "\" VideoSize=\"1024\" VideoScreenPath=\"/t/" + name +
           ".jpg\" VideoTime=\"5000\" VideoWidth=\"1920\" VideoHeight=\"1080\" "
           "VideoConvertType=\"" +
           std::to_string(type) + "\"/>";
}

class ConvertListFileTest : public ::testing::Test {
protected:
    // The data home is set before any queue is built, because a queue built without a path derives
    // its list file from it. TearDown clears it again so the next test does not inherit this
    // test's folder.
    void SetUp() override { platform::SetDataHome(home.path()); }
    void TearDown() override { platform::SetDataHome(""); }

    // The path a default-constructed queue reads and writes.
    std::string ListFile() const { return home / "ConvertList.xml"; }

    testutil::TempDir home;
    transcodetest::Recorder panel;
};

TEST_F(ConvertListFileTest, OnlyFinishedTasksAreWrittenAndNumbered) {
    // Done, done, waiting, failed, done, as a restart leaves them (a waiting
    // task comes back interrupted).
    testutil::WriteFile(ListFile(), "<ConvertList>" + Item(0, "a.mp4", 3) + Item(1, "b.mp4", 3) +
                                        Item(2, "c.mp4", 1) + Item(3, "d.mp4", 9) +
                                        Item(4, "e.mp4", 3) + "</ConvertList>");
    ConversionQueue queue;
    panel.Attach(queue);
    queue.LoadList();
    // The expected text drops the waiting (1) and failed (9) entries and writes e.mp4 as Item2
    // rather than Item4. Numbers therefore follow position among the kept tasks, not the numbers
    // read in.
    ASSERT_TRUE(queue.SaveList());
    EXPECT_EQ(testutil::ReadFile(ListFile()), "<ConvertList>" + Item(0, "a.mp4", 3) +
                                                  Item(1, "b.mp4", 3) + Item(2, "e.mp4", 3) +
                                                  "</ConvertList>");
}

// The loader goes by position, not by element name. It takes a second Item0, an Item5 and even an
// Other element, and skips the declaration and the comment. States 2 and 6 both become
// TS_INTERRUPTED.
TEST_F(ConvertListFileTest, LoadTakesEveryElementAndInterruptsRunningStates) {
    testutil::WriteFile(ListFile(),
                        "<?xml version=\"1.0\"?>\n<ConvertList>\n  " + Item(0, "a.mp4", 3) +
                            "\n  <!-- a comment -->\n  " + Item(0, "b.mp4", 2) + "\n  " +
                            Item(5, "c.mp4", 6) +
                            "\n  <Other VideoName=\"d.mp4\" Extra=\"x\" />\n</ConvertList>\n");
    ConversionQueue queue;
    panel.Attach(queue);
    queue.LoadList();
    const auto tasks = queue.Tasks();
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[0].name, "a.mp4");
    EXPECT_EQ(tasks[0].state, transcode::TS_DONE);
    EXPECT_EQ(tasks[0].targetPath, "/v/a.mp4");
    // The preset is found again from the stored attributes; a 1920x1080 source gives 3D-1080P, as
    // in the preset table.
    EXPECT_EQ(tasks[0].preset.name, "3D-1080P");
    EXPECT_EQ(tasks[1].state, transcode::TS_INTERRUPTED);
    EXPECT_EQ(tasks[2].state, transcode::TS_INTERRUPTED);
    // Missing attributes read as empty texts: no path, state 0.
    EXPECT_EQ(tasks[3].name, "d.mp4");
    EXPECT_EQ(tasks[3].path, "");
    EXPECT_EQ(tasks[3].state, transcode::TS_NONE);
    // The interruption events arrive through the event loop, so it runs briefly before Events() is
    // read. Kind 6 carries the task's source path.
    transcodetest::Settle(20);
    EXPECT_EQ(panel.Events(), (std::vector<std::string>{"6:/v/b.mp4", "6:/v/c.mp4"}));
    // The interrupted tasks are not kept by the next save.
    ASSERT_TRUE(queue.SaveList());
    EXPECT_EQ(testutil::ReadFile(ListFile()),
              "<ConvertList>" + Item(0, "a.mp4", 3) + "</ConvertList>");
}

TEST_F(ConvertListFileTest, TextsSurviveARoundTrip) {
    const std::string item =
        "<Item0 VideoName=\"视频 &amp; &lt;1> &quot;a&quot;.mp4\" VideoPath=\"/v/视频.mp4\" "
        "VideoSize=\"1024\" VideoScreenPath=\"\" VideoTime=\"5000\" VideoWidth=\"1920\" "
        "VideoHeight=\"1080\" VideoConvertType=\"3\"/>";
    testutil::WriteFile(ListFile(), "<ConvertList>" + item + "</ConvertList>");
    ConversionQueue queue;
    panel.Attach(queue);
    queue.LoadList();
    ASSERT_EQ(queue.Tasks().size(), 1u);
    EXPECT_EQ(queue.Tasks()[0].name, QStringLiteral("视频 & <1> \"a\".mp4"));
    ASSERT_TRUE(queue.SaveList());
    EXPECT_EQ(testutil::ReadFile(ListFile()), "<ConvertList>" + item + "</ConvertList>");
}

// A list that cannot be read is kept aside and reported, never overwritten.
TEST_F(ConvertListFileTest, MissingFileGivesAnEmptyListAndADamagedOneIsKeptAside) {
    // Each case gets its own folder and a queue bound to a file there. An empty file counts like
    // no file, meaning no problem and no copy. Truncated or non-XML text is moved to a
    // ConvertList.xml.damaged-... copy, and the returned problem text names that copy.
    const struct {
        const char* content;  // nullptr: no file
        bool damaged;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"<ConvertList><Item0", true},
        {"not xml at all", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        testutil::TempDir folder;
        const std::string file = folder / "ConvertList.xml";
        if (c.content) testutil::WriteFile(file, c.content);
        ConversionQueue queue(file);
        panel.Attach(queue);
        const std::string problem = queue.LoadList();
        EXPECT_TRUE(queue.Tasks().empty());
        EXPECT_EQ(problem.empty(), !c.damaged) << problem;
        std::string aside;
        // rfind at position 0 is a prefix test, finding the copy whatever suffix it was given.
        for (const std::string& name : testutil::ListDir(folder.path()))
            if (name.rfind("ConvertList.xml.damaged-", 0) == 0) aside = folder / name;
        if (c.damaged) {
            ASSERT_NE(aside, "");
            EXPECT_NE(problem.find(aside), std::string::npos) << problem;
            EXPECT_EQ(testutil::ReadFile(aside), c.content);
        } else {
            EXPECT_EQ(aside, "");
        }
        // The first save writes an empty root; the damaged copy stays.
        ASSERT_TRUE(queue.SaveList());
        // The save writes an empty root element at the original path even after damage. The copy
        // aside keeps the bytes it was made from.
        EXPECT_EQ(testutil::ReadFile(file), "<ConvertList/>");
        if (c.damaged) {
            EXPECT_EQ(testutil::ReadFile(aside), c.content);
        }
    }
}

TEST_F(ConvertListFileTest, AFailedSaveIsReportedAndLeavesTheList) {
    // The queue is bound to home/gone/ConvertList.xml, filled from this copy. Once it has loaded
    // one task, the file and its folder are removed. SaveList then cannot write: it returns false
    // with a message, and the task stays in memory.
    testutil::WriteFile(ListFile(), "<ConvertList>" + Item(0, "a.mp4", 3) + "</ConvertList>");
    // The list is read from a file whose folder then goes away.
    ConversionQueue queue(home / "gone/ConvertList.xml");
    ::mkdir((home / "gone").c_str(), 0755);
    testutil::WriteFile(home / "gone/ConvertList.xml", testutil::ReadFile(ListFile()));
    queue.LoadList();
    ::unlink((home / "gone/ConvertList.xml").c_str());
    ::rmdir((home / "gone").c_str());
    std::string error;
    EXPECT_FALSE(queue.SaveList(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(queue.Tasks().size(), 1u);
}

// A program killed while converting left ConvertList.xml naming the output
// it was writing. The next start deletes that file, and only that one.
TEST_F(ConvertListFileTest, LoadDeletesTheOutputAKilledRunLeftUnfinished) {
    const std::string out = home / "out";
    ::mkdir(out.c_str(), 0755);
    // Inserts VideoTargetPath just before the closing "/>" (size minus 2), recording the output a
    // running task was writing.
    auto running = [&](int n, const std::string& name, int type, const std::string& target) {
        std::string item = Item(n, name, type);
        return item.insert(item.size() - 2, " VideoTargetPath=\"" + target + "\"");
    };
    // Moves a finished task's VideoPath from /v/name into the out folder. The 3 is the length of
    // "/v/".
    auto done = [&](int n, const std::string& name) {
        std::string item = Item(n, name, 3);
        const std::size_t at = item.find("/v/" + name);
        return item.replace(at, 3 + name.size(), out + "/" + name);
    };
    for (const char* name : {"cut.mp4", "done.mp4", "failed.mp4", "old.mp4"})
        testutil::WriteFile(out + "/" + name, "partial");
    // Only cut.mp4 should be deleted. done.mp4 is a finished task's output; failed.mp4 belongs to
    // state 9, which is not running; old.mp4 has no recorded target. gone.mp4 does not exist, and
    // the load must still go on.
    testutil::WriteFile(ListFile(),
                        "<ConvertList>" + running(0, "cut.mp4", 2, out + "/cut.mp4") +
                            // Names a finished task's output: that file is a whole result.
                            running(1, "again.mp4", 2, out + "/done.mp4") + done(2, "done.mp4") +
                            // Only running states name an unfinished file.
                            running(3, "failed.mp4", 9, out + "/failed.mp4") +
                            // Written before outputs were recorded: nothing to go by.
                            Item(4, "old.mp4", 2) + running(5, "gone.mp4", 2, out + "/gone.mp4") +
                            "</ConvertList>");

    ConversionQueue queue;
    panel.Attach(queue);
    queue.LoadList();
    EXPECT_FALSE(testutil::FileExists(out + "/cut.mp4"));
    for (const char* kept : {"done.mp4", "failed.mp4", "old.mp4"})
        EXPECT_TRUE(testutil::FileExists(out + "/" + kept)) << kept;
    const auto tasks = queue.Tasks();
    ASSERT_EQ(tasks.size(), 6u);
    EXPECT_EQ(tasks[0].state, transcode::TS_INTERRUPTED);
    // After loading, the interrupted task keeps its source path and its recorded target is
    // cleared.
    EXPECT_EQ(tasks[0].path, "/v/cut.mp4");  // the source, as the library knows it
    EXPECT_EQ(tasks[0].targetPath, "");
    transcodetest::Settle(20);
    EXPECT_EQ(panel.Events()[0], "6:/v/cut.mp4");
}

}  // namespace
