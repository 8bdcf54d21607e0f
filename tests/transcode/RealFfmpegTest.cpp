#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "QueueTestSupport.h"
#include "common/TestUtil.h"
#include "platform/AppFolders.h"
#include "platform/FfmpegLocator.h"
#include "support/AppSettings.h"
#include "transcode/ConversionQueue.h"
#include "transcode/TranscoderCommand.h"

namespace {

TEST(RealFfmpegTest, ConvertsAClipEndToEnd) {
    testutil::TempDir home;
    platform::SetDataHome(home.path());
    platform::SetFfmpegProgram("");
    support::Settings().VideoConvertRatio = 1;
    support::SetConvertPath(home / "converted/");
    const std::string clip = home / "clip.mkv";
    ASSERT_TRUE(testutil::MakeClip(clip, 4, 320, 240, true));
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
        const QString key =
            queue.AddTask("clip.mkv", QString::fromStdString(clip), QString::number(st.st_size),
                          "thumb.jpg", "4000", "320", "240");
        ASSERT_TRUE(transcodetest::WaitFor(
            [&] { return queue.Task(key)->state != transcode::TS_CONVERTING; }, 120000));
        ASSERT_EQ(queue.Task(key)->state, transcode::TS_DONE);
        transcodetest::Settle(20);
    }
    // The output folder ends in "/", and the path keeps the doubled separator.
    const std::string output = home / "converted/clip.mp4";
    const std::vector<std::string> expected = {"2:" + clip, "3:" + clip + ">" + output};
    EXPECT_EQ(panel.Events(), expected);
    ASSERT_FALSE(percents.empty());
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
    EXPECT_NEAR(std::atof(probe.c_str() + at + 9), 4.0, 0.5) << probe;

    EXPECT_NE(testutil::ReadFile(home / "ConvertList.xml").find("VideoPath=\"" + output + "\""),
              std::string::npos);
    support::SetConvertPath("");
    platform::SetDataHome("");
}

}  // namespace
