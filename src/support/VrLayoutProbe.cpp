#include "support/VrLayoutProbe.h"

#include <chrono>

#include "platform/ChildProcess.h"
#include "platform/FfmpegLocator.h"
#include "support/VrLayoutDecision.h"
#include "support/VrNameTags.h"
#include "support/VrSideData.h"

namespace support {
namespace {

// ffprobe reads only the headers; a file on a slow or hung mount must not
// hold the entry's load (and the shutdown waiting for it) for longer.
constexpr std::chrono::seconds kProbeTimeout{10};

// ffprobe's JSON is a few hundred bytes; more is no answer of the kind asked.
constexpr std::size_t kMaxOutputBytes = 1 << 20;

}  // namespace

VrHints ProbeVrMetadata(const std::string& path) {
    platform::ChildProcess child;
    // Standard error shares the pipe: -v quiet keeps it out of the JSON. "V"
    // skips cover pictures; "-i" keeps a name starting with "-" a file name.
    if (!child.Start(platform::FfprobeProgram(),
                     {"-v", "quiet", "-print_format", "json", "-show_entries",
                      "stream=width,height:stream_tags=stereo_mode:stream_side_data",
                      "-select_streams", "V:0", "-i", path}))
        return {};
    const auto deadline = std::chrono::steady_clock::now() + kProbeTimeout;
    std::string output;
    std::string chunk;
    bool complete = false;
    for (;;) {
        const auto result = child.Read(chunk, 65536, 100);
        if (result == platform::ChildProcess::ReadResult::End) {
            complete = true;
            break;
        }
        if (result == platform::ChildProcess::ReadResult::Data) output += chunk;
        if (output.size() > kMaxOutputBytes || std::chrono::steady_clock::now() > deadline) {
            child.Kill();
            break;
        }
    }
    const platform::ChildOutcome outcome = child.Wait();
    const bool answered =
        complete && outcome.kind == platform::ChildOutcome::Kind::Exited && outcome.exitCode == 0;
    return answered ? VrHintsFromProbeJson(output) : VrHints{};
}

VrLayout ProbeVrLayout(const std::string& path, int width, int height) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return DecideVrLayout(ProbeVrMetadata(path), VrHintsFromName(name), width, height);
}

}  // namespace support
