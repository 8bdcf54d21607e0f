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

using testutil::QrModules;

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

        QrModules modules(static_cast<size_t>(matrix->size() + 8));
        for (int y = -4; y < matrix->size() + 4; ++y)
            for (int x = -4; x < matrix->size() + 4; ++x)
                modules[static_cast<size_t>(y + 4)].push_back(matrix->dark(x, y));
        testutil::WritePbm(dir / "matrix.pbm", modules, 4);
        EXPECT_EQ(testutil::DecodeQr(dir / "matrix.pbm"), url);

        for (const qr::TextInk ink : {qr::TextInk::LightOnDark, qr::TextInk::Colours}) {
            const std::string text = qr::QrText(*matrix, ink);
            QrModules shown = testutil::ModulesFromQrText(text);
            // Two module rows per line: the last line's lower half is spare.
            ASSERT_EQ(shown.size(), modules.size() + 1);
            shown.pop_back();
            // Every module where it belongs, the quiet zone of 4 included.
            EXPECT_EQ(shown, modules) << text;
            testutil::WritePbm(dir / "text.pbm", shown, 4);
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
