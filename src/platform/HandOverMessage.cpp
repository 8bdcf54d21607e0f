/*
 * Encodes and decodes the hand-over message and picks the socket path both sides use.
 * EncodeHandOver writes the header and then each path followed by a NUL. DecodeHandOver reverses
 * this and enforces the size, header, absolute-path and count limits, so the sender's checks must
 * agree with these.
 */
#include "platform/HandOverMessage.h"

#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr std::string_view kHeader = "ZorvikVRClient files 1\n";

}  // namespace

std::string EncodeHandOver(const std::vector<std::string>& paths) {
    std::string out(kHeader);
    for (const std::string& path : paths) {
        out += path;
        out += '\0';
    }
    return out;
}

bool DecodeHandOver(std::string_view bytes, std::vector<std::string>* paths, std::string* error) {
    paths->clear();
    auto fail = [&](const std::string& why) {
        paths->clear();
        *error = why;
        return false;
    };
    // Checked before parsing so no work is spent on an oversized buffer.
    if (bytes.size() > kHandOverMaxBytes) return fail("the message is larger than 1 MiB");
    if (bytes.substr(0, kHeader.size()) != kHeader) return fail("not a message of this program");
    bytes.remove_prefix(kHeader.size());
    // For example, header + "/a\0/b\0" yields "/a" and "/b"; trailing bytes without a NUL, such as
    // "/c", fail as cut short, and a header alone yields no paths and true.
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\0');
        if (end == std::string_view::npos) return fail("the message is cut short");
        const std::string_view path = bytes.substr(0, end);
        if (path.empty() || path.front() != '/') return fail("a path is not absolute");
        // Counted before adding, so the 1001st path fails.
        if (paths->size() == kHandOverMaxPaths) return fail("more than 1000 files");
        paths->emplace_back(path);
        bytes.remove_prefix(end + 1);
    }
    return true;
}

std::string HandOverSocketPath(const std::string& name, const std::string& folder) {
    std::string path;
    if (!folder.empty()) {
        path = folder + "/" + name + ".sock";
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        path = std::string(runtime) + "/" + name + ".sock";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = (tmp && *tmp == '/') ? tmp : "/tmp";
        // In a shared temporary folder, the user id in the name keeps users apart.
        path = base + "/" + name + "-" + std::to_string(::getuid()) + ".sock";
    }
    // Using < leaves room for the NUL in sun_path.
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

}  // namespace platform
