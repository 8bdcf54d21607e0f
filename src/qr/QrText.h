#pragma once

#include <string>

namespace qr {

class QrMatrix;

// How a terminal shows the code. A scanner needs dark modules on a light
// ground, so the characters must know which of the two the terminal's
// text colour is.
enum class TextInk {
    // Plain characters for the common dark terminal with light text: the
    // blocks draw the light modules and the quiet zone, dark modules stay
    // blank. On a light terminal this reads as a negative.
    LightOnDark,
    // ANSI colours (black on white) around each line: right on any
    // terminal, for a standard output that is one.
    Colours,
};

// The code with a quiet zone of 4 modules, two module rows per text line
// drawn with "▀", "▄", "█" and blanks, one column per module. Lines end in
// '\n'.
std::string QrText(const QrMatrix& matrix, TextInk ink);

}  // namespace qr
