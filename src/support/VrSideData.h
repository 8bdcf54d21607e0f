#pragma once

#include <string_view>

#include "support/VrLayout.h"

namespace support {

// What the container says about the layout, read from ffprobe's JSON
// description of the video stream (-show_entries
// stream=width,height:stream_tags=stereo_mode:stream_side_data): the
// "Stereo 3D" and "Spherical Mapping" side data that ffmpeg makes of MP4/MOV
// st3d/sv3d boxes and of Matroska StereoMode and Projection elements, and the
// Matroska stereo_mode tag where no side data came of it. Packings and
// projections a headset cannot show (frame alternate, cubemap, ...) say
// nothing. Text that is no such description gives empty hints.
VrHints VrHintsFromProbeJson(std::string_view json);

}  // namespace support
