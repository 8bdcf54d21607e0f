#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "app/TileNameShortener.h"
#include "library/VideoEntry.h"

class CGIFImage;

// One tile of the video grid, 144 x 116: the thumbnail (or the placeholder),
// a badge or overlay for the entry's state, the tick box and the shortened
// file name. It draws a copy of its entry's fields, which the grid refreshes
// whenever the library says the entry changed.
//
// Until its entry is ready (loaded) the tile ignores the mouse and the Space
// key; afterwards a click released inside it, or Space, asks the grid to
// toggle the tick (toggleRequested). Arrow keys are left to the grid.
class CVideoWndDlg : public QWidget {
    Q_OBJECT

public:
    static const QRect kPictureRect;  // 128 x 72
    static const QRect kBadgeRect;    // 50 x 16, the picture's lower right corner
    static const QRect kTickRect;     // 14 x 14
    static const QRect kNameRect;

    // Created hidden and disabled; the grid's relayout places, shows and
    // enables it.
    explicit CVideoWndDlg(QWidget* parent);

    // Takes the fields to draw; loads the thumbnail when one became usable.
    void SetEntry(const library::VideoEntry& entry);
    const library::VideoEntry& entry() const { return entry_; }
    quint64 id() const { return entry_.id; }

    // The name as drawn under the picture.
    const QString& ShownName() const { return shownName_; }
    // The entry's state in words, as screen readers hear it.
    QString StateText() const;
    // The converting animation, once the entry first converted; null before.
    const CGIFImage* animation() const { return animation_; }

    // Toggles the tick as a click would: nothing while loading.
    void Toggle();

signals:
    void toggleRequested(quint64 id);
    // The keyboard brought the focus here: the grid scrolls the tile into view.
    void focusEntered(quint64 id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowAnimation(bool shown);
    void TellAccessibility(const library::VideoEntry& before);

    library::VideoEntry entry_;
    QString shownName_;
    app::TileNameShortener shortener_;
    QPixmap thumbnail_;
    // Skin pictures, shared with every other tile.
    QPixmap placeholder_, ticks_, converted_, waiting_, missing_;
    CGIFImage* animation_ = nullptr;  // child, made on first use
    bool pressed_ = false;
    bool keyboardFocus_ = false;
};
