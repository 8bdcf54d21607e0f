#pragma once

#include <optional>
#include <string>

namespace support {

// How a video's picture is meant to be shown in a headset: the projection it
// was shot for and how the two eyes' pictures are packed into the frame.
enum class VrProjection {
    Flat,     // an ordinary screen
    Half,     // 180° equirectangular, shown on a dome
    Full,     // 360° equirectangular, shown on a sphere
    Fisheye,  // circular fisheye pictures; fieldOfView says how wide
};

enum class VrStereo {
    Mono,
    SideBySide,
    TopBottom,
};

// Where a layout was read from, from the most to the least trustworthy.
enum class VrSource {
    Metadata,  // the container's own stereo and spherical description
    Name,      // the tags of the file name
    Aspect,    // guessed from the picture's width and height
};

struct VrLayout {
    VrProjection projection = VrProjection::Flat;
    int fieldOfView = 0;  // degrees: 180, 360, the fisheye lens's angle; 0 for flat
    VrStereo stereo = VrStereo::Mono;
    // The right eye's picture comes first (left half, or top half): RL, BT.
    bool rightEyeFirst = false;
    // The least trustworthy step that had to be used to decide this layout.
    VrSource source = VrSource::Aspect;

    // The words of the headset players' library feeds.
    // "flat", "dome" (180°), "sphere" (360°) or "fisheye".
    const char* screenType() const;
    // "off", "sbs" or "tb".
    const char* stereoMode() const;
    bool is3d() const { return stereo != VrStereo::Mono; }

    // "180 sbs (name)", "fisheye 190 tb right eye first (aspect)": for logs
    // and test messages, in ASCII.
    std::string Describe() const;

    bool operator==(const VrLayout& other) const;
    bool operator!=(const VrLayout& other) const { return !(*this == other); }
};

// What one source of evidence says; a field it is silent about stays empty.
struct VrHints {
    std::optional<VrProjection> projection;
    int fieldOfView = 0;  // with projection
    std::optional<VrStereo> stereo;
    bool rightEyeFirst = false;  // with stereo

    bool empty() const { return !projection && !stereo; }
    void SetProjection(VrProjection value, int degrees) {
        projection = value;
        fieldOfView = degrees;
    }
    void SetStereo(VrStereo value, bool rightFirst) {
        stereo = value;
        rightEyeFirst = rightFirst;
    }
};

}  // namespace support
