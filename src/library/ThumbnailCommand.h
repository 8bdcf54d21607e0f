#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace library {

// Where a video's picture is taken: 15 s in.
constexpr std::int64_t kThumbnailSeekMs = 15000;

// The point to take the picture at, given the video's duration (0 when it is
// not known): 15 s in, or the middle of a clip that does not run a second
// past that (a clip of exactly 15 s has no frame at 15 s).
std::int64_t ThumbnailSeekMs(std::int64_t durationMs);

// "00:00:15", "00:00:02.500": a seek point as ffmpeg's -ss takes it.
std::string SeekText(std::int64_t ms);

// The exact picture: the frame at `seekMs`, scaled to 128x72, as a JPEG.
// ffmpeg decodes every frame from the key frame before the point, which is
// slow for large videos with long key-frame intervals.
std::vector<std::string> ExactThumbnailArguments(const std::string& input,
                                                 const std::string& output,
                                                 std::int64_t seekMs = kThumbnailSeekMs);

// The quick picture: the first key frame at or after `seekMs`; the decoder
// skips every other frame. Writes nothing when no key frame follows the
// point (a clip with a single key frame, or one whose last key frame lies
// before the point).
std::vector<std::string> KeyFrameThumbnailArguments(const std::string& input,
                                                    const std::string& output,
                                                    std::int64_t seekMs = kThumbnailSeekMs);

}  // namespace library
