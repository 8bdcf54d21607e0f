#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "common/TestUtil.h"
#include "platform/FfmpegLocator.h"

namespace {

// ffprobe comes with ffmpeg: the one beside the ffmpeg in use, when there is
// one that can be run, else the environment's, else PATH's.
TEST(FfmpegLocatorTest, FfprobeBesideFfmpeg) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "ffmpeg", "");
    testutil::WriteFile(dir / "ffprobe", "#!/bin/sh\n");
    platform::SetFfmpegProgram(dir / "ffmpeg");
    EXPECT_EQ(platform::FfprobeProgram(), "ffprobe");
    ASSERT_EQ(::chmod((dir / "ffprobe").c_str(), 0755), 0);
    EXPECT_EQ(platform::FfprobeProgram(), dir / "ffprobe");
    ::setenv("ZORVIK_FFPROBE", "/opt/probe", 1);
    EXPECT_EQ(platform::FfprobeProgram(), "/opt/probe");
    ::unsetenv("ZORVIK_FFPROBE");
    platform::SetFfmpegProgram("");
}

}  // namespace
