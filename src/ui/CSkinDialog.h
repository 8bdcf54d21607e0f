#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include "ui/frame/ShadowFrame.h"
#include "ui/frame/WindowDrag.h"

class QPainter;

// What the program's own dialogs share: a frameless modal tool window over
// its owner, the skin's shadow around its client area, dragged by a band at
// the top of that area, centred over the owner (or the screen while the
// owner is hidden) each time it shows.
class CSkinDialog : public QDialog {
    Q_OBJECT
public:
    QRect clientRect() const { return frame_.clientRect(); }

protected:
    // `dragBand`: how many of the client's top rows drag the dialog.
    CSkinDialog(QWidget* owner, QSize client, int dragBand);

    // The parent of the dialog's controls, placed in the shadow's margin.
    QWidget* client() const { return client_; }
    // Draws the client area; the painter's origin is its top-left corner.
    virtual void PaintClient(QPainter& painter) = 0;
    // The confirmation's look: the dark title band with `title` over the page.
    void PaintTitleBand(QPainter& painter, const QString& title) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CentreOverOwner();

    QWidget* client_;  // child of this; first, as the frame places it
    ui::ShadowFrame frame_;
    ui::WindowDrag drag_;
    int dragBand_;
};
