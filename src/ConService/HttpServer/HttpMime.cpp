/*
 * Maps a file name's extension to a Content-Type by searching a fixed table in order, with
 * application/octet-stream as the default.
 */
#include "ConService/HttpServer/HttpMime.h"

#include <string>

namespace conservice::httpserver {
namespace {

// Extensions are stored lowercase and without the dot, matching the lowercased lookup.
struct MimeEntry {
    const char* extension;
    const char* type;
};

// The videos a phone player may be handed, their thumbnails, and the few
// other types that can turn up in file_root.
constexpr MimeEntry kTypes[] = {
    {"mp4", "video/mp4"},
    {"m4v", "video/x-m4v"},
    {"mov", "video/quicktime"},
    {"mkv", "video/x-matroska"},
    {"webm", "video/webm"},
    {"avi", "video/x-msvideo"},
    {"wmv", "video/x-ms-wmv"},
    {"flv", "video/x-flv"},
    {"ts", "video/mp2t"},
    {"m2ts", "video/mp2t"},
    {"mts", "video/mp2t"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"3gp", "video/3gpp"},
    {"rmvb", "application/vnd.rn-realmedia-vbr"},
    {"m4a", "audio/mp4"},
    {"mp3", "audio/mpeg"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"txt", "text/plain; charset=utf-8"},
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"json", "application/json"},
    {"xml", "application/xml"},
};

}  // namespace

const char* MimeTypeFor(std::string_view fileName) {
    const std::size_t slash = fileName.rfind('/');
    // Dropping the directory part keeps a dot in a folder name from being read as the extension.
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    // The last dot wins: "clip.final.MP4" gives "mp4" and video/mp4. A name ending in "." gives an
    // empty extension and the default.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string extension(fileName.substr(dot + 1));
    for (char& c : extension) {
        // Only ASCII letters are lowered; other bytes are compared as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& entry : kTypes) {
        if (extension == entry.extension) return entry.type;
    }
    return "application/octet-stream";
}

}  // namespace conservice::httpserver
