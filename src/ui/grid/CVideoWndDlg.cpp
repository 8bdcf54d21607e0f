/*
 * Draws one grid tile from a copied VideoEntry and turns clicks and Space into toggle requests.
 * SetEntry compares the new entry with the old one to reshorten the name, reload the thumbnail,
 * show or hide the converting animation and tell screen readers what changed. paintEvent then
 * draws the background, picture, state badge or overlay, tick and name from those fields. The
 * mouse and key handlers share pressed_ and keyboardFocus_, so that only a completed click acts
 * and only keyboard focus shows the ring.
 */
#include "ui/grid/CVideoWndDlg.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "support/LogRecorder.h"
#include "ui/controls/CGIFImage.h"
#include "ui/grid/TileAccessible.h"
#include "ui/skin/SkinFolder.h"
#include "ui/skin/SkinFont.h"

using library::VideoEntry;

// All tile-local. kBadgeRect ends at x 136 and y 80 (86+50, 64+16), the same right and bottom
// edges as kPictureRect (8+128, 8+72).
const QRect CVideoWndDlg::kPictureRect(8, 8, 128, 72);
const QRect CVideoWndDlg::kBadgeRect(86, 64, 50, 16);
const QRect CVideoWndDlg::kTickRect(8, 92, 14, 14);
const QRect CVideoWndDlg::kNameRect(24, 91, 119, 14);

namespace {

const QColor kBackground(242, 243, 243);
const QColor kNameColour(0x3E, 0x3D, 0x42);
const QColor kFocusRing(0xEE, 0x8E, 0x31);
// paintEvent takes the tick's source square from x 0 when unselected and from x 28 when selected.
constexpr int kTickSelectedX = 28;
constexpr int kNamePixels = 12;

// Draws the `source` part of a skin picture (in its 1x pixels) into `target`.
void DrawPart(QPainter& painter, const QRect& target, const QPixmap& picture, const QRect& source) {
    if (picture.isNull()) return;
    // The source is given in 1x pixels and scaled by the picture's device pixel ratio; at ratio 2
    // the badge source (0,0,50,16) becomes (0,0,100,32). Intersecting with the picture's rect
    // keeps the source within a smaller picture.
    const qreal ratio = picture.devicePixelRatio();
    const QRectF from(source.x() * ratio, source.y() * ratio, source.width() * ratio,
                      source.height() * ratio);
    painter.drawPixmap(QRectF(target), picture, from.intersected(QRectF(picture.rect())));
}

}  // namespace

CVideoWndDlg::CVideoWndDlg(QWidget* parent)
    : QWidget(parent),
      placeholder_(ui::SkinPixmap(QStringLiteral("FP\\NoVideoSrc.png"))),
      ticks_(ui::SkinPixmap(QStringLiteral("FP\\Check.png"))),
      converted_(ui::SkinPixmap(QStringLiteral("FP\\Coned.png"))),
      waiting_(ui::SkinPixmap(QStringLiteral("FP\\Con_Wait.png"))),
      missing_(ui::SkinPixmap(QStringLiteral("FP\\Lose.png"))) {
    TileAccessible::Install();
    const QFontMetrics metrics(ui::SkinFont(kNamePixels));
    // The shortener measures with the same font that paintEvent draws with, against the name box's
    // 119-pixel width.
    shortener_ = app::TileNameShortener(
        [metrics](const QString& text) { return metrics.horizontalAdvance(text); },
        kNameRect.width());
    resize(144, 116);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setEnabled(false);
    hide();
}

void CVideoWndDlg::SetEntry(const VideoEntry& entry) {
    // The old entry is copied before it is overwritten, so the comparisons below and
    // TellAccessibility can see what changed.
    const VideoEntry before = entry_;
    entry_ = entry;
    // On the first call the new name may equal the default entry's name, so a null shownName_
    // forces the first shortening.
    if (entry.name != before.name || shownName_.isNull())
        shownName_ = shortener_.Shorten(entry.name);
    if (!entry.hasThumbnail) {
        thumbnail_ = QPixmap();
    } else if (!before.hasThumbnail || entry.thumbnailPath != before.thumbnailPath ||
               thumbnail_.isNull()) {
        // The file is reloaded only when a thumbnail newly became available, its path changed, or
        // an earlier load gave a null pixmap; otherwise the loaded pixmap is kept.
        thumbnail_ = QPixmap(entry.thumbnailPath);
    }
    ShowAnimation(entry.state == library::VS_CONVERTING);
    // Tells screen readers of a new name itself.
    if (accessibleName() != entry.name) setAccessibleName(entry.name);
    TellAccessibility(before);
    update();
}

void CVideoWndDlg::ShowAnimation(bool shown) {
    if (!shown) {
        if (animation_) animation_->hide();
        return;
    }
    if (!animation_) {
        animation_ = new CGIFImage(this);
        animation_->setGeometry(kBadgeRect);
        animation_->SetDrawMode(2);
        // Mouse-transparent, so presses on the badge still reach the tile's own press and release
        // handlers.
        animation_->setAttribute(Qt::WA_TransparentForMouseEvents);
        animation_->Load(QStringLiteral("FP\\Coning.gif"));
    }
    animation_->show();
}

