#include "ui/controls/CMyProgressBar.h"

#include <QPainter>
#include <algorithm>

namespace {
const QColor kFill(0xF7, 0xF7, 0xF7);
const QColor kBorder(0xD6, 0xD6, 0xD6);
const QColor kBar(0xEE, 0x8E, 0x31);
}  // namespace

CMyProgressBar::CMyProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    Mirror();
}

void CMyProgressBar::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    Mirror();
    update();
}

void CMyProgressBar::SetPos(int pos) {
    pos_ = pos;
    Mirror();
    update();
}

// Keeps the base class's range and value (what accessibility reads) in step;
// it refuses a value outside its range, so that one is clamped.
void CMyProgressBar::Mirror() {
    const int low = std::min(lower_, upper_);
    const int high = std::max(lower_, upper_);
    setRange(low, high);
    setValue(std::clamp(pos_, low, high));
}

int CMyProgressBar::FillWidth() const {
    if (upper_ == lower_) return 0;
    const qint64 span = qint64(upper_) - lower_;
    const qint64 fill = (qint64(pos_) - lower_) * width() / span;
    return int(std::clamp<qint64>(fill, 0, width()));
}

void CMyProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kFill);
    painter.setPen(kBorder);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.fillRect(QRect(0, 0, FillWidth(), height()), kBar);
}
