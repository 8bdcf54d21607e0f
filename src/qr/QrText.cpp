#include "qr/QrText.h"

#include "qr/QrMatrix.h"

namespace qr {
namespace {

constexpr int kQuietZone = 4;

// The character for a cell whose upper and lower modules are inked or not.
const char* Cell(bool upper, bool lower) {
    if (upper && lower) return "\u2588";  // █
    if (upper) return "\u2580";           // ▀
    if (lower) return "\u2584";           // ▄
    return " ";
}

}  // namespace

std::string QrText(const QrMatrix& matrix, TextInk ink) {
    const bool colours = ink == TextInk::Colours;
    // With colours the ink is black on white and draws the dark modules;
    // without, the terminal's light text draws the light ones.
    const auto inked = [&](int x, int y) { return matrix.dark(x, y) == colours; };
    const int first = -kQuietZone;
    const int end = matrix.size() + kQuietZone;
    std::string text;
    for (int y = first; y < end; y += 2) {
        if (colours) text += "\x1b[30;47m";
        for (int x = first; x < end; ++x) {
            // The count of rows is odd: the last line's lower half lies
            // beyond the quiet zone and stays blank.
            const bool lower = y + 1 < end && inked(x, y + 1);
            text += Cell(inked(x, y), lower);
        }
        if (colours) text += "\x1b[0m";
        text += '\n';
    }
    return text;
}

}  // namespace qr
