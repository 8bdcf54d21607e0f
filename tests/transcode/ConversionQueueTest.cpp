#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>

#include "QueueTestSupport.h"
#include "common/TestUtil.h"
#include "platform/AppFolders.h"
#include "platform/FfmpegLocator.h"
#include "support/AppSettings.h"
#include "transcode/ConversionQueue.h"
#include "transcode/TranscoderCommand.h"

namespace {

using transcode::ConversionQueue;
using transcodetest::Recorder;
using transcodetest::WaitFor;
using Events = std::vector<std::string>;

class ConversionQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetDataHome(home.path());
        support::Settings().ComSleepUnSleep = 1;
        support::Settings().VideoConvertRatio = 1;
        support::SetConvertPath(home / "out");
        platform::SetFfmpegProgram(FAKE_FFMPEG);
        ::mkdir((home / "src").c_str(), 0755);
        queue = std::make_unique<ConversionQueue>();
        panel.Attach(*queue);
        queue->SetKeepAwakeHook([this](bool on) { awake.push_back(on); });
    }
    void TearDown() override {
        queue.reset();
        platform::SetFfmpegProgram("");
        support::SetConvertPath("");
        platform::SetDataHome("");
    }

    std::string Src(const std::string& name) const { return home / ("src/" + name + ".mkv"); }
    std::string Out(const std::string& name) const { return home / ("out/" + name + ".mp4"); }
    // A task that shows progress and writes its output at once, then
    // finishes when Go(name) is called.
    static std::string Holds(const std::string& gate) {
        return "progress:1\nwrite\nwaitfile:" + gate + "\nexit:0\n";
    }
    // A task that fails without progress when Go(name) is called.
    static std::string FailsOn(const std::string& gate) {
        return "waitfile:" + gate + "\nout:Invalid data found when processing input\\n\nexit:1\n";
    }
    std::string Gate(const std::string& name) const { return home / (name + ".go"); }
    void Go(const std::string& name) { testutil::WriteFile(Gate(name), ""); }

    QString Add(const std::string& name, const std::string& script, const char* width = "1280",
                const char* duration = "10000") {
        testutil::WriteFile(Src(name), script);
        keys[name] =
            queue->AddTask(QString::fromStdString(name + ".mkv"), QString::fromStdString(Src(name)),
                           "104857600", "thumb.jpg", duration, width, "720");
        return keys[name];
    }
    // "A:2 B:1 ..." by name and state.
    std::string Order() const {
        std::string order;
        for (const transcode::ConvertTask& t : queue->Tasks())
            order += (order.empty() ? "" : " ") + t.name.section('.', 0, 0).toStdString() + ":" +
                     std::to_string(t.state);
        return order;
    }
    int StateOf(const std::string& name) const {
        const auto t = queue->Task(keys.at(name));
        return t ? t->state : -1;
    }
    // The listener's events since the last call.
    Events NewEvents() {
        Events all = panel.Events();
        Events fresh(all.begin() + static_cast<long>(eventsRead), all.end());
        eventsRead = all.size();
        return fresh;
    }

    testutil::TempDir home;
    Recorder panel;
    std::unique_ptr<ConversionQueue> queue;
    std::vector<bool> awake;
    std::map<std::string, QString> keys;
    std::size_t eventsRead = 0;
};

