// Thumbnails with the real ffmpeg on clips made here: the key frame when one
// follows the seek point, the exact frame otherwise, the middle of short
// clips, clean failure, and cancelling.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "library/JpegSize.h"
#include "library/ThumbnailCommand.h"
#include "library/ThumbnailMaker.h"
#include "platform/ChildProcess.h"
#include "platform/FfmpegLocator.h"
#include "platform/FileSystem.h"

using library::ThumbnailMaker;

namespace {

// Runs ffmpeg with `args` to its end; true when it exited 0.
bool RunFfmpeg(const std::vector<std::string>& args) {
    platform::ChildProcess child;
    if (!child.Start(platform::FfmpegProgram(), args)) return false;
    std::string chunk;
    while (child.Read(chunk) != platform::ChildProcess::ReadResult::End) {
    }
    const platform::ChildOutcome outcome = child.Wait();
    return outcome.kind == platform::ChildOutcome::Kind::Exited && outcome.exitCode == 0;
}

// A 160x120 H.264 clip at 10 frames/s with a key frame every `gop` frames
// (the encoder adds none of its own at this preset).
bool MakeClip(const std::string& path, int seconds, int gop) {
    return RunFfmpeg({"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=duration=" + std::to_string(seconds) + ":size=160x120:rate=10",
                      "-c:v", "libx264", "-preset", "ultrafast", "-g", std::to_string(gop),
                      "-pix_fmt", "yuv420p", path});
}

// Points every ffmpeg run at another program while it lives.
class FfmpegProgramOverride {
public:
    explicit FfmpegProgramOverride(const std::string& program) {
        platform::SetFfmpegProgram(program);
    }
    ~FfmpegProgramOverride() { platform::SetFfmpegProgram(""); }
    FfmpegProgramOverride(const FfmpegProgramOverride&) = delete;
    FfmpegProgramOverride& operator=(const FfmpegProgramOverride&) = delete;
};

// Makes thumbnails one at a time and keeps what `done` reported.
class ThumbnailTest : public ::testing::Test {
protected:
    ThumbnailMaker::Outcome Make(const std::string& input, const std::string& output,
                                 std::int64_t durationMs) {
        EXPECT_TRUE(maker.Request(1, input, output, durationMs, Recorder()));
        maker.Wait();
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(outcomes.size(), 1u);
        ThumbnailMaker::Outcome last =
            outcomes.empty() ? ThumbnailMaker::Outcome{} : outcomes.back();
        outcomes.clear();
        return last;
    }
    ThumbnailMaker::Done Recorder() {
        return [this](const ThumbnailMaker::Outcome& outcome) {
            std::lock_guard<std::mutex> lock(mutex);
            outcomes.push_back(outcome);
        };
    }

