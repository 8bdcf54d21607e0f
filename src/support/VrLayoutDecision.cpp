/*
 * Decides how a video's picture is laid out for a headset: its projection, field of view and
 * stereo packing. DecideVrLayout takes projection and stereo each from the metadata hints first,
 * then from the name hints, and records in `source` the weakest source it used. When either one is
 * still open, it falls back to the frame's width/height ratio. The helpers share one measure:
 * EyeRatio turns the frame ratio into one eye's ratio for a given packing, and Mismatch compares
 * two ratios on a log scale, so ProjectionFromShape and StereoFromShape can both pick the closest
 * fit.
 */
#include "support/VrLayoutDecision.h"

#include <cmath>
#include <limits>

namespace support {
namespace {

// How far (as a factor) an eye picture may be from 1:1 or 2:1 and still be
// taken for a dome or a sphere. A half-width 16:9 movie (8:9 per eye) is flat.
constexpr double kShapeTolerance = 1.1;

// One eye's width/height for a frame of ratio frameRatio under a packing. Side by side halves the
// width, so a 2:1 frame gives 1:1 eyes. Top and bottom halves the height, so a 1:1 frame gives 2:1
// eyes. A NaN ratio comes out unchanged.
double EyeRatio(double frameRatio, VrStereo stereo) {
    switch (stereo) {
        case VrStereo::SideBySide:
            return frameRatio / 2;
        case VrStereo::TopBottom:
            return frameRatio * 2;
        case VrStereo::Mono:
            break;
    }
    return frameRatio;
}

// The eye picture's width/height an equirectangular or fisheye picture has.
double EyeShapeOf(VrProjection projection) { return projection == VrProjection::Full ? 2.0 : 1.0; }

// Distance of two ratios as a factor, the same for 2× too wide and 2× too narrow.
double Mismatch(double a, double b) { return std::fabs(std::log(a / b)); }

// Used when the packing is known but the projection is not. It resets to flat with 0° first, so an
// eye shape that fits neither a dome nor a sphere, or no usable ratio, stays flat. Example: a
// 3840×1920 side-by-side frame has ratio 2 and eye ratio 1, a mismatch of 0, so it becomes a 180°
// dome.
void ProjectionFromShape(VrLayout& layout, double frameRatio) {
    const double eye = EyeRatio(frameRatio, layout.stereo);
    layout.projection = VrProjection::Flat;
    layout.fieldOfView = 0;
    // The negated test also catches NaN, zero and negative ratios.
    if (!(eye > 0) || std::isinf(eye)) return;
    // On the log scale the tolerance holds in both directions: an eye ratio from about 0.91 to 1.1
    // counts as 1:1.
    if (Mismatch(eye, 1.0) < std::log(kShapeTolerance)) {
        layout.projection = VrProjection::Half;
        layout.fieldOfView = 180;
    } else if (Mismatch(eye, 2.0) < std::log(kShapeTolerance)) {
        layout.projection = VrProjection::Full;
        layout.fieldOfView = 360;
    }
}

// Used when the projection is known but the packing is not. It starts from mono and switches only
// to a packing whose eye ratio is strictly closer, so a tie keeps mono, and side by side wins a
// tie with top and bottom because it is tried first. Example: a 360° file at 3840×3840 wants 2:1;
// mono gives 1, side by side 0.5, top and bottom 2 (mismatch 0), so top and bottom wins.
void StereoFromShape(VrLayout& layout, double frameRatio) {
    layout.stereo = VrStereo::Mono;
    layout.rightEyeFirst = false;
    // Without a usable ratio the result stays mono, left eye first.
    if (!(frameRatio > 0) || std::isinf(frameRatio)) return;
    const double want = EyeShapeOf(layout.projection);
    double best = Mismatch(EyeRatio(frameRatio, VrStereo::Mono), want);
    for (VrStereo packed : {VrStereo::SideBySide, VrStereo::TopBottom}) {
        const double miss = Mismatch(EyeRatio(frameRatio, packed), want);
        if (miss < best) {
            best = miss;
            layout.stereo = packed;
        }
    }
}

}  // namespace

// Example: 16:9 is 1.777…, just under 1.78, so it counts; 4:3 at 1.333 counts too; 2:1 does not.
bool HasThreeDAspect(double widthOverHeight) {
    return widthOverHeight > 1.32 && widthOverHeight < 1.78;
}

// `source` stays Metadata only when both fields came from metadata. One field taken from the name
// makes it Name, and any guess from the shape makes it Aspect. Field of view and eye order are
// copied together with the field they belong to.
VrLayout DecideVrLayout(const VrHints& metadata, const VrHints& name, int width, int height) {
    VrLayout layout;
    bool projectionKnown = true;
    bool stereoKnown = true;
    VrSource weakest = VrSource::Metadata;
    if (metadata.projection) {
        layout.projection = *metadata.projection;
        layout.fieldOfView = metadata.fieldOfView;
    } else if (name.projection) {
        layout.projection = *name.projection;
        layout.fieldOfView = name.fieldOfView;
        weakest = VrSource::Name;
    } else {
        projectionKnown = false;
    }
    if (metadata.stereo) {
        layout.stereo = *metadata.stereo;
        layout.rightEyeFirst = metadata.rightEyeFirst;
    } else if (name.stereo) {
        layout.stereo = *name.stereo;
        layout.rightEyeFirst = name.rightEyeFirst;
        weakest = VrSource::Name;
    } else {
        stereoKnown = false;
    }
    layout.source = weakest;
    if (projectionKnown && stereoKnown) return layout;

    layout.source = VrSource::Aspect;
    // No height reads as an undefined shape, which the presets take for 360°.
    const double frameRatio = height > 0 && width > 0
                                  ? static_cast<double>(width) / static_cast<double>(height)
                                  : std::numeric_limits<double>::quiet_NaN();
    // Only the missing field is filled from the shape; the other keeps what the hints said, and
    // ProjectionFromShape reads that known packing.
    if (stereoKnown) {
        ProjectionFromShape(layout, frameRatio);
    } else if (projectionKnown) {
        StereoFromShape(layout, frameRatio);
    } else if (HasThreeDAspect(frameRatio)) {
        layout.projection = VrProjection::Flat;
        layout.fieldOfView = 0;
        layout.stereo = VrStereo::SideBySide;
    } else {
        layout.projection = VrProjection::Full;
        layout.fieldOfView = 360;
        layout.stereo = VrStereo::Mono;
    }
    return layout;
}

}  // namespace support
