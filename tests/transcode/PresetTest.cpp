/*
 * Checks the helpers behind a conversion. SelectPreset chooses output size, video rate and name
 * from attribute texts; OutputFileName and TargetPathFor name the output; TranscodeArguments
 * builds the transcoder's argument list. EncoderListed reads an encoder listing, ParseProgressLine
 * and ProgressScanner take elapsed time from progress output, and PercentOf turns that time into a
 * percentage. Each table row runs under SCOPED_TRACE, so a failure names its inputs.
 */
#include <gtest/gtest.h>

#include "transcode/ConvertPreset.h"
#include "transcode/OutputNaming.h"
#include "transcode/TranscoderCommand.h"

namespace {

using transcode::SelectPreset;

// One row: the four attribute texts as stored in the list, the ratio setting, then the expected
// width, height, kbit/s and preset name.
struct PresetCase {
    const char* size;
    const char* duration;
    const char* width;
    const char* height;
    int ratioSetting;
    unsigned outWidth, outHeight, kbps;
    const char* name;
};

TEST(PresetTest, PresetTable) {
    // 100 MiB over 100000 ms is 838860800 bits in 100 s, 8192 kbit/s when a kilobit is 1024 bits.
    // 3D presets cap this at 4000, while 360° presets keep it.
    const char* mib100 = "104857600";
    // The trailing numbers are width/height. The name follows the source's proportions, not the
    // ratio setting: 1.333 and 1.77 give 3D, while 1.25, 1.32 and 1.78 give 360°. For 1920x800 the
    // 360° choice forces a 2:1 output of 1920x960.
    const PresetCase cases[] = {
        // 8192 kbit/s, capped for 3D only.
        {mib100, "100000", "1920", "1080", 1, 1920, 1080, 4000, "3D-1080P"},
        {mib100, "100000", "3840", "1920", 2, 2560, 1280, 8192, "360°-2K"},
        {mib100, "100000", "3840", "1920", 1, 1920, 960, 8192, "360°-1080P"},
        {mib100, "100000", "3840", "2160", 0, 2560, 1440, 4000, "3D-2K"},
        {mib100, "100000", "3840", "2160", 1, 1920, 1080, 4000, "3D-1080P"},
        // Narrower than 1920: the source size, whatever the setting.
        {mib100, "100000", "1280", "720", 2, 1280, 720, 4000, "3D-1080P"},
        {mib100, "100000", "720", "576", 2, 720, 576, 8192, "360°-1080P"},      // 1.25
        {mib100, "100000", "1024", "768", 2, 1024, 768, 4000, "3D-1080P"},      // 1.333
        {mib100, "100000", "1320", "1000", 2, 1320, 1000, 8192, "360°-1080P"},  // 1.32
        {mib100, "100000", "1770", "1000", 2, 1770, 1000, 4000, "3D-1080P"},    // 1.77
        {mib100, "100000", "1780", "1000", 2, 1780, 1000, 8192, "360°-1080P"},  // 1.78
        // The width bounds: 1920 and 2560 belong to the upper rows.
        {mib100, "100000", "1919", "1080", 2, 1919, 1080, 4000, "3D-1080P"},
        {mib100, "100000", "2559", "1440", 2, 1920, 1080, 4000, "3D-1080P"},
        {mib100, "100000", "2560", "1440", 2, 2560, 1440, 4000, "3D-2K"},
        {mib100, "100000", "1920", "800", 2, 1920, 960, 8192, "360°-1080P"},  // stretched
        // Rate below the cap: 1 MiB over 8 s is 1024 kbit/s.
        {"1048576", "8000", "1920", "1080", 1, 1920, 1080, 1024, "3D-1080P"},
        // No duration, no usable facts: a zero the job refuses.
        {mib100, "0", "1920", "1080", 1, 1920, 1080, 0, "3D-1080P"},
        {"0", "0", "0", "0", 1, 0, 0, 0, "360°-1080P"},
        {"abc", "x", "", "?", 2, 0, 0, 0, "360°-1080P"},
        // Leading digits only.
        {"104857600 bytes", "100000ms", "1920px", "1080", 1, 1920, 1080, 4000, "3D-1080P"},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height + " R" + std::to_string(c.ratioSetting) +
                     " " + c.size + "/" + c.duration);
        const transcode::Preset p =
            SelectPreset(c.size, c.duration, c.width, c.height, c.ratioSetting);
        EXPECT_EQ(p.format.width, c.outWidth);
        EXPECT_EQ(p.format.height, c.outHeight);
        EXPECT_EQ(p.format.videoKbps, c.kbps);
        EXPECT_EQ(p.name, QString(c.name));
    }
}

