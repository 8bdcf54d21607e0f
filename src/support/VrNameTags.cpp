#include "support/VrNameTags.h"

#include <cctype>
#include <string>

namespace support {
namespace {

bool IsSeparator(char c) { return c == '_' || c == '-' || c == '.' || c == ' '; }

std::string Upper(std::string_view word) {
    std::string out(word);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void SetStereo(VrHints& hints, VrStereo stereo, bool rightEyeFirst) {
    hints.stereo = stereo;
    hints.rightEyeFirst = rightEyeFirst;
}

void SetProjection(VrHints& hints, VrProjection projection, int fieldOfView) {
    hints.projection = projection;
    hints.fieldOfView = fieldOfView;
}

void Apply(VrHints& hints, const std::string& word) {
    if (word == "LR" || word == "SBS" || word == "3DH") {
        SetStereo(hints, VrStereo::SideBySide, false);
    } else if (word == "RL") {
        SetStereo(hints, VrStereo::SideBySide, true);
    } else if (word == "TB" || word == "OU" || word == "3DV") {
        SetStereo(hints, VrStereo::TopBottom, false);
    } else if (word == "BT") {
        SetStereo(hints, VrStereo::TopBottom, true);
    } else if (word == "MONO") {
        SetStereo(hints, VrStereo::Mono, false);
    } else if (word == "180") {
        SetProjection(hints, VrProjection::Half, 180);
    } else if (word == "360") {
        SetProjection(hints, VrProjection::Full, 360);
    } else if (word == "FISHEYE") {
        SetProjection(hints, VrProjection::Fisheye, 180);
    } else if (word == "FISHEYE190") {
        SetProjection(hints, VrProjection::Fisheye, 190);
    } else if (word == "MKX200") {
        SetProjection(hints, VrProjection::Fisheye, 200);
    } else if (word == "VRCA220") {
        SetProjection(hints, VrProjection::Fisheye, 220);
    }
}

}  // namespace

VrHints VrHintsFromName(std::string_view fileName) {
    VrHints hints;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= fileName.size(); ++i) {
        if (i < fileName.size() && !IsSeparator(fileName[i])) continue;
        if (i > start) Apply(hints, Upper(fileName.substr(start, i - start)));
        start = i + 1;
    }
    return hints;
}

}  // namespace support
