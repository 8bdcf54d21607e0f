/*
 * Draws a window's shadow in a margin around its client widget, but only when a compositor can
 * show transparency. StripsAround derives the four strip rectangles from the client's rectangle.
 * CompositorRunning chooses between a margin of kShadowMargin and none. Arrange applies that
 * margin once to the window's attributes, the client's position and the window's fixed size. Paint
 * then clears the whole window to transparent and draws the four skin pictures into the strips.
 */
#include "ui/frame/ShadowFrame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <memory>

#include "ui/skin/SkinFolder.h"

namespace ui {

// Example with m = 16 and client (16,16,400,300): across = 432; left (0,16,16,300); top
// (0,0,432,16); right (416,16,16,300); bottom (0,316,432,16).
ShadowStrips StripsAround(const QRect& client) {
    const int m = kShadowMargin;
    const int across = client.width() + 2 * m;
    ShadowStrips strips;
    strips.left = QRect(client.left() - m, client.top(), m, client.height());
    strips.top = QRect(client.left() - m, client.top() - m, across, m);
    strips.right = QRect(client.left() + client.width(), client.top(), m, client.height());
    strips.bottom = QRect(client.left() - m, client.top() + client.height(), across, m);
    return strips;
}

namespace {

bool X11CompositorRunning() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    // The compositing manager of screen N owns the selection _NET_WM_CM_SN.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(0);
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData());
    // Each xcb reply is allocated by the library and owned by the caller, so unique_ptr with free
    // releases it on every return path. A null reply makes the function report no compositor.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &free);
    if (!atom) return false;
    const xcb_get_selection_owner_cookie_t ownerCookie =
        xcb_get_selection_owner(connection, atom->atom);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr), &free);
    return owner && owner->owner != XCB_NONE;
}

}  // namespace

bool CompositorRunning() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) return X11CompositorRunning();
    return true;  // Wayland composites every window; offscreen keeps alpha
}

ShadowFrame::ShadowFrame(QWidget& window, QWidget& client) : window_(window), client_(client) {}

void ShadowFrame::Arrange() {
    // With margin_ at 0, clientRect starts at the origin, Paint returns at once and the window is
    // exactly the client's size.
    margin_ = CompositorRunning() ? kShadowMargin : 0;
    window_.setAttribute(Qt::WA_TranslucentBackground, margin_ > 0);
    window_.setAttribute(Qt::WA_NoSystemBackground, margin_ > 0);
    client_.move(margin_, margin_);
    window_.setFixedSize(client_.width() + 2 * margin_, client_.height() + 2 * margin_);
}

QRect ShadowFrame::clientRect() const { return QRect(QPoint(margin_, margin_), client_.size()); }

void ShadowFrame::Paint(QPainter& painter) const {
    if (margin_ == 0) return;
    const ShadowStrips strips = StripsAround(clientRect());
    const struct {
        const char* picture;
        QRect place;
    } parts[] = {
        {"Comm\\Frame_Left.png", strips.left},
        {"Comm\\Frame_Top.png", strips.top},
        {"Comm\\Frame_Right.png", strips.right},
        {"Comm\\Frame_Bottom.png", strips.bottom},
    };
    painter.save();
    // Source mode overwrites whatever the backing store held, so the margin starts fully clear
    // before the strips are blended over it with SourceOver.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(window_.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& part : parts) {
        // A picture that loads as null is skipped, leaving that strip transparent.
        const QPixmap picture = SkinPixmap(QString::fromLatin1(part.picture));
        if (!picture.isNull()) painter.drawPixmap(part.place, picture);
    }
    painter.restore();
}

}  // namespace ui
