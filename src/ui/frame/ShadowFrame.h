#pragma once

#include <QRect>

class QPainter;
class QWidget;

namespace ui {

// The soft shadow of the main window and the two dialogs: four pictures
// ("Comm\Frame_Left.png", ..._Top, ..._Right, ..._Bottom) drawn in a
// transparent margin of the same top-level window, so the shadow moves,
// hides and shows with it on any window system. Without a compositor the
// margin would show as a black border, so the window is then its client's
// size and has no shadow.

inline constexpr int kShadowMargin = 16;

struct ShadowStrips {
    QRect left, top, right, bottom;
};

// The strips around a client rectangle: the side strips as high as the
// client, the top and bottom strips across the side strips too, so the
// corners are shadowed (the pictures carry them at their ends).
ShadowStrips StripsAround(const QRect& client);

// True when translucent windows are composited: always on Wayland and
// offscreen; on X11 when a compositing manager owns its selection.
bool CompositorRunning();

// Lays a window out around its client widget and draws the strips. Call
// Arrange before the window is first shown; the window's paintEvent calls Paint.
class ShadowFrame {
public:
    ShadowFrame(QWidget& window, QWidget& client);

    // Decides the margin (now, once: translucency is fixed when the native
    // window is made), places the client and sizes the window.
    void Arrange();
    void Paint(QPainter& painter) const;

    int margin() const { return margin_; }
    QRect clientRect() const;

private:
    QWidget& window_;
    QWidget& client_;
    int margin_ = 0;
};

}  // namespace ui
