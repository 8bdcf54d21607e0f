#pragma once

#include "support/VrLayout.h"

namespace support {

// The frame shape the conversion presets take for side-by-side 3D: a
// width/height ratio strictly between 1.32 and 1.78. Every other ratio, an
// undefined one included, is a 360° panorama to them.
bool HasThreeDAspect(double widthOverHeight);

// Decides a video's layout. Each of projection and stereo packing is taken
// from the container's metadata when it says something, else from the file
// name's tags. What is still open is read from the picture's shape:
// - neither known: the presets' reading of the frame, 3D-shaped frames are
//   flat side by side, all others 360° mono;
// - the packing known: the projection whose eye picture fits, about 1:1 a
//   180° dome, about 2:1 a 360° sphere, anything else flat;
// - the projection known: the packing that gives the eye picture closest to
//   the projection's shape (1:1 for 180° and fisheye, 2:1 for 360°).
// `width` and `height` are the frame's pixels, 0 when unknown.
VrLayout DecideVrLayout(const VrHints& metadata, const VrHints& name, int width, int height);

}  // namespace support