// Only an extension of exactly "mp4" or "MP4" is kept; "Mp4" and other extensions become .mp4.
// Only the text after the last dot counts, so a.b.avi keeps "a.b". A name with no dot gains .mp4.
TEST(PresetTest, OutputNameAndTargetPath) {
    const std::pair<const char*, const char*> names[] = {
        {"clip.MKV", "clip.mp4"}, {"clip.MP4", "clip.MP4"}, {"clip.mp4", "clip.mp4"},
        {"a.b.avi", "a.b.mp4"},   {"clip.Mp4", "clip.mp4"}, {"noext", "noext.mp4"},
    };
    for (const auto& [in, out] : names)
        EXPECT_EQ(transcode::OutputFileName(in), QString(out)) << in;
    // The folder's own trailing separator stays, as the path is recorded.
    EXPECT_EQ(transcode::TargetPathFor("/v/converted/", "x.mkv"), "/v/converted/x.mp4");
    EXPECT_EQ(transcode::TargetPathFor("/v/out", "x.mkv"), "/v/out/x.mp4");
}

// The order is input, then audio (encoder, 44100 Hz, 128K, two channels), then libx264 at
// 24000/1001 fps with size and rate, then -strict unofficial, with the output last. Paths are
// passed through untouched, spaces and double slash included.
TEST(PresetTest, CommandLineArguments) {
    const transcode::TargetFormat format{1920, 1080, 4000};
    const std::vector<std::string> expected = {
        "-i",   "/src/a b.mkv", "-acodec", "aac",     "-ar",     "44100",      "-b:a",
        "128K", "-ac",          "2",       "-vcodec", "libx264", "-r",         "24000/1001",
        "-s",   "1920x1080",    "-b:v",    "4000K",   "-strict", "unofficial", "/out//a b.mp4"};
    EXPECT_EQ(transcode::TranscodeArguments("/src/a b.mkv", format, "/out//a b.mp4", "aac"),
              expected);
}

// The name has to appear as a whole word. "libfdk_aac" inside "libfdk_aac_x" does not count, and
// an empty listing lists nothing.
TEST(PresetTest, EncoderListing) {
    const std::string listing =
        " A..... aac                  AAC (Advanced Audio Coding)\n"
        " A..... libfdk_aac           Fraunhofer FDK AAC (codec aac)\n";
    EXPECT_TRUE(transcode::EncoderListed(listing, "libfdk_aac"));
    EXPECT_TRUE(transcode::EncoderListed(listing, "aac"));
    EXPECT_FALSE(
        transcode::EncoderListed(" A..... aac   AAC (codec libfdk_aac_x)\n", "libfdk_aac"));
    EXPECT_FALSE(transcode::EncoderListed("", "libfdk_aac"));
}

