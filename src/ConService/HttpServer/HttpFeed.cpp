/*
 * Builds JSON listings of published videos with JsonCpp. For headset players it makes a scene list
 * and per-video detail, with absolute URLs under a given base. For the browser page it makes a
 * listing with relative paths. Both listings split the items into the same two named groups
 * through Groups, and all output goes through one compact writer.
 */
#include "ConService/HttpServer/HttpFeed.h"

#include <json/json.h>

#include <memory>

namespace conservice::httpserver {
namespace {

constexpr const char* kGroupNames[] = {"Source videos", "Converted videos"};

// Compact UTF-8 output: names stay readable text, and the writer escapes
// quotes, backslashes and control characters.
std::string Write(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::string ThumbnailPath(const FeedItem& item) { return "/image/" + item.digest + ".jpg"; }

// Players want a number for an id; the first 48 bits of the digest are
// stable across restarts and exact in a JavaScript number.
Json::UInt64 NumericId(const std::string& digest) {
    Json::UInt64 id = 0;
    // Twelve hex digits are 48 bits, below the 2^53 limit of exact JavaScript integers; a digest
    // starting "0000000000ff" gives 255. Characters that are not hex count as 0, and a shorter
    // digest gives fewer digits.
    for (std::size_t i = 0; i < 12 && i < digest.size(); ++i) {
        const char c = digest[i];
        const int nibble = c >= '0' && c <= '9'   ? c - '0'
                           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : 0;
        id = id * 16 + static_cast<Json::UInt64>(nibble);
    }
    return id;
}

// The two lists as groups named for people, each with its items under
// `itemsKey`, made by `entryOf`.
template <typename EntryOf>
Json::Value Groups(const std::vector<FeedItem>& items, const char* itemsKey, EntryOf entryOf) {
    Json::Value groups(Json::arrayValue);
    // Both groups are always emitted, even when empty, and items whose list is neither 1 nor 2
    // appear in none. Each group scans all items and keeps their order.
    for (int list = 1; list <= 2; ++list) {
        Json::Value group;
        group["name"] = kGroupNames[list - 1];
        group[itemsKey] = Json::Value(Json::arrayValue);
        for (const FeedItem& item : items)
            if (item.list == list) group[itemsKey].append(entryOf(item));
        groups.append(std::move(group));
    }
    return groups;
}

}  // namespace

std::string FeedListJson(const std::vector<FeedItem>& items, const std::string& base) {
    Json::Value root;
    root["scenes"] = Groups(items, "list", [&](const FeedItem& item) {
        Json::Value entry;
        entry["title"] = item.title;
        entry["videoLength"] = static_cast<Json::Int64>(item.seconds);
        entry["thumbnailUrl"] = base + ThumbnailPath(item);
        // The scene links to /deovr/<digest>, while the detail's source URL below is /<digest>.
        entry["video_url"] = base + "/deovr/" + item.digest;
        return entry;
    });
    return Write(root);
}

std::optional<std::string> FeedDetailJson(const std::vector<FeedItem>& items,
                                          std::string_view digest, const std::string& base) {
    // Linear scan, in which the first item with the digest wins.
    for (const FeedItem& item : items) {
        if (item.digest != digest) continue;
        Json::Value source;
        // resolution repeats the height.
        source["resolution"] = item.height;
        source["height"] = item.height;
        source["width"] = item.width;
        source["size"] = static_cast<Json::UInt64>(item.size);
        source["url"] = base + "/" + item.digest;
        Json::Value encoding;
        // Each item has one encoding with one source, named by its list.
        encoding["name"] = item.list == 2 ? "converted" : "source";
        encoding["videoSources"].append(std::move(source));

        Json::Value root;
        root["id"] = NumericId(item.digest);
        root["title"] = item.title;
        root["is3d"] = item.is3d;
        root["screenType"] = item.screenType;
        root["stereoMode"] = item.stereoMode;
        root["videoLength"] = static_cast<Json::Int64>(item.seconds);
        root["thumbnailUrl"] = base + ThumbnailPath(item);
        root["encodings"].append(std::move(encoding));
        return Write(root);
    }
    return std::nullopt;
}

std::string PageListJson(const std::vector<FeedItem>& items) {
    Json::Value root;
    root["lists"] = Groups(items, "items", [](const FeedItem& item) {
        Json::Value entry;
        entry["title"] = item.title;
        entry["seconds"] = static_cast<Json::Int64>(item.seconds);
        entry["width"] = item.width;
        entry["height"] = item.height;
        entry["screenType"] = item.screenType;
        entry["stereoMode"] = item.stereoMode;
        // Paths start with "/" and carry no host, so they resolve against the page's own origin.
        entry["video"] = "/" + item.digest;
        entry["thumbnail"] = ThumbnailPath(item);
        return entry;
    });
    return Write(root);
}

}  // namespace conservice::httpserver
