/*
 * Reads layout hints from a file name. It cuts the name into words at separators, upper-cases each
 * word and looks it up in two tables, one of stereo tags and one of projection tags. Words are
 * applied left to right through VrHints' setters, so a later matching word sets the field again
 * after an earlier one of the same kind. Words that match nothing change nothing.
 */
#include "support/VrNameTags.h"

#include <cctype>
#include <string>

namespace support {
namespace {

bool IsSeparator(char c) { return c == '_' || c == '-' || c == '.' || c == ' '; }

std::string Upper(std::string_view word) {
    std::string out(word);
    // The cast to unsigned char keeps toupper defined for bytes above 127, such as parts of UTF-8
    // names.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The tags as VR players write them, upper case.
struct StereoTag {
    std::string_view word;
    VrStereo stereo;
    bool rightEyeFirst;
};
constexpr StereoTag kStereoTags[] = {
    {"LR", VrStereo::SideBySide, false},  {"SBS", VrStereo::SideBySide, false},
    {"3DH", VrStereo::SideBySide, false}, {"RL", VrStereo::SideBySide, true},
    {"TB", VrStereo::TopBottom, false},   {"OU", VrStereo::TopBottom, false},
    {"3DV", VrStereo::TopBottom, false},  {"BT", VrStereo::TopBottom, true},
    {"MONO", VrStereo::Mono, false},
};

struct ProjectionTag {
    std::string_view word;
    VrProjection projection;
    int fieldOfView;
};
constexpr ProjectionTag kProjectionTags[] = {
    {"180", VrProjection::Half, 180},        {"360", VrProjection::Full, 360},
    {"FISHEYE", VrProjection::Fisheye, 180}, {"FISHEYE190", VrProjection::Fisheye, 190},
    {"MKX200", VrProjection::Fisheye, 200},  {"VRCA220", VrProjection::Fisheye, 220},
};

// Stereo tags are checked first and the loop returns on the first match, so one word sets at most
// one field.
void Apply(VrHints& hints, const std::string& word) {
    for (const StereoTag& tag : kStereoTags) {
        if (word == tag.word) {
            hints.SetStereo(tag.stereo, tag.rightEyeFirst);
            return;
        }
    }
    for (const ProjectionTag& tag : kProjectionTags) {
        if (word == tag.word) {
            hints.SetProjection(tag.projection, tag.fieldOfView);
            return;
        }
    }
}

}  // namespace

VrHints VrHintsFromName(std::string_view fileName) {
    VrHints hints;
    std::size_t start = 0;
    // The loop runs one step past the end so that the last word, which has no separator after it,
    // is cut too. The i > start test skips empty words, as between the two underscores of "a__b".
    // Example: "clip_180_LR.mp4" gives CLIP, 180, LR and MP4.
    for (std::size_t i = 0; i <= fileName.size(); ++i) {
        if (i < fileName.size() && !IsSeparator(fileName[i])) continue;
        if (i > start) Apply(hints, Upper(fileName.substr(start, i - start)));
        start = i + 1;
    }
    return hints;
}

}  // namespace support
