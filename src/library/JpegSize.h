#pragma once

#include <string>
#include <string_view>

namespace library {

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The frame size of a JPEG image from its start-of-frame marker; 0 x 0 for
// anything that is not a JPEG with a frame header (a missing or empty file,
// a half-written one, another format).
PictureSize JpegSizeOf(std::string_view bytes);
PictureSize JpegFileSize(const std::string& path);

}  // namespace library