    testutil::TempDir dir;
    std::mutex mutex;
    std::vector<ThumbnailMaker::Outcome> outcomes;  // guarded by mutex
    ThumbnailMaker maker{1};
};

TEST(ThumbnailSeekTest, FifteenSecondsInOrTheMiddleOfAShortClip) {
    struct Case {
        std::int64_t durationMs, seekMs;
        const char* text;
    } cases[] = {
        {0, 15000, "00:00:15"},         // unknown: as before
        {4000, 2000, "00:00:02"},       //
        {15000, 7500, "00:00:07.500"},  // no frame at 15 s in a 15 s clip
        {15999, 7999, "00:00:07.999"},  //
        {16000, 15000, "00:00:15"},     //
        {7200000, 15000, "00:00:15"},   //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library::ThumbnailSeekMs(c.durationMs), c.seekMs) << c.durationMs;
        EXPECT_EQ(library::SeekText(c.seekMs), c.text) << c.durationMs;
    }
    EXPECT_EQ(library::SeekText(3723004), "01:02:03.004");
}

TEST_F(ThumbnailTest, EveryClipGetsADecodablePictureNearTheSeekPoint) {
    struct Case {
        const char* name;
        int seconds, gop;
        std::int64_t durationMs;  // as the probe would give it
        bool keyFrame;            // made by the key-frame command
        std::int64_t frameMs;     // where the picture comes from
    } cases[] = {
        // Key frames every 2 s: the one at 16 s, the first after 15 s.
        {"frequent.mp4", 20, 20, 20000, true, 16000},
        // One key frame, at 0: only the exact command has a picture.
        {"one-key.mp4", 20, 1000, 20000, false, 15000},
        // A 4 s clip: the exact frame in its middle.
        {"short.mp4", 4, 1000, 4000, false, 2000},
        // 15 s: nothing at 15 s, so the middle; key frame at 8 s.
        {"fifteen.mp4", 15, 20, 15000, true, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clip = dir / c.name;
        ASSERT_TRUE(MakeClip(clip, c.seconds, c.gop));
        const std::string picture = dir / (std::string(c.name) + ".jpg");

        const ThumbnailMaker::Outcome outcome = Make(clip, picture, c.durationMs);
        EXPECT_TRUE(outcome.ok) << outcome.why;
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_EQ(outcome.keyFrame, c.keyFrame);
        EXPECT_EQ(outcome.attempts, c.keyFrame ? 1 : 2);
        const library::PictureSize size = library::JpegFileSize(picture);
        EXPECT_EQ(size.width, 128);
        EXPECT_EQ(size.height, 72);
        EXPECT_TRUE(RunFfmpeg({"-loglevel", "error", "-i", picture, "-f", "null", "-"}));

        // The same bytes as the exact frame where the picture should be.
        const std::string reference = dir / (std::string(c.name) + ".ref.jpg");
        ASSERT_TRUE(RunFfmpeg(library::ExactThumbnailArguments(clip, reference, c.frameMs)));
        EXPECT_TRUE(testutil::ReadFile(picture) == testutil::ReadFile(reference))
            << "not the frame at " << c.frameMs << " ms";
    }
}

TEST_F(ThumbnailTest, NoPictureWithoutAFrameAtTheSeekPoint) {
    // A short clip of unknown duration (15 s in is past its end), and a file
    // that is no video: every command runs, and a stale picture goes.
    ASSERT_TRUE(MakeClip(dir / "short.mp4", 4, 1000));
    testutil::WriteFile(dir / "text.mp4", "not a video at all\n");
    for (const std::string& input : {dir / "short.mp4", dir / "text.mp4"}) {
        SCOPED_TRACE(input);
        const std::string picture = dir / "out.jpg";
        testutil::WriteFile(picture, "stale");
        const ThumbnailMaker::Outcome outcome = Make(input, picture, 0);
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_EQ(outcome.attempts, 1 + ThumbnailMaker::kAttempts);
        EXPECT_NE(outcome.why.find("without a usable picture"), std::string::npos) << outcome.why;
        EXPECT_FALSE(testutil::FileExists(picture));
    }
}

TEST_F(ThumbnailTest, CancelDuringTheKeyFrameRunStartsNoExactRun) {
    // An ffmpeg that notes each run and then hangs.
    const std::string fake = dir / "ffmpeg";
    testutil::WriteFile(fake, "#!/bin/sh\necho run >> \"$0.log\"\nexec sleep 30\n");
    ASSERT_EQ(testutil::RunCommand("chmod +x '" + fake + "'"), 0);
    const FfmpegProgramOverride useFake(fake);

    const std::string picture = dir / "out.jpg";
    ASSERT_TRUE(maker.Request(7, dir / "clip.mp4", picture, 20000, Recorder()));
    for (int i = 0; i < 500 && !testutil::FileExists(fake + ".log"); ++i) ::usleep(10000);
    ASSERT_TRUE(testutil::FileExists(fake + ".log"));
    EXPECT_FALSE(maker.Request(7, dir / "clip.mp4", picture, 20000, Recorder()));
    maker.Cancel(7);
    maker.Wait();

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].cancelled);
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].attempts, 1);
    EXPECT_EQ(testutil::ReadFile(fake + ".log"), "run\n");
    EXPECT_FALSE(testutil::FileExists(picture));
    EXPECT_EQ(maker.Pending(), 0);
}

TEST_F(ThumbnailTest, APictureOnlyEverAppearsWhole) {
    // An ffmpeg that writes the start of a JPEG to its output and hangs, as
    // one does when the program is killed half-way.
    const std::string fake = dir / "ffmpeg";
    testutil::WriteFile(fake,
                        "#!/bin/sh\nfor a; do out=$a; done\nprintf '\\377\\330half' > \"$out\"\n"
                        "echo run >> \"$0.log\"\nexec sleep 30\n");
    ASSERT_EQ(testutil::RunCommand("chmod +x '" + fake + "'"), 0);
    const FfmpegProgramOverride useFake(fake);
    ::mkdir((dir / "image").c_str(), 0755);
    const std::string picture = dir / "image/out.jpg";
    testutil::WriteFile(picture, "the earlier picture");

    ASSERT_TRUE(maker.Request(3, dir / "clip.mp4", picture, 20000, Recorder()));
    for (int i = 0; i < 500 && !testutil::FileExists(fake + ".log"); ++i) ::usleep(10000);
    ASSERT_TRUE(testutil::FileExists(fake + ".log"));
    // The half picture is a hidden temporary that start-up clears away.
    EXPECT_EQ(testutil::ReadFile(picture), "the earlier picture");
    EXPECT_EQ(platform::RemoveStaleTemporaries(dir / "image"), 1);

    maker.Cancel(3);
    maker.Wait();
    EXPECT_EQ(
        testutil::RunCommand("test -z \"$(ls -A '" + dir / "image" + "' | grep -v '^out.jpg$')\""),
        0);
}

}  // namespace
