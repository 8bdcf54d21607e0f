#pragma once

#include <QImage>

namespace qr {
class QrMatrix;
}

namespace ui {

// The code as a picture at most `side` pixels square: black modules of a
// whole number of pixels each (never scaled, so every edge stays sharp) on
// white, with a quiet zone of 4 modules. Null when even one pixel per module
// does not fit.
QImage QrPicture(const qr::QrMatrix& matrix, int side);

}  // namespace ui