// The time must read as H:MM:SS with minutes under 60 and no sign, and fractions are dropped, so
// 01:02:03.00 gives 3723 and 00:01:23.45 gives 83. N/A or a malformed value still counts as a
// report, with no time.
TEST(PresetTest, ProgressFromALine) {
    const std::string pad(80, 'x');
    struct Case {
        std::string chunk;
        bool seen;
        int elapsed;  // -1: seen but no time
    };
    const Case cases[] = {
        {"frame=  10 fps=0.0 q=28.0 size=  0kB time=00:01:23.45 bitrate=N/A\r", true, 83},
        {"time=01:02:03.00", true, 3723},
        {"time=N/A bitrate=N/A speed=N/A\r", true, -1},
        {"time=-577014:32:22.77", true, -1},
        {"time=00:99:00.00", true, -1},
        {"Input #0, lavfi\n  Duration: N/A\n", false, 0},
        // "time=" has to start within the first 100 characters...
        {pad + "time=00:00:05.00", true, 5},
        {pad + std::string(20, 'y') + "time=00:00:05.00", false, 0},
        // ... characters, not bytes: 80 three-byte characters are 80 characters.
        {[] {
             std::string s;
             for (int i = 0; i < 80; ++i) s += "中";
             return s;
         }() +
             "time=00:00:07.00",
         true, 7},
        // The field is cut at 100 characters.
        {std::string(95, 'x') + "time=00:00:07.00", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const transcode::ChunkProgress p = transcode::ParseProgressLine(c.chunk);
        EXPECT_EQ(p.seen, c.seen);
        if (!c.seen) continue;
        if (c.elapsed < 0) {
            EXPECT_FALSE(p.elapsedSeconds.has_value());
        } else {
            ASSERT_TRUE(p.elapsedSeconds.has_value());
            EXPECT_EQ(*p.elapsedSeconds, static_cast<unsigned>(c.elapsed));
        }
    }
}

// The scanner keeps a partial line between feeds and treats both "\r" and "\n" as line ends. A
// line whose first 100 characters hold no "time=" stays unseen even when its later pieces bring
// one. The next line is read afresh.
TEST(PresetTest, ProgressScannerLooksAtEachLineOfAChunk) {
    const std::string report = "frame=    3 fps=0.0 q=0.0 size=       0kB time=00:00:0";
    struct Step {
        std::string chunk;
        bool seen;
        int elapsed;  // -1: no time
    };
    const std::vector<std::vector<Step>> cases = {
        // The stream summary and the first report in one read.
        {{"Output #0, mp4, to '/out/clip.mp4':\n  Metadata:\n    encoder         : Lavf59.27.100"
          "\n  Stream #0:0: Video: h264, yuv420p, 320x240, q=2-31, 500 kb/s\n" +
              report + "1.00 bitrate=N/A\r",
          true, 1}},
        // Two reports in one read: the latest counts.
        {{report + "1.00 bitrate=N/A\r" + report + "3.00 bitrate=N/A\r", true, 3}},
        // A report cut by the end of a read.
        {{"frame= 1 size= 0kB tim", false, 0}, {"e=00:00:02.00 bitrate=N/A\r", true, 2}},
        // A line far longer than 100 characters, in pieces: "time=" comes too late.
        {{std::string(300, 'x'), false, 0},
         {std::string(300, 'y'), false, 0},
         {"time=00:00:05.00\n", false, 0},
         {report + "6.00\r", true, 6}},
    };
    for (const auto& steps : cases) {
        transcode::ProgressScanner scanner;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.chunk);
            const transcode::ChunkProgress p = scanner.Feed(step.chunk);
            EXPECT_EQ(p.seen, step.seen);
            if (step.seen) {
                EXPECT_EQ(p.elapsedSeconds.value_or(99999), static_cast<unsigned>(step.elapsed));
            }
        }
    }
    // An unterminated last line counts when the output ends.
    transcode::ProgressScanner scanner;
    EXPECT_FALSE(scanner.Feed(report + "4.00").seen);
    // Finish reads the leftover unterminated line, so a report with no final "\r" is not lost.
    const transcode::ChunkProgress last = scanner.Finish();
    EXPECT_TRUE(last.seen);
    EXPECT_EQ(last.elapsedSeconds.value_or(0), 4u);
}

// The duration is cut to whole seconds before a truncating division. 83*100/166 is 50 and
// 3723*100/7200 is 51. Results above 100 become 100, and a duration of zero or less gives 0.
TEST(PresetTest, Percentages) {
    EXPECT_EQ(transcode::PercentOf(83, 166900), 50);
    EXPECT_EQ(transcode::PercentOf(3723, 7200000), 51);
    EXPECT_EQ(transcode::PercentOf(200, 100000), 100);  // the duration text was too short
    EXPECT_EQ(transcode::PercentOf(0, 999), 0);         // under a second: no whole second
    EXPECT_EQ(transcode::PercentOf(5, 0), 0);
    EXPECT_EQ(transcode::PercentOf(5, -1000), 0);
}

}  // namespace
