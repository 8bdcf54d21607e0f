#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "common/VrBoxes.h"
#include "support/VrLayoutProbe.h"

namespace {

using Sphere = testutil::VrBoxes::Sphere;

// One sample file: how it is made and the layout it must be read as.
struct Sample {
    std::string name;
    int width;
    int height;
    testutil::VrBoxes boxes;  // MP4 boxes added after encoding
    std::string mkvStereo;    // Matroska StereoMode written by ffmpeg
    std::string remuxFrom;    // made by copying the streams of this sample
    std::string expected;     // VrLayout::Describe
};

// The pictures are 16:9 or square where the metadata says otherwise, so a
// layout read from the shape alone would be wrong.
const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = {
        // By metadata. ffmpeg has no projection word for "flat" or for
        // fisheye lenses: a mono flat file says only that it is mono.
        {"a.mp4", 256, 144, {0, Sphere::None}, "", "", "flat mono (aspect)"},
        {"b.mkv", 256, 144, {}, "mono", "", "flat mono (aspect)"},
        {"c.mp4", 256, 144, {2, Sphere::Half}, "", "", "180 sbs (metadata)"},
        {"d.mkv", 0, 0, {}, "", "c.mp4", "180 sbs (metadata)"},
        {"e.mp4", 256, 144, {1, Sphere::Full}, "", "", "360 tb (metadata)"},
        {"f.mkv", 0, 0, {}, "", "e.mp4", "360 tb (metadata)"},
        {"g.mkv", 256, 128, {}, "right_left", "", "180 sbs right eye first (aspect)"},
        {"h.mkv", 128, 128, {}, "bottom_top", "", "360 tb right eye first (aspect)"},
        // The container outranks the name.
        {"movie_360_TB.mp4", 256, 144, {2, Sphere::Half}, "", "", "180 sbs (metadata)"},
        // By name, without metadata.
        {"clip_MONO.mp4", 256, 144, {}, "", "", "flat mono (aspect)"},
        {"trip_180_LR.mp4", 256, 144, {}, "", "", "180 sbs (name)"},
        {"dive 360 TB.mkv", 256, 144, {}, "", "", "360 tb (name)"},
        {"lens-FISHEYE190-SBS.mp4", 256, 144, {}, "", "", "fisheye 190 sbs (name)"},
        {"Lrcat.mp4", 256, 128, {}, "", "", "360 mono (aspect)"},
        // Neither: the presets' reading of the shape.
        {"plain.mp4", 256, 144, {}, "", "", "flat sbs (aspect)"},
    };
    return samples;
}

class VrLayoutProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testutil::TempDir>();
        for (const Sample& s : Samples()) {
            std::ostringstream cmd;
            cmd << "ffmpeg -nostdin -hide_banner -loglevel error -y ";
            if (s.remuxFrom.empty()) {
                cmd << "-f lavfi -i testsrc=duration=1:size=" << s.width << "x" << s.height
                    << ":rate=10 -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
                if (!s.mkvStereo.empty()) cmd << " -metadata:s:v stereo_mode=" << s.mkvStereo;
            } else {
                cmd << "-i '" << *dir_ / s.remuxFrom << "' -c copy";
            }
            cmd << " '" << *dir_ / s.name << "'";
            std::string output;
            if (testutil::RunCommand(cmd.str(), &output) != 0) {
                problem_ = s.name + ": " + output;
                return;
            }
            if ((s.boxes.stereoMode >= 0 || s.boxes.sphere != Sphere::None) &&
                !testutil::AddVrBoxes(*dir_ / s.name, s.boxes)) {
                problem_ = s.name + ": the boxes could not be added";
                return;
            }
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override { ASSERT_TRUE(problem_.empty()) << problem_; }

    static std::unique_ptr<testutil::TempDir> dir_;
    static std::string problem_;
};

std::unique_ptr<testutil::TempDir> VrLayoutProbeTest::dir_;
std::string VrLayoutProbeTest::problem_;

TEST_F(VrLayoutProbeTest, ReadsMetadataThenNameThenShape) {
    for (const Sample& s : Samples()) {
        // The entry's probe gives the frame size; the remuxed ones share it.
        const bool sized = s.width > 0;
        const support::VrLayout layout =
            support::ProbeVrLayout(*dir_ / s.name, sized ? s.width : 256, sized ? s.height : 144);
        EXPECT_EQ(layout.Describe(), s.expected) << s.name;
    }
}

// Without ffprobe the metadata is silent and the rest still decides.
TEST_F(VrLayoutProbeTest, MissingFfprobeLeavesNameAndShape) {
    ::setenv("ZORVIK_FFPROBE", "/nonexistent/ffprobe", 1);
    EXPECT_TRUE(support::ProbeVrMetadata(*dir_ / "c.mp4").empty());
    EXPECT_EQ(support::ProbeVrLayout(*dir_ / "c.mp4", 256, 144).Describe(), "flat sbs (aspect)");
    ::unsetenv("ZORVIK_FFPROBE");
    EXPECT_FALSE(support::ProbeVrMetadata(*dir_ / "c.mp4").empty());
}

}  // namespace
