#pragma once

#include <cstdint>

#include "support/VrLayout.h"

namespace conservice {

// What the library measured of a published video, for the headset players'
// feed and the browser page: the catalogue itself knows only names and paths.
struct MediaFacts {
    std::int64_t seconds = 0;
    int width = 0;
    int height = 0;
    std::uint64_t size = 0;
    support::VrLayout layout;
};

}  // namespace conservice
