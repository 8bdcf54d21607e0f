/*
 * Turns a VrLayout into the fixed words headset players expect and into a readable summary, and
 * compares two layouts field by field.
 */
#include "support/VrLayout.h"

namespace support {

// Flat breaks out to the shared return, so a value outside the enumerators also reads "flat".
const char* VrLayout::screenType() const {
    switch (projection) {
        case VrProjection::Half:
            return "dome";
        case VrProjection::Full:
            return "sphere";
        case VrProjection::Fisheye:
            return "fisheye";
        case VrProjection::Flat:
            break;
    }
    return "flat";
}

const char* VrLayout::stereoMode() const {
    switch (stereo) {
        case VrStereo::SideBySide:
            return "sbs";
        case VrStereo::TopBottom:
            return "tb";
        case VrStereo::Mono:
            break;
    }
    return "off";
}

std::string VrLayout::Describe() const {
    std::string text;
    switch (projection) {
        case VrProjection::Flat:
            text = "flat";
            break;
        case VrProjection::Half:
            text = "180";
            break;
        case VrProjection::Full:
            text = "360";
            break;
        case VrProjection::Fisheye:
            text = "fisheye " + std::to_string(fieldOfView);
            break;
    }
    // Mono shows as "mono" here, though stereoMode gives "off". For example, Fisheye 190,
    // TopBottom, right eye first and Aspect give "fisheye 190 tb right eye first (aspect)".
    text += std::string(" ") + (stereo == VrStereo::Mono ? "mono" : stereoMode());
    if (rightEyeFirst) text += " right eye first";
    switch (source) {
        case VrSource::Metadata:
            return text + " (metadata)";
        case VrSource::Name:
            return text + " (name)";
        case VrSource::Aspect:
            break;
    }
    return text + " (aspect)";
}

bool VrLayout::operator==(const VrLayout& other) const {
    // Every field counts, source included, so the same layout read from the name and from metadata
    // compares unequal.
    return projection == other.projection && fieldOfView == other.fieldOfView &&
           stereo == other.stereo && rightEyeFirst == other.rightEyeFirst && source == other.source;
}

}  // namespace support
