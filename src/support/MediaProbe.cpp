#include "support/MediaProbe.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace support {
namespace {

constexpr const char* kUnavailable = "Unable to load MediaInfo.dll";
constexpr const char* kDefaultLibrary = "libmediainfo.so.0";

// The library's C interface, narrow-character flavour. Its enums are plain C
// enums, passed as int.
enum StreamKind : int { kStreamGeneral = 0, kStreamVideo = 1 };
enum InfoKind : int { kInfoName = 0, kInfoText = 1 };

using NewFn = void* (*)();
using OpenFn = std::size_t (*)(void* handle, const char* path);
using GetFn = const char* (*)(void* handle, int streamKind, std::size_t streamNumber,
                              const char* parameter, int infoKind, int searchKind);
using CloseFn = void (*)(void* handle);
using DeleteFn = void (*)(void* handle);

// Loaded on the first probe and kept for the life of the process. After
// Load() the members are read-only, so probes on any thread may use them.
struct MediaInfoLibrary {
    void* module = nullptr;
    NewFn newHandle = nullptr;
    OpenFn open = nullptr;
    GetFn get = nullptr;
    CloseFn close = nullptr;
    DeleteFn deleteHandle = nullptr;

    bool available() const { return module != nullptr; }

    template <typename Fn>
    bool Resolve(Fn* fn, const char* symbol) {
        *fn = reinterpret_cast<Fn>(::dlsym(module, symbol));
        return *fn != nullptr;
    }

    void Load() {
        // ZORVIK_MEDIAINFO_LIB names another library file (a newer build, or
        // a missing one to see the program without it).
        const char* name = std::getenv("ZORVIK_MEDIAINFO_LIB");
        if (!name || !*name) name = kDefaultLibrary;
        module = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!module) return;
        if (!Resolve(&newHandle, "MediaInfoA_New") || !Resolve(&open, "MediaInfoA_Open") ||
            !Resolve(&get, "MediaInfoA_Get") || !Resolve(&close, "MediaInfoA_Close") ||
            !Resolve(&deleteHandle, "MediaInfoA_Delete")) {
            ::dlclose(module);
            *this = MediaInfoLibrary{};
        }
    }
};

const MediaInfoLibrary& Library() {
    static MediaInfoLibrary library;
    static std::once_flag once;
    std::call_once(once, [] { library.Load(); });
    return library;
}

}  // namespace

MediaProbeResult ProbeMediaFile(const std::string& path) {
    const MediaInfoLibrary& lib = Library();
    void* handle = lib.available() ? lib.newHandle() : nullptr;
    if (!handle) return {kUnavailable, kUnavailable, kUnavailable, kUnavailable};

    lib.open(handle, path.c_str());
    // The returned text lives only until the next call on the handle: copy it.
    auto get = [&](int streamKind, const char* parameter) {
        const char* value = lib.get(handle, streamKind, 0, parameter, kInfoText, kInfoName);
        return std::string(value ? value : "");
    };
    MediaProbeResult result;
    result.Duration = get(kStreamGeneral, "Duration");
    result.FileSize = get(kStreamGeneral, "FileSize");
    result.Width = get(kStreamVideo, "Width");
    result.Height = get(kStreamVideo, "Height");
    lib.close(handle);
    lib.deleteHandle(handle);
    return result;
}

}  // namespace support
