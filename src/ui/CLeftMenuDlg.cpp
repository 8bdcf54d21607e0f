#include "ui/CLeftMenuDlg.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/ConvertListArea.h"
#include "ui/controls/CKbcButton.h"
#include "ui/skin/SkinFolder.h"

namespace {

const QColor kRail(0x3E, 0x3D, 0x42);

constexpr int kLogoHeight = 51;
constexpr int kItemHeight = 48;
// The empty band below the items that drags the window: from the last
// item's bottom to this far above the menu's bottom.
constexpr int kDragTop = kLogoHeight + 3 * kItemHeight;
constexpr int kDragBottomMargin = 35;

CKbcButton* MakeItem(QWidget* parent, const QString& picture, const QString& caption, int top) {
    auto* button = new CKbcButton(parent);
    button->setCheckable(true);
    button->SetImage(picture, caption);
    button->SetKind(2);
    button->SetBackgroundStyle(4);
    button->SetSize(CLeftMenuDlg::kWidth, kItemHeight);
    button->move(0, top);
    button->SetHandCursor(true);
    return button;
}

}  // namespace

// 关于, 神秘功能 and the small corner button would only ever be hidden: they
// are left out, so no screen reader or tab order finds them.
CLeftMenuDlg::CLeftMenuDlg(QWidget* parent)
    : QWidget(parent),
      flyScreen_(
          MakeItem(this, QStringLiteral("FP\\FlyScreen.png"), QStringLiteral("飞屏"), kLogoHeight)),
      convertList_(new ConvertListArea(this)),
      setting_(MakeItem(this, QStringLiteral("LeftMenu\\Setting.png"), QStringLiteral("设置"),
                        kLogoHeight + 2 * kItemHeight)),
      group_(new QButtonGroup(this)) {
    setAccessibleName(QStringLiteral("菜单"));
    convertList_->move(0, kLogoHeight + kItemHeight);
    // An exclusive group: a click on the selected item cannot unselect it.
    group_->setExclusive(true);
    group_->addButton(flyScreen_, kFlyScreen);
    group_->addButton(convertList_, kConvertList);
    group_->addButton(setting_, kSetting);
    flyScreen_->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, &CLeftMenuDlg::Select);
}

void CLeftMenuDlg::Select(int code) {
    if (code == selected_) return;
    selected_ = code;
    group_->button(code)->setChecked(true);
    emit pageSelected(code);
}

void CLeftMenuDlg::SetConverting(bool converting) {
    converting_ = converting;
    convertList_->SetAnimating(converting);
}

void CLeftMenuDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kRail);
    const QPixmap logo = ui::SkinPixmap(QStringLiteral("LeftMenu\\logo.png"));
    if (!logo.isNull()) {
        const qreal ratio = logo.devicePixelRatio();
        painter.drawPixmap(QRect(0, 0, kWidth, kLogoHeight), logo,
                           QRectF(0, 0, kWidth * ratio, 50 * ratio));
    }
}

// Only the empty band drags the window: the press is left unhandled there so
// it reaches the main window. Presses elsewhere on the column stop here.
void CLeftMenuDlg::mousePressEvent(QMouseEvent* event) {
    const int y = event->position().toPoint().y();
    const bool band = y >= kDragTop && y < height() - kDragBottomMargin;
    event->setAccepted(!band);
}

// The column never closes or acts on Esc and Enter.
void CLeftMenuDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}
