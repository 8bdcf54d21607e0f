/*
 * Produces the HTML index of a folder. ReadFolder collects and sorts the visible entries through a
 * descriptor of its own. RenderListing escapes and encodes each name into a table row, and
 * ListingReply wraps the page in a 200 answer.
 */
#include "ConService/HttpServer/HttpListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "ConService/HttpServer/HttpDate.h"
#include "ConService/HttpServer/HttpPath.h"
#include "ConService/HttpServer/HttpReply.h"

namespace conservice::httpserver {
namespace {

// Covers the five characters that matter in element text and quoted attributes.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::vector<ListingEntry> ReadFolder(int folderFd) {
    std::vector<ListingEntry> entries;
    // Opening "." gives a descriptor of its own, which closedir later closes, so folderFd stays
    // open and its read position untouched.
    const int own = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return entries;
    DIR* dir = ::fdopendir(own);
    // When fdopendir fails it has not taken over own, which is closed here.
    if (!dir) {
        ::close(own);
        return entries;
    }
    while (const dirent* item = ::readdir(dir)) {
        // This also drops "." and "..".
        if (item->d_name[0] == '.') continue;
        struct stat info {};
        // Not following links makes a symbolic link stat as a link, so the next check drops it.
        // Entries that vanished since readdir are skipped.
        if (::fstatat(::dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
        ListingEntry entry;
        entry.name = item->d_name;
        entry.folder = S_ISDIR(info.st_mode);
        entry.size = static_cast<std::uint64_t>(info.st_size);
        entry.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    // std::string comparison is bytewise, so "Zed" sorts before "apple".
    std::sort(entries.begin(), entries.end(),
              [](const ListingEntry& a, const ListingEntry& b) { return a.name < b.name; });
    return entries;
}

std::string RenderListing(std::string_view urlPath, const std::vector<ListingEntry>& entries) {
    // urlPath is already percent-encoded, so it is only escaped for HTML.
    const std::string title = "Index of " + EscapeHtml(urlPath);
    std::string html;
    html.reserve(512 + entries.size() * 160);
    html += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
            "</title></head>\n<body><h1>" + title +
            "</h1>\n<table>\n<tr><th>Name</th><th>Modified</th><th>Size</th></tr>\n";
    if (urlPath != "/") {
        html += "<tr><td><a href=\"../\">Parent folder</a></td><td></td><td></td></tr>\n";
    }
    for (const auto& entry : entries) {
        const std::string suffix = entry.folder ? "/" : "";
        // The trailing "/" on folder links makes relative links on the next page resolve inside
        // that folder; a folder "a b" gets href "a%20b/".
        html += "<tr><td><a href=\"" + PercentEncodeSegment(entry.name) + suffix + "\">" +
                EscapeHtml(entry.name) + suffix + "</a></td><td>" + FormatHttpDate(entry.modified) +
                "</td><td>" + (entry.folder ? std::string("-") : std::to_string(entry.size)) +
                "</td></tr>\n";
    }
    html += "</table>\n</body></html>\n";
    return html;
}

Reply ListingReply(int folderFd, std::string_view urlPath) {
    const std::string page = RenderListing(urlPath, ReadFolder(folderFd));
    // The page shows the folder as it is at request time, so no-cache makes clients revalidate.
    return SmallReply(200, page, {{"Cache-Control", "no-cache"}}, "text/html; charset=utf-8");
}

}  // namespace conservice::httpserver
