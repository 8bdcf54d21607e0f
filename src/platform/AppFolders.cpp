/*
 * Works out the program, resource and data folders of the running process. ProgramDir and
 * ResourceDir are computed on first call and kept in function statics for the rest of the run.
 * DataHome is computed lazily under g_mutex, and SetDataHome can replace or clear it at any time.
 * The layout rules themselves sit in InstalledResourceDir and DefaultDataHomeFor, which take the
 * executable folder and environment as arguments so they can be checked apart from the live
 * process; the other functions feed them the real values.
 */
#include "platform/AppFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

namespace platform {
namespace {

std::mutex g_mutex;
// Empty until DataHome first computes the default, and again after SetDataHome(""); the next
// DataHome call then reads the environment as it stands at that moment.
std::optional<std::string> g_dataHome;  // guarded by g_mutex

// An absolute form without trailing "/" (the root folder stays "/").
std::string Normalize(const std::string& dir) {
    std::error_code ec;
    std::string out = std::filesystem::absolute(dir, ec).string();
    // If absolute() fails the text is kept as given, possibly relative. Example: "/opt/x//"
    // becomes "/opt/x", while "/" stays "/".
    if (ec) out = dir;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string RunningExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The link names the executable file itself, so its parent is the folder.
    if (!ec && exe.has_parent_path()) return exe.parent_path().string();
    // Without /proc the working folder is the best remaining guess.
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string UserHome() {
    const char* home = std::getenv("HOME");
    // An empty or relative HOME is passed over in favour of the password database entry.
    if (home && *home == '/') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

}  // namespace

std::string InstalledResourceDir(const std::string& programDir) {
    const std::filesystem::path program(programDir);
    // Example: "/usr/bin" gives "/usr/share/ZorvikVRClient", returned only if that folder exists;
    // "/home/u/build" gives "" because its last component is not "bin".
    if (program.filename() != "bin") return "";
    const std::string share =
        (program.parent_path() / "share" / kProgramName).lexically_normal().string();
    return IsFolder(share) ? share : "";
}

std::string DefaultDataHomeFor(const std::string& programDir, const char* zorvikHome,
                               const char* xdgDataHome, const std::string& home) {
    if (zorvikHome && *zorvikHome) return Normalize(zorvikHome);
    // A copy that is not installed keeps its data beside the executable, whatever XDG_DATA_HOME
    // says.
    if (InstalledResourceDir(programDir).empty()) return programDir;
    // The base directory rules: a relative XDG_DATA_HOME is to be ignored.
    std::string base;
    if (xdgDataHome && *xdgDataHome == '/') {
        base = xdgDataHome;
    } else if (!home.empty()) {
        base = home + "/.local/share";
    } else {
        return programDir;  // nowhere else to go; the start-up check reports it
    }
    return Normalize(base + "/" + kProgramName);
}

std::string ProgramDir() {
    // The executable does not move while it runs.
    static const std::string folder = Normalize(RunningExecutableFolder());
    return folder;
}

std::string ResourceDir() {
    static const std::string folder = [] {
        const std::string installed = InstalledResourceDir(ProgramDir());
        return installed.empty() ? ProgramDir() : installed;
    }();
    return folder;
}

bool IsInstalledCopy() { return ResourceDir() != ProgramDir(); }

std::string DataHome() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_dataHome)
        g_dataHome = DefaultDataHomeFor(ProgramDir(), std::getenv("ZORVIK_HOME"),
                                        std::getenv("XDG_DATA_HOME"), UserHome());
    return *g_dataHome;
}

void SetDataHome(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (dir.empty()) {
        g_dataHome.reset();  // back to the default
    } else {
        // A relative dir is resolved against the working folder at the time of this call, not at
        // the time DataHome is later read.
        g_dataHome = Normalize(dir);
    }
}

}  // namespace platform
