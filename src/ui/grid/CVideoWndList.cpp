/*
 * Shows the library's entries as a scrolling grid of tiles, keyed by entry id. Relayout rebuilds
 * the id-to-tile map and the display order from the library on every list change or resize,
 * reusing tiles whose ids remain. Entry changes refresh a single tile, and tile toggles go back to
 * the library. Tiles move through the PlaceTiles callback handed to scroll_. The list also handles
 * arrow-key focus movement, the empty state with its picture and add button, and drops of local
 * files.
 */
#include "ui/grid/CVideoWndList.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include "app/DroppedFiles.h"
#include "app/VideoGridGeometry.h"
#include "library/VideoLibrary.h"
#include "ui/controls/CKbcButton.h"
#include "ui/grid/CVideoWndDlg.h"
#include "ui/skin/SkinFolder.h"

using app::VerticalScroll;
using app::VideoGridGeometry;

namespace {

const QColor kBackground(242, 243, 243);

// A drag is accepted when at least one URL is a local file; the whole URL list is later given to
// DroppedFiles::Paths.
bool HasLocalFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return true;
    return false;
}

}  // namespace

CVideoWndList::CVideoWndList(QWidget* parent, library::VideoLibrary& library)
    : QWidget(parent),
      library_(library),
      emptyPicture_(ui::SkinPixmap(QStringLiteral("Comm\\Add.png"))),
      addButton_(new CKbcButton(this)),
      scroll_(*this, [this] { PlaceTiles(); }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // ClickFocus keeps the list itself out of the Tab chain; Tab moves through the tiles, which
    // Relayout chains in display order.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("视频列表"));

    addButton_->SetImage(QStringLiteral("Comm\\AddFile.png"), QStringLiteral("添加"));
    addButton_->SetSize(64, 30);
    addButton_->SetHandCursor(true);
    addButton_->hide();
    connect(addButton_, &CKbcButton::clicked, this, &CVideoWndList::addRequested);

    connect(&library_, &library::VideoLibrary::listChanged, this, &CVideoWndList::Relayout);
    connect(&library_, &library::VideoLibrary::entryChanged, this, &CVideoWndList::OnEntryChanged);
    // Builds tiles for the entries already in the library before any signal arrives.
    Relayout();
}

// --- the library's operations ------------------------------------------------

bool CVideoWndList::AddFromDialog(const QStringList& paths) {
    return library_.AddFromDialog(paths);
}

void CVideoWndList::OnDropFiles(const QStringList& paths) { library_.OnDropFiles(paths); }

void CVideoWndList::RebuildFromCatalogue() { library_.RebuildFromCatalogue(); }

void CVideoWndList::DeleteSelected() {
    // A removal changes the list, and the list change lays the grid out.
    library_.DeleteSelected();
}

int CVideoWndList::UpdateSelectionState() { return library_.UpdateSelectionState(); }

void CVideoWndList::SelectAll(bool selected) {
    for (int i = 0; i < library_.count(); ++i) {
        const library::VideoEntry& entry = library_.at(i);
        // Only entries whose flag differs are set, so every SetSelected call is an actual change.
        if ((entry.selected != 0) != selected) library_.SetSelected(entry.id, selected);
    }
}

QList<CVideoWndDlg*> CVideoWndList::Tiles() const {
    QList<CVideoWndDlg*> tiles;
    // Follows order_, which is the library's order at the last Relayout.
    for (quint64 id : order_) tiles << tiles_.value(id);
    return tiles;
}

// --- layout --------------------------------------------------------------------

CVideoWndDlg* CVideoWndList::MakeTile() {
    auto* tile = new CVideoWndDlg(this);
    connect(tile, &CVideoWndDlg::toggleRequested, this, &CVideoWndList::OnTileToggle);
    connect(tile, &CVideoWndDlg::focusEntered, this, &CVideoWndList::Reveal);
    return tile;
}

void CVideoWndList::Relayout() {
    QHash<quint64, CVideoWndDlg*> kept;
    QList<quint64> order;
    const int count = library_.count();
    for (int i = 0; i < count; ++i) {
        const library::VideoEntry& entry = library_.at(i);
        // take removes each reused tile from tiles_, so whatever is left afterwards belongs to
        // entries that are gone. Example: old ids {1,2,3} and library now {3,4}: tile 3 is reused,
        // 4 is made, and 1 and 2 are deleted below.
        CVideoWndDlg* tile = tiles_.take(entry.id);
        if (!tile) tile = MakeTile();
        tile->SetEntry(entry);
        kept.insert(entry.id, tile);
        order << entry.id;
    }
    // The tiles of entries that went.
    for (CVideoWndDlg* gone : std::as_const(tiles_)) delete gone;
    tiles_ = std::move(kept);
    order_ = std::move(order);

    addButton_->setGeometry(VideoGridGeometry::AddButtonRect(size()));
    // The add button shows only while the library is empty.
    addButton_->setVisible(count == 0);

    // The position stays where the user left it, within the new range.
    const int page = height();
    scroll_.SetRange(VideoGridGeometry::kScrollMin, VideoGridGeometry::ScrollMax(count, page),
                     page);

    CVideoWndDlg* previous = nullptr;
    for (quint64 id : std::as_const(order_)) {
        CVideoWndDlg* tile = tiles_.value(id);
        // Every tile is enabled and shown here, including new ones, which start hidden and
        // disabled. The tab chain is rebuilt in display order.
        tile->setEnabled(true);
        tile->show();
        if (previous) setTabOrder(previous, tile);
        previous = tile;
    }
    update();
}

