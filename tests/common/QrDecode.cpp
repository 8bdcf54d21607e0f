/*
 * Helpers that turn a QR code printed as terminal text into a grid of modules, write such a grid
 * as a plain PBM image, and read an image back with the zbarimg tool. The grid from
 * ModulesFromQrText can go to WritePbm, and DecodeQr can then read that file, so a test can check
 * what the printed text carries.
 */
#include "common/QrDecode.h"

#include <gtest/gtest.h>

#include "common/TestUtil.h"

namespace testutil {

std::string DecodeQr(const std::string& imagePath) {
    std::string output;
    // Only the QR decoder is enabled and the payload is printed raw. A nonzero exit returns a
    // "zbarimg: exit" text, so comparing it with the payload fails and shows the reason.
    const int status = RunCommand(
        "zbarimg --nodbus --quiet --raw -Sdisable -Sqrcode.enable '" + imagePath + "'", &output);
    if (status != 0) return "zbarimg: exit " + std::to_string(status) + ": " + output;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

QrModules ModulesFromQrText(const std::string& text) {
    // Black-on-white colour codes mean the drawn block halves are the dark modules; otherwise the
    // spaces are.
    const bool inkIsDark = text.find("\x1b[30;47m") != std::string::npos;
    QrModules modules;
    size_t at = 0;
    while (at < text.size()) {
        std::vector<bool> upper, lower;
        while (at < text.size() && text[at] != '\n') {
            if (text.compare(at, 2, "\x1b[") == 0) {  // a colour sequence
                at = text.find('m', at) + 1;
                continue;
            }
            bool up = false, down = false;
            // Each character holds two module rows: the full block fills both, the upper-half
            // block the top one, the lower-half block the bottom one. Each is three bytes in
            // UTF-8.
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
        modules.push_back(upper);
        modules.push_back(lower);
    }
    return modules;
}

void WritePbm(const std::string& path, const QrModules& modules, int scale) {
    const size_t h = modules.size();
    const size_t w = h == 0 ? 0 : modules[0].size();
    const size_t s = static_cast<size_t>(scale);
    // This is a plain "P1" bitmap where 1 is dark. Each module becomes scale×scale pixels, so 21
    // modules at scale 4 give 84×84.
    std::string out = "P1\n" + std::to_string(w * s) + " " + std::to_string(h * s) + "\n";
    for (size_t y = 0; y < h * s; ++y) {
        for (size_t x = 0; x < w * s; ++x) out += modules[y / s][x / s] ? "1 " : "0 ";
        out += '\n';
    }
    WriteFile(path, out);
}

}  // namespace testutil
