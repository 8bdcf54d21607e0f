#pragma once

#include <QString>
#include <cstdint>

namespace transcode {

// The picture size and video bit rate a task is converted to. All zero until
// SelectPreset has run; a zero field makes the job refuse to start.
struct TargetFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t videoKbps = 0;  // the number written before "K" in the command line
};

struct Preset {
    TargetFormat format;
    QString name;  // "3D-1080P", "3D-2K", "360°-1080P" or "360°-2K"; shown, never passed on
};

// A decimal fact text read the way the media probe's texts are read: optional
// leading blanks and sign, then the leading digits; 0 when there are none.
std::int64_t ParseLeadingInt64(const QString& text);

// Picks the output format from the source's size (bytes), duration (ms),
// width and height (pixels), all decimal texts. `videoConvertRatio` is the
// setting: 1 keeps outputs at 1080P, any other value allows 2K for sources at
// least 2560 pixels wide. Sources with a width/height ratio strictly between
// 1.32 and 1.78 are of the 3D family (bit rate capped at 4000K), all others
// (including an undefined ratio) of the 360° family. A duration of 0 gives a
// bit rate of 0, which the job refuses.
Preset SelectPreset(const QString& size, const QString& duration, const QString& width,
                    const QString& height, int videoConvertRatio);

}  // namespace transcode
