#pragma once

#include <string>

namespace testutil {

// What zbarimg (Debian's zbar-tools, a decoder nobody here wrote) reads from
// the QR codes in an image file: each code's text on a line of its own, or
// "zbarimg: ..." with its complaint when it reads none.
std::string DecodeQr(const std::string& imagePath);

}  // namespace testutil
