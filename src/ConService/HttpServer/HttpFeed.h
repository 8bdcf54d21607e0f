#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace conservice::httpserver {

// One published video as the library feed and the browser page describe it.
// Texts are UTF-8. Facts the library has not measured yet stay 0 (and the
// layout flat and mono).
struct FeedItem {
    int list = 1;  // 1 source videos, 2 converted videos
    std::string digest;
    std::string title;
    std::int64_t seconds = 0;
    int width = 0;
    int height = 0;
    std::uint64_t size = 0;
    std::string screenType = "flat";  // "flat", "dome", "sphere", "fisheye"
    std::string stereoMode = "off";   // "off", "sbs", "tb"
    bool is3d = false;
};

// Every published video of both lists, in list order. Called from the
// server's threads.
using FeedLookup = std::function<std::vector<FeedItem>()>;

// The headset players' library listing: two scene groups (source and
// converted videos), with absolute URLs under `base` ("http://ip:port").
std::string FeedListJson(const std::vector<FeedItem>& items, const std::string& base);

// The detail of the item with `digest`, or nullopt when none has it.
std::optional<std::string> FeedDetailJson(const std::vector<FeedItem>& items,
                                          std::string_view digest, const std::string& base);

// The browser page's own listing: the same facts with paths relative to the
// page's origin, so that the page works under whatever name it was opened.
std::string PageListJson(const std::vector<FeedItem>& items);

}  // namespace conservice::httpserver
