/*
 * Turns ffprobe's JSON for a video stream into layout hints. VrHintsFromProbeJson parses the text,
 * takes the first stream and walks its side data list, passing stereo entries to ReadStereo and
 * spherical entries to ReadSpherical. Only when no stereo came from the side data does it use the
 * stream's stereo_mode tag. Every value is type-checked through Text and Number, so a missing or
 * odd field reads as empty text or 0 instead of throwing.
 */
#include "support/VrSideData.h"

#include <json/json.h>

#include <memory>
#include <string>

namespace support {
namespace {

// The reader throws when a value is not of the kind asked for; ffprobe's
// output is not ours, so every value is checked first.
std::string Text(const Json::Value& value) { return value.isString() ? value.asString() : ""; }
double Number(const Json::Value& value) { return value.isNumeric() ? value.asDouble() : 0; }

// An unlisted type returns before touching the hints, so stereo stays unset.
void ReadStereo(const Json::Value& sideData, VrHints& hints) {
    const std::string type = Text(sideData["type"]);
    if (type == "2D") {
        hints.stereo = VrStereo::Mono;
    } else if (type == "side by side" || type == "side by side (quincunx subsampling)") {
        hints.stereo = VrStereo::SideBySide;
    } else if (type == "top and bottom") {
        hints.stereo = VrStereo::TopBottom;
    } else {
        return;
    }
    // The inverted flag counts only for packed pictures; mono always keeps the left eye first. A
    // missing flag reads as 0.
    hints.rightEyeFirst = hints.stereo != VrStereo::Mono && Number(sideData["inverted"]) != 0;
}

// A tiled equirectangular picture covers only part of the sphere: its bounds
// are the pixels cut away on each side of the whole panorama.
void ReadTiled(const Json::Value& sideData, double width, VrHints& hints) {
    // Missing bounds read as 0, so an untrimmed tile covers the full 360°.
    const double left = Number(sideData["bound_left"]);
    const double right = Number(sideData["bound_right"]);
    const double whole = width + left + right;
    // The covered angle is the tile's share of the whole panorama width. Example: width 1920 with
    // bounds 960 and 960 gives 360·1920/3840 = 180°, a half sphere; with bounds 100 and 100 it is
    // about 326°, above 270, so a full sphere. A zero width or total falls back to 360°.
    const double degrees = whole > 0 && width > 0 ? 360.0 * width / whole : 360.0;
    if (degrees > 270)
        hints.SetProjection(VrProjection::Full, 360);
    else
        hints.SetProjection(VrProjection::Half, 180);
}

// Any other projection text sets nothing, so the projection stays open for the name or the shape.
void ReadSpherical(const Json::Value& sideData, double width, VrHints& hints) {
    const std::string projection = Text(sideData["projection"]);
    if (projection == "equirectangular")
        hints.SetProjection(VrProjection::Full, 360);
    else if (projection == "tiled equirectangular")
        ReadTiled(sideData, width, hints);
    else if (projection == "half equirectangular")
        hints.SetProjection(VrProjection::Half, 180);
    else if (projection == "fisheye")
        hints.SetProjection(VrProjection::Fisheye, 180);
    else if (projection == "rectilinear")
        hints.SetProjection(VrProjection::Flat, 0);
}

// Matroska's StereoMode as ffmpeg names it in the stream's tags.
void ReadStereoTag(const std::string& mode, VrHints& hints) {
    // Any other mode, including the empty text of a missing tag, leaves the hints alone.
    if (mode == "mono")
        hints.SetStereo(VrStereo::Mono, false);
    else if (mode == "left_right" || mode == "right_left")
        hints.SetStereo(VrStereo::SideBySide, mode == "right_left");
    else if (mode == "top_bottom" || mode == "bottom_top")
        hints.SetStereo(VrStereo::TopBottom, mode == "bottom_top");
}

}  // namespace

VrHints VrHintsFromProbeJson(std::string_view json) {
    VrHints hints;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    // Unparsable text gives empty hints; passing nullptr means no error text is collected.
    if (!reader->parse(json.data(), json.data() + json.size(), &root, nullptr)) return hints;
    // Only the first stream is read, matching the single stream selected in the ffprobe call.
    if (!root.isObject() || !root["streams"].isArray() || root["streams"].empty()) return hints;
    const Json::Value& stream = root["streams"][0];
    if (!stream.isObject()) return hints;
    const double width = Number(stream["width"]);
    const Json::Value& sideDataList = stream["side_data_list"];
    // The isArray test in the condition ends the loop at once when the list is missing. Entries
    // are read in list order, so a later stereo entry replaces an earlier one.
    for (Json::ArrayIndex i = 0; sideDataList.isArray() && i < sideDataList.size(); ++i) {
        const Json::Value& sideData = sideDataList[i];
        if (!sideData.isObject()) continue;
        const std::string type = Text(sideData["side_data_type"]);
        if (type == "Stereo 3D")
            ReadStereo(sideData, hints);
        else if (type == "Spherical Mapping")
            ReadSpherical(sideData, width, hints);
    }
    // The tag is only a fallback: stereo from side data, 2D included, wins.
    if (!hints.stereo && stream["tags"].isObject())
        ReadStereoTag(Text(stream["tags"]["stereo_mode"]), hints);
    return hints;
}

}  // namespace support
