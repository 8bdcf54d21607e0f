/*
 * Gives the grid tiles an accessibility interface. Install registers Factory with Qt once, and Qt
 * then asks Factory for the interface of each widget; only CVideoWndDlg objects get a
 * TileAccessible. The interface keeps no state of its own: name, description and checked state are
 * read from the tile's entry on every query, and both the toggle and press actions go through the
 * tile's Toggle.
 */
#include "ui/grid/TileAccessible.h"

#include "ui/grid/CVideoWndDlg.h"

namespace {

// Any other class name or object gives null, which leaves the widget to Qt's other factories or
// its default interface.
QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (key == QLatin1String("CVideoWndDlg")) {
        if (auto* tile = qobject_cast<CVideoWndDlg*>(object)) return new TileAccessible(tile);
    }
    return nullptr;
}

}  // namespace

TileAccessible::TileAccessible(CVideoWndDlg* tile)
    : QAccessibleWidget(tile, QAccessible::CheckBox) {}

void TileAccessible::Install() {
    // A function-local static is initialised only once, so repeated Install calls register the
    // factory only the first time.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The constructor only accepts a CVideoWndDlg, so widget() is always one.
CVideoWndDlg* TileAccessible::Tile() const { return static_cast<CVideoWndDlg*>(widget()); }

QString TileAccessible::text(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name:
            return Tile()->entry().name;
        case QAccessible::Description:
            return Tile()->StateText();
        default:
            return QAccessibleWidget::text(t);
    }
}

QAccessible::State TileAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    // Any nonzero selected value counts as ticked.
    s.checked = Tile()->entry().selected != 0;
    return s;
}

QStringList TileAccessible::actionNames() const {
    // Toggle and press are listed before the base widget's own actions.
    return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void TileAccessible::doAction(const QString& action) {
    if (action == toggleAction() || action == pressAction()) {
        Tile()->Toggle();
        return;
    }
    QAccessibleWidget::doAction(action);
}
