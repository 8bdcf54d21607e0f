/*
 * Gives each conversion row an accessible list-item interface. The factory answers only for the
 * class name CConvertListItemDlg. Install registers that factory once. text takes the name from
 * the row's task and the description from the row's AccessibleStatus.
 */
#include "ui/convert/RowAccessible.h"

#include "ui/convert/CConvertListItemDlg.h"

namespace {

QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (key == QLatin1String("CConvertListItemDlg")) {
        if (auto* row = qobject_cast<CConvertListItemDlg*>(object)) return new RowAccessible(row);
    }
    return nullptr;
}

}  // namespace

RowAccessible::RowAccessible(CConvertListItemDlg* row)
    : QAccessibleWidget(row, QAccessible::ListItem) {}

void RowAccessible::Install() {
    // The function-local static runs the lambda only once, so repeated Install calls register the
    // factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

CConvertListItemDlg* RowAccessible::Row() const {
    return static_cast<CConvertListItemDlg*>(widget());
}

QString RowAccessible::text(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name:
            return Row()->task().name;
        case QAccessible::Description:
            return Row()->AccessibleStatus();
        default:
            return QAccessibleWidget::text(t);
    }
}
