#pragma once

#include <string_view>

#include "support/VrLayout.h"

namespace support {

// The layout tags of a file name, as headset players commonly read them. The
// name is cut into words at "_", "-", "." and blanks, and each word is
// compared whole, ignoring case, so "Lrcat.mp4" holds no tag:
//   LR SBS 3DH    side by side, left eye first;  RL  right eye first
//   TB OU 3DV     top and bottom, left eye on top;  BT  right eye on top
//   MONO          one picture
//   180 360       equirectangular of that width
//   FISHEYE (180°) FISHEYE190 MKX200 VRCA220   fisheye of that angle
// Titles come first and tags last, so a later tag overrides an earlier one
// of the same kind ("Top 360 moments_180_LR" is 180°).
VrHints VrHintsFromName(std::string_view fileName);

}  // namespace support
