#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/MediaProbe.h"

namespace {

// Runs in a process of its own: the library is looked up once per process.
// ctest also runs it with ZORVIK_MEDIAINFO_LIB naming a library that lacks the
// entry points.
TEST(MediaProbeWithoutLibrary, EveryValueSaysSo) {
    ::setenv("ZORVIK_MEDIAINFO_LIB", "libzorvik-no-such-mediainfo.so.0", 0);
    const support::MediaProbeResult r = support::ProbeMediaFile("/dev/null");
    const std::string unavailable = "Unable to load MediaInfo.dll";
    EXPECT_EQ(r.Duration, unavailable);
    EXPECT_EQ(r.FileSize, unavailable);
    EXPECT_EQ(r.Width, unavailable);
    EXPECT_EQ(r.Height, unavailable);
}

}  // namespace
