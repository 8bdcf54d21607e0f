/*
 * Drives TranscodeJob against FAKE_FFMPEG, which reads a script of lines such as progress:, out:,
 * sleep:, write and exit: that MakeJob writes at the source path. Each test builds a job through
 * the fixture, starts it, waits for it to finish and lets queued events settle. It then checks the
 * outcome, the progress, the target file and the events seen by the Recorder standing in for the
 * queue. SetUp and TearDown set the global transcoder program, so a test that changes it leaves no
 * trace in the next one.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "QueueTestSupport.h"
#include "common/TestUtil.h"
#include "messages/Mailbox.h"
#include "platform/FfmpegLocator.h"
#include "transcode/TranscodeJob.h"
#include "transcode/TranscoderCommand.h"

namespace {

using transcode::TranscodeJob;
using transcodetest::Recorder;

class TranscodeJobTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetFfmpegProgram(FAKE_FFMPEG); }
    void TearDown() override { platform::SetFfmpegProgram(""); }

    // A job whose source is the fake transcoder's script.
    std::unique_ptr<TranscodeJob> MakeJob(const std::string& script,
                                          const QString& duration = "10000") {
        // An empty script writes no source, which is the "source gone" case.
        if (!script.empty()) testutil::WriteFile(Source(), script);
        transcode::JobSetup setup;
        setup.key = "{K}";
        setup.name = "clip.mkv";
        setup.sourcePath = QString::fromStdString(Source());
        setup.duration = duration;
        // Width, height and video bitrate; they reappear below as -s 640x480 and -b:v 1000K.
        setup.format = {640, 480, 1000};
        setup.outputFolder = QString::fromStdString(dir / "out");
        setup.queue = &queue;
        setup.mailbox = &mailbox;
        return std::make_unique<TranscodeJob>(setup);
    }
    std::string Source() const { return dir / "clip.mkv"; }
    std::string Target() const { return dir / "out/clip.mp4"; }

    testutil::TempDir dir;
    Recorder queue;
    messages::Mailbox mailbox;
};

TEST_F(TranscodeJobTest, EndsDecidedByProgressSeen) {
    // The 100 dots after "out:" push "time=" past the 100th character of that output.
    const std::string late = "out:" + std::string(100, '.') + "time=00:00:01.00\\r\nwrite\nexit:0";
    struct Case {
        const char* what;
        std::string script;
        QString duration;
        TranscodeJob::Outcome outcome;
        std::vector<std::string> queueEvents;
    };
    using O = TranscodeJob::Outcome;
    // Progress events carry the percent of the duration, so with 10000 ms a 2 s line gives 20 and
    // a 5 s line gives 50. The repeated 5 s line adds no second 50. A finished job reports 100
    // before its finish event; a failed one goes straight to its failure event.
    const Case cases[] = {
        // One progress line a chunk: the transcoder prints them apart in time.
        {"progress",
         "progress:2\nsleep:100\nprogress:5\nsleep:100\nprogress:5\nwrite\nexit:0",
         "10000",
         O::Finished,
         {"100:{K}:20", "100:{K}:50", "100:{K}:100", "3:{K}"}},
        {"an exit with an error after progress fails",
         "progress:1\nwrite\nexit:3",
         "10000",
         O::Failed,
         {"100:{K}:10", "9:{K}"}},
        {"time=N/A counts as progress",
         "out:frame=0 time=N/A bitrate=N/A\\r\nwrite\nexit:0",
         "10000",
         O::Finished,
         {"100:{K}:100", "3:{K}"}},
        {"under a second",
         "progress:0\nwrite\nexit:0",
         "800",
         O::Finished,
         {"100:{K}:100", "3:{K}"}},
        {"banner and error only",
         "out:Input #0\\nUnknown encoder\\n\nwrite\nexit:1",
         "10000",
         O::Failed,
         {"9:{K}"}},
        {"time= past the 100th character", late, "10000", O::Failed, {"9:{K}"}},
        {"source gone", "", "10000", O::Failed, {"9:{K}"}},
    };
    // The source, the target and the recorded events are cleared so each case starts from nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(Source().c_str());
        ::unlink(Target().c_str());
        queue.seen.clear();
        auto job = MakeJob(c.script, c.duration);
        ASSERT_TRUE(job->Start());
        ASSERT_TRUE(job->WaitFinished(10000));
        // Lets events queued by the job reach the recorder before they are compared.
        transcodetest::Settle(20);
        EXPECT_EQ(job->outcome(), c.outcome);
        EXPECT_EQ(queue.seen, c.queueEvents);
        if (c.outcome == O::Finished) {
            EXPECT_EQ(job->progress(), 100);
            EXPECT_EQ(job->targetPath().toStdString(), Target());
        }
        // A failed job leaves whatever the transcoder wrote.
        EXPECT_EQ(testutil::FileExists(Target()), !c.script.empty());
    }
}

TEST_F(TranscodeJobTest, RunsTheCommandLineWithTheProbedAudioEncoder) {
    auto job = MakeJob("progress:1\nwrite\nexit:0");
    ASSERT_TRUE(job->Start());
    ASSERT_TRUE(job->WaitFinished(10000));
    // The fake writes its arguments into the output, one a line.
    EXPECT_EQ(testutil::ReadFile(Target()),
              "-i\n" + Source() +
                  "\n-acodec\naac\n-ar\n44100\n-b:a\n128K\n-ac\n2\n-vcodec\nlibx264\n-r\n"
                  "24000/1001\n-s\n640x480\n-b:v\n1000K\n-strict\nunofficial\n" +
                  Target() + "\n");

    // A transcoder that has libfdk_aac gets it (the answer is kept per program).
    const std::string withFdk = dir / "ffmpeg-fdk";
    // A second path to the same fake gets its own encoder probe, made while FAKE_FFMPEG_ENCODERS
    // lists libfdk_aac.
    ASSERT_EQ(::symlink(FAKE_FFMPEG, withFdk.c_str()), 0);
    ::setenv("FAKE_FFMPEG_ENCODERS", " A..... aac  AAC\n A..... libfdk_aac  Fraunhofer\n", 1);
    EXPECT_EQ(transcode::AudioEncoderFor(withFdk), "libfdk_aac");
    ::unsetenv("FAKE_FFMPEG_ENCODERS");
    // With the variable gone the answer for withFdk is unchanged, because it is cached for that
    // path; the original path still answers aac.
    EXPECT_EQ(transcode::AudioEncoderFor(withFdk), "libfdk_aac");
    EXPECT_EQ(transcode::AudioEncoderFor(FAKE_FFMPEG), "aac");
}

// A zero width, height or bitrate makes Start return false. WaitFinished(0) is still true at once,
// and no event is ever sent.
TEST_F(TranscodeJobTest, RefusesAZeroFormat) {
    for (transcode::TargetFormat format :
         {transcode::TargetFormat{0, 480, 1000}, transcode::TargetFormat{640, 0, 1000},
          transcode::TargetFormat{640, 480, 0}}) {
        transcode::JobSetup setup;
        setup.key = "{K}";
        setup.name = "clip.mkv";
        setup.format = format;
        setup.queue = &queue;
        TranscodeJob job(setup);
        EXPECT_FALSE(job.Start());
        EXPECT_TRUE(job.WaitFinished(0));
    }
    transcodetest::Settle(20);
    EXPECT_TRUE(queue.seen.empty());
}

// In both cases Start returns true; the failure shows only as a Failed outcome and a single
// failure event.
TEST_F(TranscodeJobTest, AJobThatCannotRunFails) {
    // The transcoder cannot be started; the output folder cannot be made
    // (a file stands where it should be).
    for (const bool missingProgram : {true, false}) {
        SCOPED_TRACE(missingProgram ? "no program" : "no output folder");
        queue.seen.clear();
        if (missingProgram) {
            platform::SetFfmpegProgram(dir / "no-such-ffmpeg");
        } else {
            platform::SetFfmpegProgram(FAKE_FFMPEG);
            std::filesystem::remove_all(dir / "out");
            // A plain file named out blocks the output folder from being created.
            testutil::WriteFile(dir / "out", "a file, not a folder");
        }
        auto job = MakeJob("progress:1\nwrite\nexit:0");
        ASSERT_TRUE(job->Start());
        ASSERT_TRUE(job->WaitFinished(10000));
        transcodetest::Settle(20);
        EXPECT_EQ(job->outcome(), TranscodeJob::Outcome::Failed);
        EXPECT_EQ(queue.seen, std::vector<std::string>{"9:{K}"});
    }
}

TEST_F(TranscodeJobTest, StopKillsTheChildAndDeletesThePartialOutput) {
    // With the exit flag the job sends nothing after its progress event; a plain stop adds one
    // more event.
    for (bool exitFlag : {false, true}) {
        SCOPED_TRACE(exitFlag ? "exit" : "stop");
        queue.seen.clear();
        // The transcoder goes silent after its first progress line: the stop
        // must not wait for more output.
        auto job = MakeJob("progress:1\nwrite\nsleep:60000\nexit:0");
        ASSERT_TRUE(job->Start());
        // Waits for the first progress line (1 s of 10000 ms gives 10) and for the written output,
        // so a partial file exists to delete.
        ASSERT_TRUE(transcodetest::WaitFor(
            [&] { return job->progress() == 10 && testutil::FileExists(Target()); }));
        const auto start = std::chrono::steady_clock::now();
        job->RequestStop(exitFlag);
        ASSERT_TRUE(job->WaitFinished(2000));
        // The fake would sleep for 60 s, so finishing within a second shows that the child was
        // killed and not waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        transcodetest::Settle(20);
        EXPECT_EQ(job->outcome(), TranscodeJob::Outcome::Stopped);
        // A stopped job resets its progress to 0.
        EXPECT_EQ(job->progress(), 0);
        EXPECT_FALSE(testutil::FileExists(Target()));
        const std::vector<std::string> expected =
            exitFlag ? std::vector<std::string>{"100:{K}:10"}
                     : std::vector<std::string>{"100:{K}:10", "4:{K}"};
        EXPECT_EQ(queue.seen, expected);
    }
}

TEST_F(TranscodeJobTest, StopNeverDeletesAFileThatWasThereBefore) {
    ::mkdir((dir / "out").c_str(), 0755);
    testutil::WriteFile(Target(), "someone else's");
    // ffmpeg would refuse to overwrite; the stop comes before it gives up.
    auto job = MakeJob("progress:1\nsleep:60000\nexit:1");
    ASSERT_TRUE(job->Start());
    ASSERT_TRUE(transcodetest::WaitFor([&] { return job->progress() == 10; }));
    job->RequestStop();
    ASSERT_TRUE(job->WaitFinished(2000));
    // The stop removes only output the job created; the earlier file keeps its content.
    EXPECT_EQ(testutil::ReadFile(Target()), "someone else's");
}

}  // namespace
