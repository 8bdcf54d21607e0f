/*
 * Builds frame sequences for WriteGif. Every frame is drawn at 1x with a fixed delay. TurningGlyph
 * draws the glyph upright once per frame and rotates the finished image onto an opaque ground.
 * RunningStripes recolours a mask's opaque pixels, moving the stripe pattern one pixel per frame.
 */
#include "Motion.h"

#include <QPainter>

#include "Canvas.h"
#include "GlyphBook.h"

namespace skin {

namespace {
constexpr int kTurnFrames = 12;
constexpr int kTurnDelay = 6;  // 1/100 s: half a turn in 0.72 s
constexpr int kStripePeriod = 10;
constexpr int kStripeWidth = 4;
constexpr int kStripeDelay = 6;  // one pixel every 60 ms
}  // namespace

Animation TurningGlyph(const GlyphBook& glyphs, const QString& glyph, QSize size, const QRectF& box,
                       const QColor& ground, const QColor& tint) {
    Animation animation;
    // Twelve frames step by 15 degrees, from 0 to 165. The next step, 180, matches frame 0 for a
    // glyph that looks the same after half a turn, so the loop is seamless.
    for (int i = 0; i < kTurnFrames; ++i) {
        QImage frame = NewPicture(size, 1);
        QPainter p(&frame);
        Begin(p, 1);
        p.fillRect(QRect(QPoint(0, 0), size), ground);
        // Draw the glyph upright at 4x, then turn the picture: turning the
        // painter would tint a rotated, clipped box.
        QImage upright = NewPicture(box.size().toSize(), 4);
        {
            QPainter g(&upright);
            Begin(g, 4);
            glyphs.draw(g, glyph, QRectF(QPointF(0, 0), box.size()), tint);
        }
        // Rotates about the box centre, then draws the upright image so it fills the box around
        // that centre.
        p.translate(box.center());
        p.rotate(180.0 * i / kTurnFrames);
        p.translate(-box.width() / 2, -box.height() / 2);
        p.drawImage(QRectF(QPointF(0, 0), box.size()), upright);
        // The painter must end before the frame is copied into the animation.
        p.end();
        animation.frames.push_back(frame);
        animation.delays.push_back(kTurnDelay);
    }
    return animation;
}

Animation RunningStripes(const QImage& shape, const QColor& base, const QColor& stripe) {
    Animation animation;
    for (int i = 0; i < kStripePeriod; ++i) {
        QImage frame(shape.size(), QImage::Format_ARGB32);
        frame.fill(Qt::transparent);
        for (int y = 0; y < shape.height(); ++y) {
            for (int x = 0; x < shape.width(); ++x) {
                // Uses the same 128 alpha threshold as WriteGif, so mask pixels below it stay
                // transparent.
                if (qAlpha(shape.pixel(x, y)) < 128) continue;
                // The double modulo keeps the band in 0..9 when x + y - i is negative. For x = 0,
                // y = 0, i = 3: -3 % 10 is -3, plus 10 gives 7, which is base. As i grows, each
                // stripe moves to larger x + y.
                const int band = ((x + y - i) % kStripePeriod + kStripePeriod) % kStripePeriod;
                frame.setPixelColor(x, y, band < kStripeWidth ? stripe : base);
            }
        }
        animation.frames.push_back(frame);
        animation.delays.push_back(kStripeDelay);
    }
    return animation;
}

}  // namespace skin
