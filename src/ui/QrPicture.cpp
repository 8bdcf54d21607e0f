/*
 * Renders a QR module matrix into an RGB32 image by writing black pixels directly into its scan
 * lines.
 */
#include "ui/QrPicture.h"

#include "qr/QrMatrix.h"

namespace ui {

namespace {
constexpr int kQuietZone = 4;
}

QImage QrPicture(const qr::QrMatrix& matrix, int side) {
    const int modules = matrix.size() + 2 * kQuietZone;
    // Integer division keeps every module the same whole number of pixels. For example, a
    // 25-module code plus 8 quiet-zone modules is 33, so side 200 gives 6 px modules and a 198 px
    // image.
    const int module = side / modules;
    if (module < 1) return {};
    QImage picture(modules * module, modules * module, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Only dark modules are written, offset by the quiet zone; the white fill already covers
    // everything else.
    for (int y = 0; y < matrix.size(); ++y)
        for (int x = 0; x < matrix.size(); ++x)
            if (matrix.dark(x, y))
                for (int dy = 0; dy < module; ++dy) {
                    auto* line =
                        reinterpret_cast<QRgb*>(picture.scanLine((y + kQuietZone) * module + dy));
                    for (int dx = 0; dx < module; ++dx)
                        line[(x + kQuietZone) * module + dx] = qRgb(0, 0, 0);
                }
    return picture;
}

}  // namespace ui
