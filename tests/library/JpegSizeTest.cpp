/*
 * Runs library::JpegSizeOf over hand-built byte strings and checks that it returns the frame size
 * only for well-formed baseline or progressive input. Every malformed or foreign input must give 0
 * by 0. The last check shows that JpegFileSize also answers 0 for a file it cannot read, rather
 * than failing.
 */
#include <gtest/gtest.h>

#include "library/JpegSize.h"

namespace {

// Each int is narrowed to char, so values from 0 to 255 become the raw bytes of the string.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

TEST(JpegSizeTest, ReadsTheFrameHeaderAndRefusesAnythingElse) {
    // SOI, an APP0 segment of 4 bytes, a fill byte, SOF0 for 128 x 72.
    const std::string good = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46, 0xFF, 0xFF,
                                    0xC0, 0x00, 0x11, 0x08, 0x00, 0x48, 0x00, 0x80, 0x03});
    struct Case {
        const char* what;
        std::string bytes;
        int width, height;
    } cases[] = {
        {"baseline frame", good, 128, 72},
        {"progressive frame",
         [&] {
             // Changes one byte of `good` so the frame is progressive, as the case label says; the
             // expected size stays 128 by 72.
             auto s = good;
             s[10] = '\xC2';
             return s;
         }(),
         128, 72},
        {"empty", "", 0, 0},
        {"cut inside the frame header", good.substr(0, 16), 0, 0},
        {"PNG", "\x89PNG\r\n\x1a\n0000000000", 0, 0},
        {"scan before any frame", Bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}), 0, 0},
        {"zero width",
         [&] {
             // Clears the two bytes that the case label calls the width, so a zero width must be
             // refused as 0 by 0.
             auto s = good;
             s[17] = s[16] = 0;
             return s;
         }(),
         0, 0},
        {"segment length below 2", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0, 0}), 0, 0},
    };
    for (const Case& c : cases) {
        const auto size = library::JpegSizeOf(c.bytes);
        EXPECT_EQ(size.width, c.width) << c.what;
        EXPECT_EQ(size.height, c.height) << c.what;
    }
    EXPECT_EQ(library::JpegFileSize("/nonexistent.jpg").width, 0);
}

}  // namespace
