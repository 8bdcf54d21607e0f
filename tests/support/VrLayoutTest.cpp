#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/VrLayout.h"
#include "support/VrLayoutDecision.h"
#include "support/VrNameTags.h"
#include "support/VrSideData.h"

namespace {

using support::DecideVrLayout;
using support::VrHints;
using support::VrHintsFromName;
using support::VrLayout;
using support::VrProjection;
using support::VrSource;
using support::VrStereo;

struct NameCase {
    const char* name;
    int width;
    int height;
    const char* expected;  // VrLayout::Describe
};

// Names alone, on pictures of the given shape. What the name leaves open is
// read from the shape; a tag must be a whole word.
TEST(VrLayoutTest, FileNameTagsThenPictureShape) {
    const std::vector<NameCase> cases = {
        {"Trip_180_LR.mp4", 3840, 1920, "180 sbs (name)"},
        {"trip-180-rl.mp4", 3840, 1920, "180 sbs right eye first (name)"},
        {"Concert 360 TB.mkv", 2048, 2048, "360 tb (name)"},
        {"Concert.360.BT.mkv", 2048, 2048, "360 tb right eye first (name)"},
        {"dive_360_MONO.mp4", 4096, 2048, "360 mono (name)"},
        {"lens_FISHEYE_SBS.mp4", 2880, 1440, "fisheye 180 sbs (name)"},
        {"lens-FishEye190-LR.mp4", 2880, 1440, "fisheye 190 sbs (name)"},
        {"lens_mkx200_3dh.mp4", 2880, 1440, "fisheye 200 sbs (name)"},
        {"lens VRCA220 OU.mp4", 1440, 2880, "fisheye 220 tb (name)"},
        // A later tag of the same kind wins: titles come first.
        {"Top 360 moments_180_LR.mp4", 3840, 1920, "180 sbs (name)"},
        // Tags inside words are no tags.
        {"Lrcat.mp4", 3840, 1920, "360 mono (aspect)"},
        {"TBone_180.mp4", 1920, 1920, "180 mono (aspect)"},
        {"sbsx_3dhd_x360.mp4", 1920, 1080, "flat sbs (aspect)"},
        // Packing only: the eye picture's shape picks the projection.
        {"x_LR.mp4", 3840, 1920, "180 sbs (aspect)"},
        {"x_SBS.mp4", 1920, 1080, "flat sbs (aspect)"},  // half-width 3D movie
        {"x_SBS.mp4", 3840, 1080, "flat sbs (aspect)"},  // full-width 3D movie
        {"x_TB.mp4", 4096, 4096, "360 tb (aspect)"},
        {"x_3DV.mp4", 1920, 2160, "flat tb (aspect)"},
        {"x_MONO.mp4", 1920, 1080, "flat mono (aspect)"},
        // Projection only: the packing whose eye picture fits it.
        {"x_180.mp4", 3840, 1920, "180 sbs (aspect)"},
        {"x_180.mp4", 1920, 1920, "180 mono (aspect)"},
        {"x_180.mp4", 1920, 3840, "180 tb (aspect)"},
        {"x_360.mp4", 4096, 2048, "360 mono (aspect)"},
        {"x_360.mp4", 4096, 4096, "360 tb (aspect)"},
        {"x_FISHEYE190.mp4", 2880, 1440, "fisheye 190 sbs (aspect)"},
        // Nothing in the name: the conversion presets' reading of the frame.
        {"holiday.mp4", 1920, 1080, "flat sbs (aspect)"},
        {"holiday.mp4", 1024, 768, "flat sbs (aspect)"},
        {"holiday.mp4", 720, 576, "360 mono (aspect)"},
        {"holiday.mp4", 3840, 1920, "360 mono (aspect)"},
        {"holiday.mp4", 0, 0, "360 mono (aspect)"},
    };
    for (const NameCase& c : cases) {
        const VrLayout layout = DecideVrLayout({}, VrHintsFromName(c.name), c.width, c.height);
        EXPECT_EQ(layout.Describe(), c.expected) << c.name << " " << c.width << "x" << c.height;
    }
}

// The presets and the layout read frames alike: the bounds are exclusive.
TEST(VrLayoutTest, ThreeDAspectBounds) {
    EXPECT_FALSE(support::HasThreeDAspect(1.32));
    EXPECT_TRUE(support::HasThreeDAspect(1.33));
    EXPECT_TRUE(support::HasThreeDAspect(1.77));
    EXPECT_FALSE(support::HasThreeDAspect(1.78));
}

// Each field is taken from the most trustworthy step that says something.
TEST(VrLayoutTest, MetadataBeforeNameFieldByField) {
    VrHints metadata;
    metadata.projection = VrProjection::Half;
    metadata.fieldOfView = 180;
    metadata.stereo = VrStereo::SideBySide;
    const VrHints name = VrHintsFromName("movie_360_TB.mp4");
    EXPECT_EQ(DecideVrLayout(metadata, name, 1920, 1080).Describe(), "180 sbs (metadata)");

    // A container that tells the packing only: the name gives the projection.
    VrHints stereoOnly;
    stereoOnly.stereo = VrStereo::TopBottom;
    stereoOnly.rightEyeFirst = true;
    EXPECT_EQ(DecideVrLayout(stereoOnly, name, 1920, 1080).Describe(),
              "360 tb right eye first (name)");
    EXPECT_EQ(DecideVrLayout(stereoOnly, {}, 4096, 4096).Describe(),
              "360 tb right eye first (aspect)");
}

TEST(VrLayoutTest, FeedWords) {
    struct Case {
        VrProjection projection;
        VrStereo stereo;
        const char* screenType;
        const char* stereoMode;
        bool is3d;
    };
    const std::vector<Case> cases = {
        {VrProjection::Flat, VrStereo::Mono, "flat", "off", false},
        {VrProjection::Half, VrStereo::SideBySide, "dome", "sbs", true},
        {VrProjection::Full, VrStereo::TopBottom, "sphere", "tb", true},
        {VrProjection::Fisheye, VrStereo::Mono, "fisheye", "off", false},
    };
    for (const Case& c : cases) {
        VrLayout layout;
        layout.projection = c.projection;
        layout.stereo = c.stereo;
        EXPECT_STREQ(layout.screenType(), c.screenType) << layout.Describe();
        EXPECT_STREQ(layout.stereoMode(), c.stereoMode) << layout.Describe();
        EXPECT_EQ(layout.is3d(), c.is3d) << layout.Describe();
    }
}

std::string Hinted(const VrHints& h) {
    std::string text;
    if (h.projection)
        text += "projection " + std::to_string(static_cast<int>(*h.projection)) + "/" +
                std::to_string(h.fieldOfView) + " ";
    if (h.stereo)
        text += "stereo " + std::to_string(static_cast<int>(*h.stereo)) +
                (h.rightEyeFirst ? " rl" : "");
    return text;
}

// ffprobe's output is not ours: values of an unexpected kind, a cut-off
// answer or no answer must give no hint, never throw.
TEST(VrLayoutTest, ProbeJsonOfAnyShape) {
    const std::vector<std::string> nothing = {
        "",
        "{",
        "[1, 2]",
        R"({"streams": {}})",
        R"({"streams": [3]})",
        R"({"streams": [{"side_data_list": {"side_data_type": "Stereo 3D"}, "tags": "x"}]})",
        R"({"streams": [{"side_data_list": [1, [2], {"side_data_type": 5}]}]})",
        R"({"streams": [{"side_data_list": [{"side_data_type": "Stereo 3D", "type": 2}]}]})",
        R"({"streams": [{"side_data_list": [{"side_data_type": "Stereo 3D",
            "type": "frame alternate"}, {"side_data_type": "Spherical Mapping",
            "projection": "cubemap"}]}]})",
        R"({"streams": [{"tags": {"stereo_mode": ["left_right"]}}]})",
        R"({"streams": [{"side_data_list": [{"side_data_type": "Stereo 3D", "type": "side by)",
    };
    for (const std::string& json : nothing)
        EXPECT_TRUE(support::VrHintsFromProbeJson(json).empty()) << json;

    // Odd kinds inside a good description spoil only themselves.
    const VrHints hints = support::VrHintsFromProbeJson(R"({"streams": [{"width": "wide",
        "side_data_list": [{"side_data_type": "Stereo 3D", "type": "side by side",
        "inverted": "yes"}, {"side_data_type": "Spherical Mapping",
        "projection": "tiled equirectangular", "bound_left": "a", "bound_right": null}]}]})");
    EXPECT_EQ(Hinted(hints), "projection 2/360 stereo 1") << Hinted(hints);
}

}  // namespace
