#pragma once

#include <string>

namespace support {

// Values exactly as the MediaInfo library reports them in text form; "" for a
// value it does not know, and "Unable to load MediaInfo.dll" for each value
// when the library cannot be loaded.
struct MediaProbeResult {
    std::string Duration;  // container duration, milliseconds
    std::string FileSize;  // bytes
    std::string Width;     // first video stream, pixels
    std::string Height;
};

// `path` is a native (UTF-8) path. Thread-safe; the library is loaded once.
MediaProbeResult ProbeMediaFile(const std::string& path);

}  // namespace support
