/*
 * File and process helpers for tests: a self-removing temporary folder, whole-file binary reads
 * and writes, existence checks and listings, shell commands with their combined output, and ffmpeg
 * test clips built on RunCommand. Failures surface differently. TempDir and WriteFile throw;
 * ReadFile returns what it could read (empty for a missing file); ListDir returns nothing for an
 * unreadable folder; RunCommand returns -1.
 */
#include "common/TestUtil.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testutil {

TempDir::TempDir() {
    std::string pattern = "/tmp/zorvik-test-XXXXXX";
    // mkdtemp replaces the six X characters in place and creates the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads keep the destructor from throwing when permissions or removal fail.
    std::error_code ec;
    // Make read-only folders removable again before deleting.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buf{};
    std::string text;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) text.append(buf.data(), n);
    const int status = ::pclose(pipe);
    if (output) *output = text;
    // A command ended by a signal reports -1, the same as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MakeClip(const std::string& path, int seconds, int width, int height, bool withAudio) {
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=duration="
        << seconds << ":size=" << width << "x" << height << ":rate=10";
    if (withAudio) cmd << " -f lavfi -i sine=frequency=440:duration=" << seconds;
    cmd << " -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
    // -shortest ends the file with the shorter of the video and audio streams.
    if (withAudio) cmd << " -c:a aac -shortest";
    cmd << " '" << path << "'";
    return RunCommand(cmd.str()) == 0;
}

std::string Hex(std::string_view bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        // The four bytes hold two hex digits, a space and the terminator: "wq" becomes "77 71 ".
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

}  // namespace testutil
