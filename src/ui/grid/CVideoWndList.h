#pragma once

#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include "app/VerticalScroll.h"
#include "ui/scroll/ScrollBarDriver.h"

class CKbcButton;
class CVideoWndDlg;

namespace library {
class VideoLibrary;
}

// The video grid of the library page: one tile (CVideoWndDlg) per library
// entry, five to a row, in a vertically scrolling area; the "add" picture
// with its "添加" button while the library is empty. Files and folders
// dropped from a file manager are added.
//
// The grid follows the library: it lays its tiles out again when the list
// changes (keeping the scroll position, clamped to the new range) and redraws
// a tile when its entry changes. The operations the panel calls forward to
// the library.
class CVideoWndList : public QWidget {
    Q_OBJECT

public:
    CVideoWndList(QWidget* parent, library::VideoLibrary& library);

    // The library's operations, for the panel.
    bool AddFromDialog(const QStringList& paths);
    void OnDropFiles(const QStringList& paths);
    void RebuildFromCatalogue();
    void DeleteSelected();
    int UpdateSelectionState();
    // Ticks or unticks every tile.
    void SelectAll(bool selected);

    // Places every tile for the library's list and updates the scroll range.
    void Relayout();

    // The scroll bar's position, from 1 at the top.
    int ScrollPosition() const { return scroll_.scroll().position(); }
    const app::VerticalScroll& scroll() const { return scroll_.scroll(); }
    // The tile of an entry, null when it has none; and the tiles in list order.
    CVideoWndDlg* TileOf(quint64 id) const { return tiles_.value(id, nullptr); }
    QList<CVideoWndDlg*> Tiles() const;
    CKbcButton& addButton() const { return *addButton_; }

signals:
    // The "添加" button of the empty library: the panel opens the file dialog.
    void addRequested();
    // The user ticked or unticked a tile (click, Space, accessibility action);
    // the panel updates its buttons.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnEntryChanged(quint64 id);
    void OnTileToggle(quint64 id);
    void PlaceTiles();
    void Reveal(quint64 id);
    void MoveFocus(int step);
    CVideoWndDlg* MakeTile();

    library::VideoLibrary& library_;
    QHash<quint64, CVideoWndDlg*> tiles_;  // children of this
    QList<quint64> order_;                 // ids in list order, as last laid out
    QPixmap emptyPicture_;
    CKbcButton* addButton_;  // child of this
    // After the add button, so the bar is created above it.
    ui::ScrollBarDriver scroll_;
};
