#include "transcode/ConvertPreset.h"

#include <cmath>
#include <limits>

#include "support/VrLayoutDecision.h"

namespace transcode {
namespace {

// A double turned into an unsigned 32-bit value by truncation, with what
// does not fit (an undefined or infinite rate, a negative one) made 0 or the
// largest value instead of undefined behaviour.
std::uint32_t TruncateToU32(double value) {
    if (!(value >= 0)) return 0;  // also NaN
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

std::uint32_t PixelsOf(const QString& text) {
    const std::int64_t v = ParseLeadingInt64(text);
    if (v <= 0) return 0;
    // A 32-bit signed reading, as the facts are kept.
    return v > std::numeric_limits<std::int32_t>::max()
               ? static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
               : static_cast<std::uint32_t>(v);
}

}  // namespace

std::int64_t ParseLeadingInt64(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i].unicode() - '0';
        if (value > (kMax - digit) / 10) {
            value = kMax;  // saturate rather than overflow
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

Preset SelectPreset(const QString& size, const QString& duration, const QString& width,
                    const QString& height, int videoConvertRatio) {
    const double bytes = static_cast<double>(ParseLeadingInt64(size));
    const double ms = static_cast<double>(ParseLeadingInt64(duration));
    const std::uint32_t w = PixelsOf(width);
    const std::uint32_t h = PixelsOf(height);

    const double ratio = static_cast<double>(w) / static_cast<double>(h);
    // Size in KiB times 8 over seconds. With no duration the rate has no
    // meaning; 0 makes the job refuse the task.
    const std::uint32_t rate =
        ms > 0 ? TruncateToU32(bytes / 1024 / 1024 * 1024 * 8 / (ms / 1000)) : 0;
    const bool family3D = support::HasThreeDAspect(ratio);

    Preset preset;
    preset.format.videoKbps = family3D && rate > 4000 ? 4000 : rate;
    const bool allow2K = videoConvertRatio != 1;
    const QString family = family3D ? QStringLiteral("3D") : QStringLiteral("360°");
    if (w < 1920) {
        preset.format.width = w;
        preset.format.height = h;
        preset.name = family + "-1080P";
    } else if (w >= 2560 && allow2K) {
        preset.format.width = 2560;
        preset.format.height = family3D ? 1440 : 1280;
        preset.name = family + "-2K";
    } else {
        preset.format.width = 1920;
        preset.format.height = family3D ? 1080 : 960;
        preset.name = family + "-1080P";
    }
    return preset;
}

}  // namespace transcode