TEST_F(ConversionQueueTest, OrderAndEventsThroughFinishFailRemoveAndClear) {
    Add("A", Holds(Gate("A")));
    Add("B", FailsOn(Gate("B")));
    Add("C", Holds(Gate("C")));
    transcodetest::Settle(20);
    EXPECT_EQ(Order(), "A:2 B:1 C:1");
    EXPECT_EQ(NewEvents(), (Events{"2:" + Src("A"), "1:" + Src("B"), "1:" + Src("C")}));
    EXPECT_EQ(awake, std::vector<bool>{true});

    // A finishes: B moves to the head, A goes to the end holding its output.
    Go("A");
    ASSERT_TRUE(WaitFor([&] { return StateOf("A") == transcode::TS_DONE; }));
    EXPECT_EQ(Order(), "B:2 C:1 A:3");
    EXPECT_EQ(NewEvents(), (Events{"3:" + Src("A") + ">" + Out("A"), "2:" + Src("B")}));
    EXPECT_EQ(queue->Task(keys["A"])->path.toStdString(), Out("A"));
    EXPECT_EQ(queue->FindTask("A.mkv", QString::fromStdString(Out("A"))).state, transcode::TS_DONE);
    EXPECT_FALSE(queue->FindTask("A.mkv", QString::fromStdString(Src("A"))).found);
    EXPECT_EQ(awake, (std::vector<bool>{true, true}));
    // The list on disk holds the converting task with the output it writes,
    // then the finished one.
    const std::string list = testutil::ReadFile(home / "ConvertList.xml");
    EXPECT_NE(list.find("<Item0 VideoName=\"B.mkv\" VideoPath=\"" + Src("B") + "\""),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("VideoConvertType=\"2\" VideoTargetPath=\"" + Out("B") +
                        "\"/><Item1 "
                        "VideoName=\"A.mkv\" VideoPath=\"" +
                        Out("A") + "\""),
              std::string::npos)
        << list;

    // B fails: it goes before A, C starts where it stands.
    Go("B");
    ASSERT_TRUE(WaitFor([&] { return StateOf("B") == transcode::TS_FAILED; }));
    EXPECT_EQ(Order(), "C:2 B:9 A:3");
    EXPECT_EQ(NewEvents(), (Events{"9:" + Src("B"), "2:" + Src("C")}));

    // A new task waits before the first finished one.
    Add("D", Holds(Gate("D")));
    EXPECT_EQ(Order(), "C:2 B:9 D:1 A:3");

    // Removing the converting task kills its transcoder, deletes its partial
    // output, and the next waiting task starts.
    ASSERT_TRUE(WaitFor([&] { return testutil::FileExists(Out("C")); }));
    EXPECT_TRUE(queue->RemoveTask("C.mkv", QString::fromStdString(Src("C"))));
    ASSERT_TRUE(WaitFor([&] { return StateOf("C") == -1; }));
    EXPECT_FALSE(testutil::FileExists(Out("C")));
    EXPECT_EQ(Order(), "B:9 D:2 A:3");  // started where it stands
    EXPECT_EQ(NewEvents(), (Events{"1:" + Src("D"), "4:" + Src("C"), "2:" + Src("D")}));

    // The last finish finds nothing waiting: the machine may sleep again.
    Go("D");
    ASSERT_TRUE(WaitFor([&] { return StateOf("D") == transcode::TS_DONE; }));
    EXPECT_EQ(Order(), "B:9 D:3 A:3");
    EXPECT_EQ(awake, (std::vector<bool>{true, true, false}));

    // "清空已完成": only the finished tasks go, their outputs stay; no event.
    NewEvents();
    queue->ClearCompleted();
    transcodetest::Settle(20);
    EXPECT_EQ(Order(), "B:9");
    EXPECT_TRUE(NewEvents().empty());
    EXPECT_TRUE(testutil::FileExists(Out("A")));
    queue.reset();  // writes what is pending
    EXPECT_EQ(testutil::ReadFile(home / "ConvertList.xml"), "<ConvertList/>");
}

TEST_F(ConversionQueueTest, PinMovesATaskBehindTheConvertingOne) {
    testutil::WriteFile(home / "ConvertList.xml",
                        "<ConvertList><Item0 VideoName=\"X.mkv\" VideoConvertType=\"3\"/>"
                        "<Item1 VideoName=\"Y.mkv\" VideoConvertType=\"9\"/></ConvertList>");
    queue->LoadList();
    const QString x = queue->Tasks()[0].key;
    queue->MoveToTop(queue->Tasks()[1].key);
    EXPECT_EQ(Order(), "X:3 Y:9");  // nothing converts: no change

    Add("A", Holds(Gate("A")));
    Add("B", Holds(Gate("B")));
    Add("C", Holds(Gate("C")));
    EXPECT_EQ(Order(), "A:2 B:1 C:1 X:3 Y:9");
    // The row's pin button arrives as a command message.
    QCoreApplication::postEvent(
        queue.get(), new transcode::RowCommandEvent(keys["C"], transcode::RowCommand::MoveToTop));
    transcodetest::Settle(20);
    EXPECT_EQ(Order(), "A:2 C:1 B:1 X:3 Y:9");
}

