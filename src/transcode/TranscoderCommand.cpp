#include "transcode/TranscoderCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ChildProcess.h"
#include "support/LogRecorder.h"

namespace transcode {
namespace {

constexpr std::chrono::seconds kProbeTimeout{5};

// The number of leading characters of a chunk that are searched.
constexpr std::size_t kSearchedChars = 100;

// A line is at most this long before it is judged without its end: 100
// characters of up to four bytes.
constexpr std::size_t kMaxPartialBytes = 4 * kSearchedChars;

// The byte length of the first `chars` UTF-8 characters of `text`.
std::size_t PrefixBytes(std::string_view text, std::size_t chars) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80 && seen++ == chars) return i;
    }
    return text.size();
}

std::optional<std::uint32_t> ParseClock(std::string_view text) {
    std::uint32_t parts[3] = {0, 0, 0};
    std::size_t part = 0;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(c - '0');
            digits = true;
        } else if (c == ':' && digits && part < 2) {
            ++part;
            digits = false;
        } else {
            break;  // the fraction after the seconds, or something that is no time
        }
    }
    if (part != 2 || !digits || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

}  // namespace

bool EncoderListed(std::string_view encoderList, std::string_view encoder) {
    // Lines look like " A..... libfdk_aac           Fraunhofer FDK AAC".
    std::size_t at = 0;
    while ((at = encoderList.find(encoder, at)) != std::string_view::npos) {
        const std::size_t end = at + encoder.size();
        const bool startsWord = at > 0 && encoderList[at - 1] == ' ';
        const bool endsWord = end == encoderList.size() || encoderList[end] == ' ' ||
                              encoderList[end] == '\n' || encoderList[end] == '\r';
        if (startsWord && endsWord) return true;
        at = end;
    }
    return false;
}

std::string AudioEncoderFor(const std::string& program) {
    static std::mutex mutex;
    static std::map<std::string, std::string> answers;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = answers.find(program); it != answers.end()) return it->second;

    std::string listing;
    platform::ChildProcess child;
    if (child.Start(program, {"-hide_banner", "-encoders"})) {
        // A program that does not answer in time is taken to have no libfdk_aac.
        const auto deadline = std::chrono::steady_clock::now() + kProbeTimeout;
        std::string chunk;
        for (;;) {
            const auto result = child.Read(chunk, 65536, 100);
            if (result == platform::ChildProcess::ReadResult::End) break;
            listing += chunk;
            if (std::chrono::steady_clock::now() > deadline) {
                child.Kill();
                break;
            }
        }
        child.Wait();
    }
    const std::string encoder = EncoderListed(listing, "libfdk_aac") ? "libfdk_aac" : "aac";
    support::LogPost("audio encoder " + encoder + " for " + program, "TranscodeJob");
    answers.emplace(program, encoder);
    return encoder;
}

std::vector<std::string> TranscodeArguments(const std::string& source, const TargetFormat& format,
                                            const std::string& target,
                                            const std::string& audioEncoder) {
    // The mp4 muxer writes the source's stereo (st3d) and spherical (sv3d)
    // boxes only when unofficial extensions are allowed; without them a
    // headset shows a VR video as a flat one.
    return {"-i",      source,
            "-acodec", audioEncoder,
            "-ar",     "44100",
            "-b:a",    "128K",
            "-ac",     "2",
            "-vcodec", "libx264",
            "-r",      "24000/1001",
            "-s",      std::to_string(format.width) + "x" + std::to_string(format.height),
            "-b:v",    std::to_string(format.videoKbps) + "K",
            "-strict", "unofficial",
            target};
}

ChunkProgress ParseProgressLine(std::string_view line) {
    ChunkProgress result;
    const std::string_view head = line.substr(0, PrefixBytes(line, kSearchedChars));
    const std::size_t at = head.find("time=");
    if (at == std::string_view::npos) return result;
    result.seen = true;
    result.elapsedSeconds = ParseClock(head.substr(at + 5, 8));
    return result;
}

ChunkProgress ProgressScanner::Feed(std::string_view chunk) {
    ChunkProgress result;
    auto take = [&result](std::string_view line) {
        const ChunkProgress p = ParseProgressLine(line);
        if (!p.seen) return;
        result.seen = true;
        if (p.elapsedSeconds) result.elapsedSeconds = p.elapsedSeconds;
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        if (chunk[i] != '\r' && chunk[i] != '\n') continue;
        if (skipping_) {
            skipping_ = false;
        } else if (partial_.empty()) {
            take(chunk.substr(start, i - start));
        } else {
            partial_.append(chunk.substr(start, i - start));
            take(partial_);
            partial_.clear();
        }
        start = i + 1;
    }
    if (!skipping_) partial_.append(chunk.substr(start));
    // Only the first 100 characters of a line count: a line that grows past
    // them is judged now, and the rest of it is skipped.
    if (partial_.size() > kMaxPartialBytes) {
        take(partial_);
        partial_.clear();
        skipping_ = true;
    }
    return result;
}

ChunkProgress ProgressScanner::Finish() {
    const ChunkProgress result = ParseProgressLine(partial_);
    partial_.clear();
    skipping_ = false;
    return result;
}

int PercentOf(std::uint32_t elapsedSeconds, std::int64_t durationMs) {
    const auto durationSeconds =
        durationMs > 0 ? static_cast<std::uint32_t>(durationMs / 1000) : std::uint32_t{0};
    if (durationSeconds == 0) return 0;
    const std::uint64_t percent = std::uint64_t{elapsedSeconds} * 100 / durationSeconds;
    return percent > 100 ? 100 : static_cast<int>(percent);
}

}  // namespace transcode
