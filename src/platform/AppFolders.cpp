#include "platform/AppFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

namespace platform {
namespace {

std::mutex g_mutex;
std::optional<std::string> g_dataHome;  // guarded by g_mutex

// An absolute form without trailing "/" (the root folder stays "/").
std::string Normalize(const std::string& dir) {
    std::error_code ec;
    std::string out = std::filesystem::absolute(dir, ec).string();
    if (ec) out = dir;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string RunningExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) return exe.parent_path().string();
    // Without /proc the working folder is the best remaining guess.
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

std::string DefaultDataHome() {
    const char* home = std::getenv("ZORVIK_HOME");
    if (home && *home) return Normalize(home);
    return ProgramDir();
}

}  // namespace

std::string ProgramDir() {
    // The executable does not move while it runs.
    static const std::string folder = Normalize(RunningExecutableFolder());
    return folder;
}

std::string DataHome() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_dataHome) g_dataHome = DefaultDataHome();
    return *g_dataHome;
}

void SetDataHome(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (dir.empty()) {
        g_dataHome.reset();  // back to ZORVIK_HOME or the program folder
    } else {
        g_dataHome = Normalize(dir);
    }
}

}  // namespace platform
