#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testutil {

// A fresh folder under /tmp, removed with everything in it when destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);
// The names in a folder, "." and ".." left out, sorted.
std::vector<std::string> ListDir(const std::string& path);

// Runs a shell command; returns its exit status and fills `output` with
// stdout and stderr together.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Makes a short test clip with ffmpeg's lavfi sources. Returns false when
// ffmpeg failed.
bool MakeClip(const std::string& path, int seconds, int width, int height, bool withAudio);

// "77 71 6D 78" style dump, for readable failure messages.
std::string Hex(std::string_view bytes);

}  // namespace testutil
