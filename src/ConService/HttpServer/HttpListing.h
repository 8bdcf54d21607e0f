#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ConService/HttpServer/HttpReply.h"

namespace conservice::httpserver {

struct ListingEntry {
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970
};

// The visible entries of an open folder: regular files and folders whose
// names do not start with "." (symbolic links and special files are left
// out, as they are never served). Sorted by name.
std::vector<ListingEntry> ReadFolder(int folderFd);

// The HTML page listing `entries` of the folder at URL path `urlPath`
// (percent-encoded, ending in "/"). Names are escaped for HTML and
// percent-encoded in links.
std::string RenderListing(std::string_view urlPath, const std::vector<ListingEntry>& entries);

// The listing of the open folder as a 200 answer.
Reply ListingReply(int folderFd, std::string_view urlPath);

}  // namespace conservice::httpserver