TEST_F(ConversionQueueTest, EveryChangeOfTheListIsNoticed) {
    int changes = 0;
    QObject::connect(queue.get(), &ConversionQueue::listChanged, [&] { ++changes; });
    auto noticed = [&](const char* what, const std::function<void()>& change) {
        const int before = changes;
        change();
        transcodetest::Settle(20);
        EXPECT_GT(changes, before) << what;
    };
    testutil::WriteFile(home / "ConvertList.xml",
                        "<ConvertList><Item0 VideoName=\"X.mkv\" VideoConvertType=\"3\"/>"
                        "</ConvertList>");
    noticed("load", [&] { queue->LoadList(); });
    noticed("add", [&] { Add("A", Holds(Gate("A"))); });
    noticed("add behind", [&] { Add("B", Holds(Gate("B"))); });
    noticed("add another", [&] { Add("C", Holds(Gate("C"))); });
    noticed("move to top", [&] { queue->MoveToTop(keys["C"]); });
    noticed("remove", [&] { queue->RequestRemove(keys["B"]); });
    noticed("finish", [&] {
        Go("A");
        ASSERT_TRUE(WaitFor([&] { return StateOf("A") == transcode::TS_DONE; }));
    });
    noticed("clear completed", [&] { queue->ClearCompleted(); });
}

TEST_F(ConversionQueueTest, RemovingTasksThatDoNotConvert) {
    Add("A", Holds(Gate("A")));
    Add("B", Holds(Gate("B")));
    EXPECT_TRUE(queue->RemoveTask("B.mkv", QString::fromStdString(Src("B"))));
    ASSERT_TRUE(WaitFor([&] { return StateOf("B") == -1; }));
    EXPECT_EQ(Order(), "A:2");
    EXPECT_EQ(NewEvents(), (Events{"2:" + Src("A"), "1:" + Src("B"), "4:" + Src("B")}));

    Go("A");
    ASSERT_TRUE(WaitFor([&] { return StateOf("A") == transcode::TS_DONE; }));
    NewEvents();
    // A finished task is not the library's to remove; its row's button is.
    EXPECT_FALSE(queue->RemoveTask("A.mkv", QString::fromStdString(Out("A"))));
    queue->RequestRemove(keys["A"]);
    ASSERT_TRUE(WaitFor([&] { return StateOf("A") == -1; }));
    EXPECT_EQ(NewEvents(), Events{"4:" + Out("A")});
    EXPECT_TRUE(testutil::FileExists(Out("A")));
}

TEST_F(ConversionQueueTest, SourceRemovedWhileWaitingFailsAndTheQueueGoesOn) {
    Add("A", Holds(Gate("A")));
    Add("B", Holds(Gate("B")));
    Add("C", Holds(Gate("C")));
    ::unlink(Src("B").c_str());
    Go("A");
    ASSERT_TRUE(WaitFor([&] { return StateOf("B") == transcode::TS_FAILED; }));
    EXPECT_EQ(Order(), "C:2 B:9 A:3");
    const Events events = NewEvents();
    EXPECT_EQ(Events(events.end() - 4, events.end()),
              (Events{"3:" + Src("A") + ">" + Out("A"), "2:" + Src("B"), "9:" + Src("B"),
                      "2:" + Src("C")}));
}

