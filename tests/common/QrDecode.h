#pragma once

#include <string>
#include <vector>

namespace testutil {

// What zbarimg (Debian's zbar-tools, a decoder nobody here wrote) reads from
// the QR codes in an image file: each code's text on a line of its own, or
// "zbarimg: ..." with its complaint when it reads none.
std::string DecodeQr(const std::string& imagePath);

// Modules as [y][x], true dark.
using QrModules = std::vector<std::vector<bool>>;

// Reads a QR code drawn in text with "▀", "▄", "█" and blanks back into
// modules, two rows per line, as a terminal shows it: behind ANSI black on
// white the characters are dark ink, otherwise light text on a dark ground.
QrModules ModulesFromQrText(const std::string& text);

// A plain PBM with each module `scale` pixels wide.
void WritePbm(const std::string& path, const QrModules& modules, int scale);

}  // namespace testutil
