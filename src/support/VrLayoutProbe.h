#pragma once

#include <string>

#include "support/VrLayout.h"

namespace support {

// Asks ffprobe (platform::FfprobeProgram) what the container of the file at
// `path` (native, UTF-8) says about its first video picture's layout. Empty
// hints when ffprobe is missing, fails, or has not answered within the time
// limit (it is then killed). Blocks: call it off the user-interface thread.
VrHints ProbeVrMetadata(const std::string& path);

// The layout of the file at `path`: its metadata, its file name's tags, then
// the shape of its `width` × `height` picture (DecideVrLayout).
VrLayout ProbeVrLayout(const std::string& path, int width, int height);

}  // namespace support
