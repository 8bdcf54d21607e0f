/*
 * Decodes every frame of a skin picture with QImageReader up front, then steps through the frames
 * with a single-shot timer that is restarted with each frame's own delay. Animation starts only
 * while the widget is shown and has at least two frames. Hiding stops the timer, and showing again
 * resumes from the frame it had reached. Painting maps a source rectangle of the current frame,
 * chosen by the draw mode, onto a target rectangle.
 */
#include "ui/controls/CGIFImage.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "ui/skin/SkinFolder.h"

namespace {

struct Placement {
    QRect target;
    QRect source;
};

// Source rectangles may reach past the frame, and paintEvent clips them. For example, mode 12 on a
// 48 by 96 picture asks for (0, 48, 48, 96), which is clipped to the lower 48 by 48.
Placement Place(int mode, QSize widget, QSize picture) {
    const int w = picture.width();
    const int h = picture.height();
    const QRect square(0, 0, 48, 48);
    switch (mode) {
        case 1:
            return {QRect(QPoint(0, 0), widget), QRect(0, 18, w, h / 2)};
        case 2:
            return {QRect(0, 0, 50, 16), QRect(0, 36, w, h)};
        case 10:
            return {square, QRect(0, 0, w, h / 2)};
        case 11:
            return {square, QRect(0, 48, w, h / 2)};
        case 12:
            return {square, QRect(0, 48, w, h)};
        default:
            return {QRect(QPoint(0, 0), widget), QRect(0, 0, w, h / 2)};
    }
}

}  // namespace

CGIFImage::CGIFImage(QWidget* parent) : QWidget(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &CGIFImage::Advance);
}

void CGIFImage::Load(const QString& skinName) {
    timer_.stop();
    frames_.clear();
    delays_.clear();
    // A new picture always starts from its first frame.
    current_ = 0;

    QImageReader reader(ui::SkinPath(skinName));
    while (true) {
        QImage frame = reader.read();
        if (frame.isNull()) break;
        frames_.push_back(std::move(frame));
        // After reading a frame, the reader holds that frame's own delay.
        delays_.push_back(std::max(reader.nextImageDelay(), kMinFrameDelayMs));
        // Stops once the reader has no more frames, so a still picture yields a single frame.
        if (!reader.canRead()) break;
    }
    update();
    // A picture loaded into a shown widget starts at once; otherwise showEvent starts it.
    if (isVisible()) Start();
}

void CGIFImage::SetDrawMode(int mode) {
    mode_ = mode;
    update();
}

int CGIFImage::FrameDelay(int frame) const {
    if (frame < 0 || frame >= delays_.size()) return 0;
    return delays_[frame];
}

void CGIFImage::Start() {
    // A single frame needs no timer. A timer that is already running is not restarted, so its
    // pending delay still applies.
    if (frames_.size() < 2 || timer_.isActive()) return;
    timer_.start(delays_[current_]);
}

void CGIFImage::Advance() {
    // After the last frame it wraps to frame 0, so the animation loops forever.
    current_ = (current_ + 1) % int(frames_.size());
    update();
    timer_.start(delays_[current_]);
    emit frameChanged(current_);
}

void CGIFImage::showEvent(QShowEvent* event) {
    Start();
    QWidget::showEvent(event);
}

void CGIFImage::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void CGIFImage::paintEvent(QPaintEvent*) {
    if (frames_.isEmpty()) return;
    const QImage& frame = frames_[current_];
    Placement place = Place(mode_, size(), frame.size());
    place.source = place.source.intersected(frame.rect());
    // A source that lies wholly outside the frame falls back to the whole frame.
    if (place.source.isEmpty()) place.source = frame.rect();
    QPainter painter(this);
    painter.drawImage(place.target, frame, place.source);
}
