/*
 * Renders a window shadow pixel by pixel at a chosen scale. Each pixel centre is mapped back to
 * units and measured against the client rectangle. A shifted gaussian then turns that distance
 * into the alpha of a black pixel.
 */
#include "Shadow.h"

#include <algorithm>
#include <cmath>

namespace skin {

namespace {

// Alpha at the client's edge, out of 255; Falloff only scales it down towards 0.
constexpr double kPeakAlpha = 72;

// Gaussian falloff in units from the edge, shifted so it ends at 0 on `reach`.
double Falloff(double distance, double reach) {
    // Beyond reach the shifted curve would go negative. This also returns 0 for every distance
    // when reach is 0, before sigma could become 0.
    if (distance >= reach) return 0;
    // Reach is three sigmas, so g(reach) is exp(-4.5), about 0.011. Subtracting it and
    // renormalising gives exactly 1 at distance 0 and exactly 0 at reach.
    const double sigma = reach / 3.0;
    auto g = [&](double d) { return std::exp(-d * d / (2 * sigma * sigma)); };
    return (g(distance) - g(reach)) / (1 - g(reach));
}

}  // namespace

QImage Shadow(QSize size, QRect client, int reach, int scale) {
    QImage picture(size * scale, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const double left = client.left(), top = client.top();
    const double right = client.left() + client.width(), bottom = client.top() + client.height();
    for (int y = 0; y < picture.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Pixel centre in units: at scale 2, row 3 maps to (3 + 0.5) / 2 = 1.75.
        const double cy = (y + 0.5) / scale;
        // Distance outside the client along this axis, or 0 within its span. Combined by hypot
        // with dx, it gives the distance to the nearest corner off the sides.
        const double dy = std::max({top - cy, cy - bottom, 0.0});
        for (int x = 0; x < picture.width(); ++x) {
            const double cx = (x + 0.5) / scale;
            const double dx = std::max({left - cx, cx - right, 0.0});
            // These pixels keep the transparent fill.
            if (dx == 0 && dy == 0) continue;  // inside the window
            const int alpha =
                static_cast<int>(std::lround(kPeakAlpha * Falloff(std::hypot(dx, dy), reach)));
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
    return picture;
}

}  // namespace skin
