/*
 * Presents a CMenuDlg to assistive technology as a popup menu whose children are small per-item
 * interfaces, each known by its menu pointer and index. The menu interface creates item interfaces
 * on demand in child(). It registers them in Qt's accessibility cache and records their ids, so
 * its destructor can delete them. Items read their text, rectangle, hover and selection from the
 * menu on every query, so they follow changes without being rebuilt. The QPointer makes an item
 * report itself invalid once its menu is gone.
 */
#include "ui/MenuAccessible.h"

#include <QPointer>

#include "ui/CMenuDlg.h"

namespace {

// One item of the menu, known by its menu and position.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(CMenuDlg* menu, int index) : menu_(menu), index_(index) {}

    const CMenuDlg* Menu() const { return menu_.data(); }
    int Index() const { return index_; }

    // An item is valid only while its menu exists and its index is still inside the item list,
    // which may have shrunk after the interface was cached.
    bool isValid() const override { return menu_ && index_ < menu_->Items().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        // Only the Name text is supplied; every other text kind is empty.
        if (!isValid() || t != QAccessible::Name) return {};
        return menu_->Items()[index_].text;
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect item = menu_->Items()[index_].rect;
        // Item rectangles are in menu coordinates, but accessibility wants screen coordinates, so
        // the top-left corner is mapped to global.
        return QRect(menu_->mapToGlobal(item.topLeft()), item.size());
    }

    QAccessible::Role role() const override { return QAccessible::MenuItem; }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        // HoverIndex counts from 1: item 2 is focused when HoverIndex returns 3.
        s.focused = menu_->HoverIndex() == index_ + 1;
        s.hotTracked = s.focused;
        s.invisible = !menu_->isVisible();
        // Menus of type 4 have no checkable items. In every other type, the item whose text equals
        // the current selection is checked.
        s.checkable = menu_->MenuType() != 4;
        s.checked = s.checkable && menu_->Items()[index_].text == menu_->CurrentSelection();
        return s;
    }

    // Only the action interface is offered, which lets screen readers press an item.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // Pressing an item of a menu that is gone, or has shrunk below this index, does nothing.
        if (action == pressAction() && isValid()) menu_->Pick(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<CMenuDlg> menu_;
    int index_;
};

// Qt calls installed factories with the object's class name. Only CMenuDlg instances get the menu
// interface here; anything else returns null and is left to other factories.
QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (key == QLatin1String("CMenuDlg")) {
        if (auto* menu = qobject_cast<CMenuDlg*>(object)) return new MenuAccessible(menu);
    }
    return nullptr;
}

}  // namespace

MenuAccessible::MenuAccessible(CMenuDlg* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

// Deletes, by their cache ids, every item interface that child() registered for this menu.
MenuAccessible::~MenuAccessible() {
    for (const QAccessible::Id id : std::as_const(children_))
        QAccessible::deleteAccessibleInterface(id);
}

void MenuAccessible::Install() {
    // The function-local static runs its initialiser once, so the factory is installed only once
    // however often Install is called.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

CMenuDlg* MenuAccessible::Menu() const { return static_cast<CMenuDlg*>(widget()); }

int MenuAccessible::childCount() const { return int(Menu()->Items().size()); }

// The first request for an index creates and registers an interface; later requests return the
// cached one, so one item always maps to the same interface.
QAccessibleInterface* MenuAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    auto found = children_.constFind(index);
    if (found != children_.constEnd()) return QAccessible::accessibleInterface(found.value());
    auto* item = new MenuItemAccessible(Menu(), index);
    children_.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

int MenuAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const MenuItemAccessible*>(child);
    // An item of another menu, or one whose index has fallen out of range, is not a child.
    if (!item || item->Menu() != Menu() || item->Index() >= childCount()) return -1;
    return item->Index();
}

QAccessibleInterface* MenuAccessible::childAt(int x, int y) const {
    // The screen point is mapped into the menu, and ItemAt's result goes straight to child(),
    // which returns null for any out-of-range index.
    return child(Menu()->ItemAt(Menu()->mapFromGlobal(QPoint(x, y))));
}

// A hover index of 0 becomes -1 here, which gives no focused child.
QAccessibleInterface* MenuAccessible::focusChild() const { return child(Menu()->HoverIndex() - 1); }
