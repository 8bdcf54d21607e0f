#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transcode/ConvertPreset.h"

namespace transcode {

// True when an "-encoders" listing names the encoder.
bool EncoderListed(std::string_view encoderList, std::string_view encoder);

// "libfdk_aac" when the program lists it among its encoders, else ffmpeg's
// native "aac", which takes the same options. The program is asked once; the
// answer is kept for the rest of the process. Thread-safe.
std::string AudioEncoderFor(const std::string& program);

// The conversion's arguments (after the program name), no shell involved:
// -i SOURCE -acodec ENC -ar 44100 -b:a 128K -ac 2 -vcodec libx264
// -r 24000/1001 -s WxH -b:v NK -strict unofficial TARGET
// The last option keeps the source's VR layout metadata in the MP4.
std::vector<std::string> TranscodeArguments(const std::string& source, const TargetFormat& format,
                                            const std::string& target,
                                            const std::string& audioEncoder);

// What the transcoder's output says about progress. `seen` when a line held
// "time=" within its first 100 characters; then `elapsedSeconds` is the
// hours:minutes:seconds that follow it in the latest such line, or nothing
// when those do not parse (ffmpeg prints "N/A" before it knows a time).
struct ChunkProgress {
    bool seen = false;
    std::optional<std::uint32_t> elapsedSeconds;
};

// One line (without its end) under the rule above.
ChunkProgress ParseProgressLine(std::string_view line);

// Reads progress from the output chunks as they arrive. ffmpeg writes each
// progress report at once, ended by "\r", but one read may bring a report
// together with other output (the stream summary it prints when encoding
// starts, or a report and the final one): each line of a chunk is therefore
// looked at on its own, and a line cut by the end of a read is completed by
// the next one.
class ProgressScanner {
public:
    // The progress in the lines this chunk completes.
    ChunkProgress Feed(std::string_view chunk);
    // The output has ended: the progress in the unterminated last line.
    ChunkProgress Finish();

private:
    std::string partial_;    // the start of a line not ended yet
    bool skipping_ = false;  // the rest of an overlong line is being passed over
};

// elapsed × 100 ÷ whole seconds of the duration (milliseconds), at most 100.
// A duration under one second has no whole second to divide by: 0 until the
// job ends (a finished job shows 100).
int PercentOf(std::uint32_t elapsedSeconds, std::int64_t durationMs);

}  // namespace transcode
