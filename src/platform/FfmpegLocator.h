#pragma once

#include <string>

namespace platform {

// The ffmpeg program that thumbnails and conversions run: the one set with
// SetFfmpegProgram, else the one named by ZORVIK_FFMPEG, else
// <resource folder>/ffmpeg/ffmpeg when it can be executed, else "ffmpeg"
// looked up in PATH. Thread-safe.
std::string FfmpegProgram();

// The ffprobe program that reads a video's stream metadata: the one named by
// ZORVIK_FFPROBE, else the "ffprobe" beside the ffmpeg program above when
// that is a path and it can be executed, else "ffprobe" looked up in PATH.
std::string FfprobeProgram();

// Tests and tools point every ffmpeg run at another program; empty goes back
// to the rule above.
void SetFfmpegProgram(const std::string& program);

}  // namespace platform
