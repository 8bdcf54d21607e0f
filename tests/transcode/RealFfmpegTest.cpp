/*
 * Runs the real ffmpeg and ffprobe end to end, with no fake transcoder. The first test makes a
 * 4-second clip in a temporary data home and passes it through a ConversionQueue. It then checks
 * the queue's recorded events and the progress signal, the codecs and duration ffprobe reads from
 * the MP4, and the saved conversion list. The second test transcodes two 2:1 clips that carry VR
 * metadata, calling TranscodeArguments directly, and checks that ProbeVrLayout reads the same
 * layout from the source and from the output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "QueueTestSupport.h"
#include "common/TestUtil.h"
#include "common/VrBoxes.h"
#include "platform/AppFolders.h"
#include "platform/ChildProcess.h"
#include "platform/FfmpegLocator.h"
#include "support/AppSettings.h"
#include "support/VrLayoutProbe.h"
#include "transcode/ConversionQueue.h"
#include "transcode/TranscoderCommand.h"

namespace {

TEST(RealFfmpegTest, ConvertsAClipEndToEnd) {
    testutil::TempDir home;
    // The data home is a global setting, so ConvertList.xml lands in the temporary folder; it is
    // set back at the end of the test.
    platform::SetDataHome(home.path());
    platform::SetFfmpegProgram("");
    support::Settings().VideoConvertRatio = 1;
    support::SetConvertPath(home / "converted/");
    const std::string clip = home / "clip.mkv";
    ASSERT_TRUE(testutil::MakeClip(clip, 4, 320, 240, true));
    // The file size goes to AddTask as decimal text.
    struct stat st {};
    ASSERT_EQ(::stat(clip.c_str(), &st), 0);

    transcodetest::Recorder panel;
    std::vector<int> percents;
    {
        transcode::ConversionQueue queue;
        panel.Attach(queue);
        queue.SetKeepAwakeHook([](bool) {});
        QObject::connect(&queue, &transcode::ConversionQueue::progressChanged,
                         [&](const QString&, int percent) { percents.push_back(percent); });
        // The arguments are name, path, size, thumbnail, duration in milliseconds ("4000" for the
        // 4-second clip), width and height.
        const QString key =
            queue.AddTask("clip.mkv", QString::fromStdString(clip), QString::number(st.st_size),
                          "thumb.jpg", "4000", "320", "240");
        // Waits up to 120000 ms for the task to leave TS_CONVERTING; only TS_DONE counts as
        // success.
        ASSERT_TRUE(transcodetest::WaitFor(
            [&] { return queue.Task(key)->state != transcode::TS_CONVERTING; }, 120000));
        ASSERT_EQ(queue.Task(key)->state, transcode::TS_DONE);
        // Settle lets queued signals reach the recorder before the queue is destroyed at the end
        // of the block, so Events() is complete.
        transcodetest::Settle(20);
    }
    // The output folder ends in "/", and the path keeps the doubled separator.
    const std::string output = home / "converted/clip.mp4";
    // Exactly two events in order: one naming the source, then one joining source and output with
    // ">".
    const std::vector<std::string> expected = {"2:" + clip, "3:" + clip + ">" + output};
    EXPECT_EQ(panel.Events(), expected);
    ASSERT_FALSE(percents.empty());
    // Progress may repeat but never go back, and it must reach 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);

    std::string probe;
    ASSERT_EQ(
        testutil::RunCommand("ffprobe -v error -show_entries format=duration:stream=codec_name"
                             " -of default=nw=1 '" +
                                 output + "'",
                             &probe),
        0)
        << probe;
    EXPECT_NE(probe.find("codec_name=h264"), std::string::npos) << probe;
    EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
    const auto at = probe.find("duration=");
    ASSERT_NE(at, std::string::npos) << probe;
    // Adding 9 skips the nine characters of "duration="; the 4-second clip must come out between
    // 3.5 and 4.5 seconds.
    EXPECT_NEAR(std::atof(probe.c_str() + at + 9), 4.0, 0.5) << probe;

    EXPECT_NE(testutil::ReadFile(home / "ConvertList.xml").find("VideoPath=\"" + output + "\""),
              std::string::npos);
    support::SetConvertPath("");
    platform::SetDataHome("");
}

// The converted MP4 carries the source's stereo and spherical description,
// from an MP4's st3d/sv3d boxes and from Matroska's StereoMode and Projection
// alike, so a headset shows it as the source was meant to be shown.
TEST(RealFfmpegTest, ConversionKeepsTheVrLayout) {
    platform::SetFfmpegProgram("");
    testutil::TempDir dir;
    const std::string dome = dir / "dome.mp4";
    ASSERT_TRUE(testutil::MakeClip(dome, 1, 320, 160, true));
    ASSERT_TRUE(testutil::AddVrBoxes(dome, {2, testutil::VrBoxes::Sphere::Half}));
    const std::string sphere = dir / "sphere.mkv";
    const std::string sphereMp4 = dir / "sphere-source.mp4";
    ASSERT_TRUE(testutil::MakeClip(sphereMp4, 1, 320, 160, false));
    ASSERT_TRUE(testutil::AddVrBoxes(sphereMp4, {-1, testutil::VrBoxes::Sphere::Full}));
    // A stream-copy remux into Matroska with stereo_mode=top_bottom gives the MKV route its
    // StereoMode tag.
    ASSERT_EQ(
        testutil::RunCommand("ffmpeg -nostdin -loglevel error -i '" + sphereMp4 +
                             "' -c copy -metadata:s:v stereo_mode=top_bottom '" + sphere + "'"),
        0);

    struct Case {
        std::string source;
        std::string expected;
    };
    for (const Case& c : {Case{dome, "180 sbs (metadata)"}, Case{sphere, "360 tb (metadata)"}}) {
        // The file names say nothing and the 2:1 picture would read as 360 mono.
        ASSERT_EQ(support::ProbeVrLayout(c.source, 320, 160).Describe(), c.expected);
        // Both cases reuse one target, so any earlier output is removed first.
        const std::string target = dir / "out.mp4";
        ::unlink(target.c_str());
        platform::ChildProcess ffmpeg;
        ASSERT_TRUE(
            ffmpeg.Start(platform::FfmpegProgram(),
                         transcode::TranscodeArguments(c.source, {320, 160, 500}, target, "aac")));
        std::string output;
        std::string chunk;
        platform::ChildProcess::ReadResult read;
        // Reads chunks of at most 4095 bytes, each waiting up to 60000 ms, and stops at the first
        // result that is not Data.
        while ((read = ffmpeg.Read(chunk, 4095, 60000)) == platform::ChildProcess::ReadResult::Data)
            output += chunk;
        // After a timeout the child is killed so that Wait returns; the exit check then fails with
        // the collected output.
        if (read == platform::ChildProcess::ReadResult::Timeout) ffmpeg.Kill();
        ASSERT_EQ(ffmpeg.Wait().Describe(), "exited 0") << output;
        EXPECT_EQ(support::ProbeVrLayout(target, 320, 160).Describe(), c.expected) << c.source;
    }
}

}  // namespace
