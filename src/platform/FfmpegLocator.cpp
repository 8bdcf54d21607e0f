/*
 * Picks the ffmpeg and ffprobe programs to run. Nothing is cached: the override, the environment
 * and the file checks are consulted on every call. FfprobeProgram starts from FfmpegProgram's
 * result, so moving ffmpeg also moves ffprobe unless ZORVIK_FFPROBE is set.
 */
#include "platform/FfmpegLocator.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/AppFolders.h"

namespace platform {
namespace {

std::mutex g_mutex;
std::string g_override;  // guarded by g_mutex

}  // namespace

std::string FfmpegProgram() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_override.empty()) return g_override;
    }
    if (const char* env = std::getenv("ZORVIK_FFMPEG"); env && *env) return env;
    const std::string bundled = ResourceDir() + "/ffmpeg/ffmpeg";
    // Example: with the resource folder "/usr/share/ZorvikVRClient" this tests
    // "/usr/share/ZorvikVRClient/ffmpeg/ffmpeg" for execute permission.
    if (::access(bundled.c_str(), X_OK) == 0) return bundled;
    return "ffmpeg";
}

std::string FfprobeProgram() {
    if (const char* env = std::getenv("ZORVIK_FFPROBE"); env && *env) return env;
    const std::string ffmpeg = FfmpegProgram();
    // A bare "ffmpeg" has no slash, so ffprobe is left to PATH as well; "/opt/ff/ffmpeg" gives
    // "/opt/ff/ffprobe".
    if (const auto slash = ffmpeg.rfind('/'); slash != std::string::npos) {
        const std::string beside = ffmpeg.substr(0, slash + 1) + "ffprobe";
        if (::access(beside.c_str(), X_OK) == 0) return beside;
    }
    return "ffprobe";
}

void SetFfmpegProgram(const std::string& program) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = program;
}

}  // namespace platform
