#pragma once

#include <string>

namespace testutil {

// Spherical video boxes a camera or an injector tool would add to an MP4's
// video sample entry, for tests that need files with VR metadata: ffmpeg
// reads these but cannot be asked to write them from nothing.
struct VrBoxes {
    int stereoMode = -1;  // st3d: 0 mono, 1 top-bottom, 2 left-right; -1 none
    enum class Sphere { None, Full, Half } sphere = Sphere::None;  // sv3d equi
};

// Adds the boxes to the first video track of the MP4 at `path`, rewriting it
// in place. The file must have its moov box after its media data (ffmpeg's
// default), so no chunk offset moves. False when its structure is not that.
bool AddVrBoxes(const std::string& path, const VrBoxes& boxes);

}  // namespace testutil
