#pragma once

#include <cstdint>
#include <string>

#include "support/MediaProbe.h"
#include "support/VrLayout.h"

namespace conservice {
class Service;
}

namespace library {

// The longest narrow path the catalogue takes, in bytes.
inline constexpr std::size_t kMaxNarrowPathBytes = 511;

// What the info worker needs to know about an entry: a copy, so that the
// worker never looks at the entry itself.
struct LoadRequest {
    std::uint64_t id = 0;
    std::string path;  // native (UTF-8)
    int state = 0;
    int published = 0;
    std::string thumbnailPath;  // rebuilt entries: their existing picture
};

struct LoadResult {
    enum class Kind {
        Missing,     // no file at the path
        Refused,     // the catalogue cannot take it; `toast` and `why` say why
        Unreadable,  // the probe found no video in it
        Ready,
    };
    std::uint64_t id = 0;
    Kind kind = Kind::Missing;
    int toast = 0;
    std::string why;

    // Set when this load published the file: the record to take back if the
    // entry is gone by the time the result arrives.
    bool publishedNow = false;
    int list = 1;
    std::string narrowPath;
    std::string digest;
    std::string path;  // the narrow path converted back, the entry's path from now on

    support::MediaProbeResult probe;
    support::VrLayout layout;      // read once the probe found a video
    bool thumbnailUsable = false;  // a picture of non-zero width exists at thumbnailPath
};

// Loads one entry on a worker thread: checks the file exists, publishes it
// (unless it was rebuilt from the catalogue), probes it and reads its VR
// layout. Touches only the
// catalogue, whose operations are serialised by its own lock.
LoadResult LoadEntry(const LoadRequest& request, conservice::Service& service);

}  // namespace library