void CVideoWndList::PlaceTiles() {
    // Tile i goes to its grid rectangle, shifted up by the scroll offset.
    const QPoint scrolled(0, scroll_.scroll().Offset());
    for (int i = 0; i < order_.size(); ++i)
        tiles_.value(order_[i])->move(VideoGridGeometry::TileRect(i).topLeft() - scrolled);
}

void CVideoWndList::resizeEvent(QResizeEvent*) { Relayout(); }

void CVideoWndList::OnEntryChanged(quint64 id) {
    const library::VideoEntry* entry = library_.Find(id);
    // Ids the library cannot find are ignored.
    if (!entry) return;
    CVideoWndDlg* tile = TileOf(id);
    if (!tile) {
        // An entry the grid has not laid out yet.
        Relayout();
        return;
    }
    tile->SetEntry(*entry);
}

void CVideoWndList::OnTileToggle(quint64 id) {
    // selectionChanged is emitted only when the library reports that the toggle took effect.
    if (library_.ToggleSelected(id)) emit selectionChanged();
}

// --- scrolling -----------------------------------------------------------------

void CVideoWndList::wheelEvent(QWheelEvent* event) { scroll_.Wheel(event); }

void CVideoWndList::Reveal(quint64 id) {
    const int index = order_.indexOf(id);
    if (index < 0) return;
    const QRect rect = VideoGridGeometry::TileRect(index);
    // QRect::bottom is the last row inside the rectangle, so bottom()+1 gives the exclusive lower
    // edge.
    scroll_.Reveal(rect.top(), rect.bottom() + 1, VideoGridGeometry::kTop);
}

// --- keys and painting ---------------------------------------------------------

void CVideoWndList::MoveFocus(int step) {
    if (order_.isEmpty()) return;
    // index ends at the focused tile, or stays -1 when no tile has focus; in that case the first
    // tile gets focus whatever the step.
    int index = -1;
    for (int i = 0; i < order_.size(); ++i)
        if (tiles_.value(order_[i])->hasFocus()) index = i;
    const int target = index < 0 ? 0 : index + step;
    // A step past either end does nothing; for example, Up from index 2 with more than two columns
    // gives a negative target.
    if (target < 0 || target >= order_.size()) return;
    // OtherFocusReason makes the tile treat this as keyboard focus, so it shows its ring and emits
    // focusEntered for Reveal.
    tiles_.value(order_[target])->setFocus(Qt::OtherFocusReason);
}

void CVideoWndList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            MoveFocus(-1);
            break;
        case Qt::Key_Right:
            MoveFocus(1);
            break;
        case Qt::Key_Up:
            MoveFocus(-VideoGridGeometry::kColumns);
            break;
        case Qt::Key_Down:
            MoveFocus(VideoGridGeometry::kColumns);
            break;
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            break;  // swallowed: they close no window from here
        default:
            // Keys scroll_ does not use go to QWidget, which ignores them so that they reach the
            // parent; keys it handled are accepted below.
            if (!scroll_.ApplyKey(event->key())) {
                QWidget::keyPressEvent(event);
                return;
            }
            break;
    }
    event->accept();
}

void CVideoWndList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // The empty picture is drawn only when there are no tiles and the picture loaded.
    if (!order_.isEmpty() || emptyPicture_.isNull()) return;
    const QRect target = VideoGridGeometry::EmptyPictureRect(size());
    // The source is the target's size in device pixels, taken from the picture's top-left corner.
    const qreal ratio = emptyPicture_.devicePixelRatio();
    painter.drawPixmap(QRectF(target), emptyPicture_,
                       QRectF(0, 0, target.width() * ratio, target.height() * ratio));
}

// --- drops ---------------------------------------------------------------------

void CVideoWndList::dragEnterEvent(QDragEnterEvent* event) {
    if (HasLocalFile(event->mimeData())) event->acceptProposedAction();
}

void CVideoWndList::dragMoveEvent(QDragMoveEvent* event) {
    if (HasLocalFile(event->mimeData())) event->acceptProposedAction();
}

void CVideoWndList::dropEvent(QDropEvent* event) {
    if (!HasLocalFile(event->mimeData())) return;
    event->acceptProposedAction();
    // If the paths come back empty, nothing is passed to the library.
    const QStringList paths = app::DroppedFiles::Paths(event->mimeData()->urls());
    if (!paths.isEmpty()) OnDropFiles(paths);
}
