#include "library/ThumbnailCommand.h"

#include <cstdio>

namespace library {

namespace {

// A clip must run this far past the seek point for a frame to be there.
constexpr std::int64_t kTailMs = 1000;

// Output options shared by both commands: overwrite, one 128x72 JPEG.
void AddOutput(std::vector<std::string>& args, const std::string& output) {
    args.insert(args.end(), {"-y", "-f", "image2", "-s", "128x72", "-vframes", "1", output});
}

}  // namespace

std::int64_t ThumbnailSeekMs(std::int64_t durationMs) {
    if (durationMs > 0 && durationMs < kThumbnailSeekMs + kTailMs) return durationMs / 2;
    return kThumbnailSeekMs;
}

std::string SeekText(std::int64_t ms) {
    if (ms < 0) ms = 0;
    const std::int64_t seconds = ms / 1000;
    char text[40];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    std::string result = text;
    if (ms % 1000 != 0) {
        std::snprintf(text, sizeof text, ".%03lld", static_cast<long long>(ms % 1000));
        result += text;
    }
    return result;
}

std::vector<std::string> ExactThumbnailArguments(const std::string& input,
                                                 const std::string& output, std::int64_t seekMs) {
    // Seeking before the input keeps it fast for long videos.
    std::vector<std::string> args{"-ss", SeekText(seekMs), "-i", input};
    AddOutput(args, output);
    return args;
}

std::vector<std::string> KeyFrameThumbnailArguments(const std::string& input,
                                                    const std::string& output,
                                                    std::int64_t seekMs) {
    // The seek lands on the key frame before the point; with the default
    // accurate seek the frames before the point are dropped, so the picture
    // is the next key frame, and none when there is no next one. One decoder
    // thread: setting up frame threads costs more than the two or three
    // key frames decoded here.
    std::vector<std::string> args{"-threads", "1", "-skip_frame", "nokey"};
    args.insert(args.end(), {"-ss", SeekText(seekMs), "-i", input});
    AddOutput(args, output);
    return args;
}

}  // namespace library
