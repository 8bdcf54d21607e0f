/*
 * A frameless, always-on-top tool window that shows one line of toast text centred on the primary
 * screen and never takes the focus. Show picks the text, restarts the fade and arms a single-shot
 * timer. Each timeout runs Step, which advances the fade and re-arms the timer at the fade's
 * interval until the fade reports invisible, then hides the window. paintEvent draws the skin
 * background and text at the fade's current alpha.
 */
#include "ui/CMsgBoxDlg.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "library/LibraryToasts.h"
#include "ui/frame/ShadowFrame.h"
#include "ui/skin/SkinFolder.h"
#include "ui/skin/SkinFont.h"

CMsgBoxDlg::CMsgBoxDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Real translucency is used only while a compositor runs; otherwise the mask below still gives
    // the rounded outline.
    setAttribute(Qt::WA_TranslucentBackground, ui::CompositorRunning());
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, kWidth, kHeight), 4.5, 4.5);
    // The mask cuts the corners to the 4.5-pixel rounded rectangle, so the window itself has that
    // shape.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    // Single-shot, so each step re-arms the timer itself and can use the fade's current interval.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CMsgBoxDlg::Step);
}

void CMsgBoxDlg::Show(int code) {
    code_ = code;
    const QString text = library::ToastText(code);
    if (!text.isEmpty()) text_ = text;
    setAccessibleName(text_);
    fade_.Show();
    Centre();
    // A second Show while the toast is on screen restarts the fade without showing the window
    // again.
    if (!isVisible()) show();
    raise();
    QAccessibleEvent shown(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
    update();
    timer_.start(fade_.Interval());
}

void CMsgBoxDlg::Step() {
    fade_.Tick();
    if (!fade_.visible()) {
        hide();
        return;
    }
    update();
    timer_.start(fade_.Interval());
}

void CMsgBoxDlg::Centre() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void CMsgBoxDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode clears every pixel to transparent, so the previous frame does not show through a
    // lower opacity.
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // An alpha of 0–255 becomes an opacity of 0–1; for example, 128 gives about 0.5.
    painter.setOpacity(fade_.alpha() / 255.0);
    const QPixmap background = ui::SkinPixmap(QStringLiteral("Comm\\1.png"));
    if (!background.isNull()) painter.drawPixmap(rect(), background);
    painter.setFont(ui::SkinFont(24));
    painter.setPen(QColor(0xCF, 0xCE, 0xD3));
    painter.drawText(rect(), Qt::AlignCenter, text_);
}
