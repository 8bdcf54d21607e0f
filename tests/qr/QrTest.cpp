// The play page's QR code: what libqrencode makes and what the terminal
// shows must both read back as the address, through a decoder of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/QrDecode.h"
#include "common/TestUtil.h"
#include "qr/PlayPageUrl.h"
#include "qr/QrMatrix.h"
#include "qr/QrText.h"

namespace {

using Grid = std::vector<std::vector<bool>>;  // [y][x], true dark

// A plain PBM (1 dark) with each module `scale` pixels wide.
void WritePbm(const std::string& path, const Grid& grid, int scale) {
    const int h = static_cast<int>(grid.size());
    const int w = h == 0 ? 0 : static_cast<int>(grid[0].size());
    std::string out = "P1\n" + std::to_string(w * scale) + " " + std::to_string(h * scale) + "\n";
    for (int y = 0; y < h * scale; ++y) {
        for (int x = 0; x < w * scale; ++x)
            out +=
                grid[static_cast<size_t>(y / scale)][static_cast<size_t>(x / scale)] ? "1 " : "0 ";
        out += '\n';
    }
    testutil::WriteFile(path, out);
}

// Reads the text form back into modules, as a terminal would show them:
// with colours, ink is dark; without, ink is the light text on a dark ground.
Grid GridFromText(const std::string& text, qr::TextInk ink) {
    const bool inkIsDark = ink == qr::TextInk::Colours;
    Grid grid;
    size_t at = 0;
    while (at < text.size()) {
        std::vector<bool> upper, lower;
        while (at < text.size() && text[at] != '\n') {
            if (text.compare(at, 2, "\x1b[") == 0) {  // a colour sequence
                at = text.find('m', at) + 1;
                continue;
            }
            bool up = false, down = false;
            if (text.compare(at, 3, "\u2588") == 0) {
                up = down = true;
                at += 3;
            } else if (text.compare(at, 3, "\u2580") == 0) {
                up = true;
                at += 3;
            } else if (text.compare(at, 3, "\u2584") == 0) {
                down = true;
                at += 3;
            } else {
                EXPECT_EQ(text[at], ' ') << "unexpected byte at " << at;
                at += 1;
            }
            upper.push_back(up == inkIsDark);
            lower.push_back(down == inkIsDark);
        }
        ++at;  // the line's end
        grid.push_back(upper);
        grid.push_back(lower);
    }
    return grid;
}

TEST(QrTest, PlayPageUrlIsTheAddressOnTheHttpPort) {
    EXPECT_EQ(qr::PlayPageUrl("192.168.1.20"), "http://192.168.1.20:11717/play/");
}

// The strong check: the matrix, and the text read back from the terminal's
// characters, are each decoded by zbarimg to the very URL.
TEST(QrTest, MatrixAndTextDecodeToTheUrl) {
    testutil::TempDir dir;
    for (const std::string address : {"127.0.0.1", "10.0.0.5", "192.168.100.200"}) {
        const std::string url = qr::PlayPageUrl(address);
        const auto matrix = qr::QrMatrix::Encode(url);
        ASSERT_TRUE(matrix) << url;
        // Error level M keeps an address at version 2 or 3 (25 or 29 modules).
        EXPECT_LE(matrix->size(), 29) << url;

        Grid modules(static_cast<size_t>(matrix->size() + 8));
        for (int y = -4; y < matrix->size() + 4; ++y)
            for (int x = -4; x < matrix->size() + 4; ++x)
                modules[static_cast<size_t>(y + 4)].push_back(matrix->dark(x, y));
        WritePbm(dir / "matrix.pbm", modules, 4);
        EXPECT_EQ(testutil::DecodeQr(dir / "matrix.pbm"), url);

        for (const qr::TextInk ink : {qr::TextInk::LightOnDark, qr::TextInk::Colours}) {
            const std::string text = qr::QrText(*matrix, ink);
            Grid shown = GridFromText(text, ink);
            // Two module rows per line: the last line's lower half is spare.
            ASSERT_EQ(shown.size(), modules.size() + 1);
            shown.pop_back();
            // Every module where it belongs, the quiet zone of 4 included.
            EXPECT_EQ(shown, modules) << text;
            WritePbm(dir / "text.pbm", shown, 4);
            EXPECT_EQ(testutil::DecodeQr(dir / "text.pbm"), url) << text;
        }
    }
}

TEST(QrTest, TextWithoutColoursHasNoEscapes) {
    const auto matrix = qr::QrMatrix::Encode(qr::PlayPageUrl("127.0.0.1"));
    ASSERT_TRUE(matrix);
    const std::string plain = qr::QrText(*matrix, qr::TextInk::LightOnDark);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    // Each line opens and closes its colours, so a cut output leaves none on.
    const std::string coloured = qr::QrText(*matrix, qr::TextInk::Colours);
    size_t lines = 0;
    for (size_t at = coloured.find('\n'); at != std::string::npos;
         at = coloured.find('\n', at + 1), ++lines)
        EXPECT_EQ(coloured.compare(at - 4, 4, "\x1b[0m"), 0) << "line " << lines;
    EXPECT_EQ(lines, static_cast<size_t>((matrix->size() + 9) / 2));
}

TEST(QrTest, NothingToEncodeOrTooMuchGivesNoCode) {
    EXPECT_FALSE(qr::QrMatrix::Encode(""));
    // A version 40 code at level M holds 2331 bytes.
    EXPECT_TRUE(qr::QrMatrix::Encode(std::string(2331, 'a')));
    EXPECT_FALSE(qr::QrMatrix::Encode(std::string(2332, 'a')));
}

}  // namespace