TEST_F(ConversionQueueTest, TasksThatCannotStartFailAndFreeTheQueue) {
    // No width, or no duration (no bit rate): the job refuses the task.
    for (const char* bad : {"Z", "Y"}) {
        SCOPED_TRACE(bad);
        if (std::string(bad) == "Z")
            Add(bad, Holds(Gate(bad)), "0");
        else
            Add(bad, Holds(Gate(bad)), "1280", "0");
        Add("A", Holds(Gate("A")));
        ASSERT_TRUE(WaitFor([&] { return StateOf("A") == transcode::TS_CONVERTING; }));
        EXPECT_EQ(Order(), "A:2 " + std::string(bad) + ":9");
        EXPECT_EQ(NewEvents(),
                  (Events{"2:" + Src(bad), "1:" + Src("A"), "9:" + Src(bad), "2:" + Src("A")}));
        queue->RequestRemove(keys["A"]);
        queue->RequestRemove(keys[bad]);
        ASSERT_TRUE(WaitFor([&] { return queue->Tasks().empty(); }));
        NewEvents();
    }

    // A transcoder that cannot be run: the task fails, and with nothing left
    // converting the keep-awake request goes.
    awake.clear();
    platform::SetFfmpegProgram(home / "missing-ffmpeg");
    Add("M", Holds(Gate("M")));
    ASSERT_TRUE(WaitFor([&] { return StateOf("M") == transcode::TS_FAILED; }));
    EXPECT_EQ(awake, (std::vector<bool>{true, false}));
    EXPECT_FALSE(queue->IsConverting());
}

TEST_F(ConversionQueueTest, StopAll) {
    // At program exit: the partial output goes, no event, nothing else starts.
    Add("A", Holds(Gate("A")));
    Add("B", Holds(Gate("B")));
    ASSERT_TRUE(WaitFor([&] { return testutil::FileExists(Out("A")); }));
    NewEvents();
    queue->StopAll(true);
    EXPECT_FALSE(testutil::FileExists(Out("A")));
    transcodetest::Settle(300);
    EXPECT_EQ(Order(), "A:6 B:1");
    EXPECT_TRUE(NewEvents().empty());
    EXPECT_EQ(awake, (std::vector<bool>{true, false}));

    // For an update: the stopped task is removed and the next one starts.
    queue = std::make_unique<ConversionQueue>();
    panel.Attach(*queue);
    queue->SetKeepAwakeHook([](bool) {});
    Add("C", Holds(Gate("C")));
    Add("D", Holds(Gate("D")));
    transcodetest::Settle(20);
    NewEvents();
    queue->StopAll(false);
    ASSERT_TRUE(WaitFor([&] { return StateOf("C") == -1; }));
    EXPECT_EQ(Order(), "D:2");
    EXPECT_EQ(NewEvents(), (Events{"4:" + Src("C"), "2:" + Src("D")}));
}

TEST_F(ConversionQueueTest, ProgressReachesTheHandler) {
    std::vector<int> percents;
    std::set<QString> keysSeen;
    QObject::connect(queue.get(), &ConversionQueue::progressChanged,
                     [&](const QString& key, int percent) {
                         keysSeen.insert(key);
                         percents.push_back(percent);
                     });
    Add("A", "progress:3\nsleep:100\nprogress:7\nwrite\nexit:0\n");
    ASSERT_TRUE(WaitFor([&] { return StateOf("A") == transcode::TS_DONE; }));
    EXPECT_EQ(percents, (std::vector<int>{30, 70, 100}));
    EXPECT_EQ(keysSeen, std::set<QString>{keys["A"]});
    EXPECT_EQ(queue->Task(keys["A"])->progress, 100);
    EXPECT_EQ(transcode::TaskStatusText(transcode::TS_CONVERTING, 37), "已转码：37 %");
}

// The output a crash may leave half-written is named in the list only when
// the task made it: a file that was there before is never the next start's
// to delete.
TEST_F(ConversionQueueTest, TheListNamesOnlyAnOutputTheTaskCreates) {
    const std::string list = home / "ConvertList.xml";
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "file there before" : "new file");
        const std::string name = existed ? "old" : "new";
        if (existed) testutil::WriteFile(Out(name), "the user's own file");
        Add(name, "progress:1\nwaitfile:" + Gate(name) + "\nexit:1\n");
        const bool named = testutil::ReadFile(list).find("VideoTargetPath=\"" + Out(name) + "\"") !=
                           std::string::npos;
        EXPECT_NE(named, existed) << testutil::ReadFile(list);
        Go(name);
        ASSERT_TRUE(WaitFor([&] { return StateOf(name) == transcode::TS_FAILED; }));
    }
}

}  // namespace