QString CVideoWndDlg::StateText() const {
    // Readiness comes first: an entry that is not ready reads as loading whatever its state.
    if (!entry_.ready) return QStringLiteral("加载中");
    switch (entry_.state) {
        case library::VS_WAITING:
            return QStringLiteral("等待转码");
        case library::VS_CONVERTING:
            return QStringLiteral("转码中");
        case library::VS_CONVERTED:
            return QStringLiteral("已转码");
        case library::VS_INTERRUPTED:
            return QStringLiteral("转码已中断");
        case library::VS_MISSING:
            return QStringLiteral("文件丢失");
        default:
            return QStringLiteral("就绪");
    }
}

void CVideoWndDlg::TellAccessibility(const VideoEntry& before) {
    // When no assistive client is active, no events are built.
    if (!QAccessible::isActive()) return;
    if (before.selected != entry_.selected) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    // Both state and ready feed StateText, so a change in either one changes the description.
    if (before.state != entry_.state || before.ready != entry_.ready) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void CVideoWndDlg::Toggle() {
    // Nothing is emitted while loading. The tile never changes the selection itself; it only asks
    // by id.
    if (entry_.ready) emit toggleRequested(entry_.id);
}

void CVideoWndDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);

    // A missing file shows what picture it still has, else nothing, under
    // its overlay.
    const QRect whole(0, 0, kPictureRect.width(), kPictureRect.height());
    // When hasThumbnail is set but the file gave a null pixmap, the placeholder stands in. An
    // entry that is neither missing nor has a thumbnail always gets the placeholder.
    if (entry_.hasThumbnail || entry_.state == library::VS_MISSING) {
        if (!thumbnail_.isNull())
            DrawPart(painter, kPictureRect, thumbnail_, whole);
        else if (entry_.hasThumbnail)
            DrawPart(painter, kPictureRect, placeholder_, whole);
    } else {
        DrawPart(painter, kPictureRect, placeholder_, whole);
    }

    const QRect badge(0, 0, kBadgeRect.width(), kBadgeRect.height());
    switch (entry_.state) {
        case library::VS_CONVERTED:
            DrawPart(painter, kBadgeRect, converted_, badge);
            break;
        case library::VS_WAITING:
            DrawPart(painter, kBadgeRect, waiting_, badge);
            break;
        case library::VS_MISSING:
            // The missing overlay covers the whole picture area, not just the badge corner.
            DrawPart(painter, kPictureRect, missing_, whole);
            break;
        default:
            break;
    }

    // Picks which 14x14 square of the tick strip to draw: x 0 or x 28.
    const int tickX = entry_.selected ? kTickSelectedX : 0;
    DrawPart(painter, kTickRect, ticks_, QRect(tickX, 0, kTickRect.width(), kTickRect.height()));

    // Clipped on the right at the name's box; below it the tile's edge, so
    // descenders are not cut.
    painter.save();
    painter.setClipRect(
        QRect(kNameRect.left(), kNameRect.top(), kNameRect.width(), height() - kNameRect.top()));
    painter.setFont(ui::SkinFont(kNamePixels));
    painter.setPen(kNameColour);
    painter.drawText(kNameRect,
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine,
                     shownName_);
    painter.restore();

    // The ring shows only while the tile holds focus and that focus came from the keyboard.
    if (keyboardFocus_ && hasFocus()) {
        painter.setPen(kFocusRing);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CVideoWndDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Every left press is logged with the path and readiness, whether or not it acts.
    const std::string line = entry_.path.toUtf8().toStdString() +
                             "||||||||OnLButtonDown====" + (entry_.ready ? "TRUE" : "FALSE");
    support::LogPost(line, "VideoWndDlg");
    // A press on a loading tile is recorded as not pressed, so its release does nothing even if
    // the entry became ready in between.
    pressed_ = entry_.ready != 0;
    event->accept();
}

void CVideoWndDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A release outside the tile cancels the toggle. pressed_ is cleared in either case, so a
    // later release cannot reuse an old press.
    const bool inside = rect().contains(event->position().toPoint());
    const bool wasPressed = pressed_;
    pressed_ = false;
    event->accept();
    if (wasPressed && inside) Toggle();
}

void CVideoWndDlg::keyPressEvent(QKeyEvent* event) {
    // Any key press counts as keyboard use and turns on the focus ring, even when the focus
    // arrived by a click.
    if (!keyboardFocus_) {
        keyboardFocus_ = true;
        update();
    }
    switch (event->key()) {
        case Qt::Key_Space:
            // Auto-repeat is skipped, so holding Space toggles once instead of flipping back and
            // forth.
            if (!event->isAutoRepeat()) Toggle();
            event->accept();
            return;
        default:
            // Arrows, pages, Enter and Escape are the grid's.
            event->ignore();
            return;
    }
}

void CVideoWndDlg::focusInEvent(QFocusEvent* event) {
    // Window activation leaves keyboardFocus_ as it was, so switching away and back keeps the
    // ring. OtherFocusReason counts as keyboard because the grid's arrow-key MoveFocus uses it.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        keyboardFocus_ = event->reason() == Qt::TabFocusReason ||
                         event->reason() == Qt::BacktabFocusReason ||
                         event->reason() == Qt::OtherFocusReason;
    update();
    // A click leaves the grid where it is: scrolling between press and
    // release would move the tile from under the mouse.
    if (keyboardFocus_) emit focusEntered(entry_.id);
    QWidget::focusInEvent(event);
}

void CVideoWndDlg::focusOutEvent(QFocusEvent* event) {
    // Losing focus to another window keeps the flag for when the window comes back; any other
    // focus loss clears it.
    if (event->reason() != Qt::ActiveWindowFocusReason) keyboardFocus_ = false;
    update();
    QWidget::focusOutEvent(event);
}
