// The popup menu, offscreen against a probe skin.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/CMenuDlg.h"
#include "ui/common/ProbeSkin.h"

namespace {

// The four colours the tests expect at exact pixels: the gutter strip, the item body, the hovered
// row's fill and the left and right border columns. Pixels are compared for equality, so a change
// to the menu's palette needs matching changes here.
const QColor kGutter(0xE9, 0xE9, 0xE9);
const QColor kBody(0xF8, 0xF8, 0xF8);
const QColor kHover(0xEE, 0x8E, 0x31);
const QColor kBorder(0xD6, 0xD6, 0xD6);
// One address per 22-pixel row. SetUp makes index 1 the current one, so in every test row 1
// carries the check mark.
const QStringList kAddresses = {QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.2"),
                                QStringLiteral("172.16.0.9")};

// The probe skin's colour for the select image at index 0; the tests expect this colour in the
// gutter of the checked row.
QColor Check() { return uitest::ProbeSkin::Colour(QStringLiteral("Comm\\Select.png"), 0); }
// A spot of row `row` right of its text box.
QPoint RowEnd(int row) { return QPoint(122, 22 * row + 11); }
// The middle of a gutter of the given width in the middle of a row. For example, Gutter(1, 17) is
// (8, 33).
QPoint Gutter(int row, int gutter) { return QPoint(gutter / 2, 22 * row + 11); }

class MenuDlgTest : public ::testing::Test {
protected:
    // The skin is added before the menu is shown, so the first paint already finds its images. The
    // geometry is 126 wide and 66 tall, which is three rows of 22. The ASSERT stops the test if
    // the window never appears, because grabs and clicks need a real exposed window.
    void SetUp() override {
        skin.AddAll();
        // As the main panel sets up its IP list.
        menu.SetItems(kAddresses);
        menu.SetCurrentSelection(kAddresses[1]);
        menu.setGeometry(200, 100, 126, 22 * 3);
        menu.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    }

    QImage Drawn() { return menu.grab().toImage(); }
    // QTest sends mouse and key input to the QWindow rather than to the widget, so events pass
    // through the platform's own path, as they would in the app.
    QWindow* Window() { return menu.windowHandle(); }

    // The skin is declared before the menu, so it is built first and outlives the menu. Type 2
    // has, per the table test below, a 17-pixel gutter and a check mark, and stays open on
    // deactivation.
    uitest::ProbeSkin skin;
    CMenuDlg menu{2, nullptr};
};

TEST_F(MenuDlgTest, IpListChecksTheCurrentAddressAndPicksOnRelease) {
    QImage image = Drawn();
    EXPECT_EQ(image.pixelColor(Gutter(1, 17)), Check());
    EXPECT_EQ(image.pixelColor(Gutter(0, 17)), kGutter);
    EXPECT_EQ(image.pixelColor(Gutter(2, 17)), kGutter);
    EXPECT_EQ(image.pixelColor(RowEnd(0)), kBody);
    // x 0 and x 125 are the first and last columns of the 126-wide menu, sampled on row 1.
    EXPECT_EQ(image.pixelColor(0, 30), kBorder);
    EXPECT_EQ(image.pixelColor(125, 30), kBorder);

    QSignalSpy picked(&menu, &CMenuDlg::picked);
    // x 125 lies on the border column and in no item, so the click neither picks nor closes.
    QTest::mouseClick(Window(), Qt::LeftButton, {}, QPoint(125, 11));
    EXPECT_EQ(picked.count(), 0) << "the last column is in no item";
    EXPECT_TRUE(menu.isVisible());

    // y 55 falls in row 2 (44 to 65). The signal carries the 0-based index 2, an empty second
    // argument and the row's text. The pick also hides the menu and becomes the current selection.
    QTest::mouseClick(Window(), Qt::LeftButton, {}, QPoint(60, 55));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 2);
    EXPECT_EQ(picked.at(0).at(1).toString(), QString());
    EXPECT_EQ(picked.at(0).at(2).toString(), kAddresses[2]);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(menu.CurrentSelection(), kAddresses[2]);

    // Showing the menu again draws the check from the updated selection, without another
    // SetCurrentSelection.
    menu.show();
    image = Drawn();
    EXPECT_EQ(image.pixelColor(Gutter(2, 17)), Check()) << "the pick is the current one now";
    EXPECT_EQ(image.pixelColor(Gutter(1, 17)), kGutter);
}

// HoverIndex is 1-based: row 0 reads 1 and 0 means no row. The fill covers both the body and the
// gutter of the hovered row only.
TEST_F(MenuDlgTest, HoverFillFollowsTheMouse) {
    QTest::mouseMove(Window(), RowEnd(0));
    EXPECT_EQ(menu.HoverIndex(), 1);
    QImage image = Drawn();
    EXPECT_EQ(image.pixelColor(RowEnd(0)), kHover);
    EXPECT_EQ(image.pixelColor(Gutter(0, 17)), kHover) << "the fill spans the gutter";
    EXPECT_EQ(image.pixelColor(RowEnd(2)), kBody);

    QTest::mouseMove(Window(), RowEnd(2));
    image = Drawn();
    EXPECT_EQ(image.pixelColor(RowEnd(2)), kHover);
    EXPECT_EQ(image.pixelColor(RowEnd(0)), kBody);

    // y 200 is below the 66-pixel popup, so the hover clears and no row stays filled.
    QTest::mouseMove(Window(), QPoint(60, 200));
    EXPECT_EQ(menu.HoverIndex(), 0) << "outside the popup";
    EXPECT_EQ(Drawn().pixelColor(RowEnd(2)), kBody);
}

// Nothing is hovered after SetUp. Up wraps to the last item (3), and Down from 3 wraps to 1. A
// second Down reaches 2, which is row 1, and Return picks kAddresses[1] and hides.
TEST_F(MenuDlgTest, KeyboardMovesThePickAndEscapeCloses) {
    QSignalSpy picked(&menu, &CMenuDlg::picked);
    QTest::keyClick(Window(), Qt::Key_Up);
    EXPECT_EQ(menu.HoverIndex(), 3) << "up from nothing goes to the last item";
    QTest::keyClick(Window(), Qt::Key_Down);
    EXPECT_EQ(menu.HoverIndex(), 1) << "and round";
    QTest::keyClick(Window(), Qt::Key_Down);
    EXPECT_EQ(Drawn().pixelColor(RowEnd(1)), kHover);
    QTest::keyClick(Window(), Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(2).toString(), kAddresses[1]);
    EXPECT_FALSE(menu.isVisible());

    // After showing again no row is highlighted, so Return picks nothing and the menu stays open.
    // Escape hides it without emitting picked, so the count stays 1.
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(Window(), Qt::Key_Return);
    EXPECT_TRUE(menu.isVisible()) << "nothing highlighted, nothing picked";
    QTest::keyClick(Window(), Qt::Key_Escape);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(picked.count(), 1);
}

// The menu appears to assistive tools as a popup menu with one MenuItem child per address. Only
// index 1, the current selection, is checked, and parent and indexOfChild agree with child(i).
TEST_F(MenuDlgTest, ScreenReadersSeeAMenuOfNamedItems) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::PopupMenu);
    ASSERT_EQ(access->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* item = access->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_EQ(item->text(QAccessible::Name), kAddresses[i]);
        EXPECT_EQ(item->state().checked, i == 1);
        EXPECT_EQ(item->parent(), access);
        EXPECT_EQ(access->indexOfChild(item), i);
    }
    // childAt takes screen coordinates, hence the mapToGlobal of a point in row 2.
    EXPECT_EQ(access->childAt(menu.mapToGlobal(RowEnd(2)).x(), menu.mapToGlobal(RowEnd(2)).y()),
              access->child(2));

    QSignalSpy picked(&menu, &CMenuDlg::picked);
    // The press action on an item emits picked just as a click would. The later SetItems shows
    // that the same interface follows the item count.
    access->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(2).toString(), kAddresses[2]);

    menu.SetItems({kAddresses[0]});
    EXPECT_EQ(access->childCount(), 1);
}

// The button sits just above the menu (y 60 to 90 against 100). Its clicked signal shows the menu.
// After SetAnchor, a second press on the button must close the popup and not let the same click
// open it again.
TEST_F(MenuDlgTest, PressOnTheAnchorClosesWithoutReopening) {
    menu.hide();
    QPushButton anchor(QStringLiteral("IP"));
    anchor.setGeometry(200, 60, 126, 30);
    QObject::connect(&anchor, &QPushButton::clicked, &menu, &QWidget::show);
    menu.SetAnchor(&anchor);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));

    QTest::mouseClick(anchor.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(menu.isVisible());
    QTest::mouseClick(anchor.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(menu.isVisible());
}

// Each type is checked in a fresh 116 x 44 menu of two rows, with row 0 current. Pixel (gutter -
// 1, 33) must still be gutter and (gutter, 33) body, which fixes the gutter width. Type 4 draws no
// check mark.
TEST(MenuDlg, EachTypeItsGutterCheckMarkAndDeactivation) {
    uitest::ProbeSkin skin;
    skin.AddAll();
    const struct {
        int type;
        int gutter;
        bool checkMark;
        bool hidesOnDeactivation;
    } cases[] = {
        {1, 24, true, true},
        {2, 17, true, false},
        {3, 17, true, true},
        {4, 24, false, true},
    };
    for (const auto& row : cases) {
        CMenuDlg menu(row.type, nullptr);
        menu.SetItems({QStringLiteral("删除"), QStringLiteral("打开")});
        menu.SetCurrentSelection(QStringLiteral("删除"));
        menu.setGeometry(100, 100, 116, 44);
        menu.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QImage image = menu.grab().toImage();
        EXPECT_EQ(image.pixelColor(row.gutter - 1, 33), kGutter) << "type " << row.type;
        EXPECT_EQ(image.pixelColor(row.gutter, 33), kBody) << "type " << row.type;
        EXPECT_EQ(image.pixelColor(Gutter(0, row.gutter)), row.checkMark ? Check() : kGutter)
            << "type " << row.type;

        // WindowDeactivate is sent straight to the menu. Only type 2 stays visible afterwards.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&menu, &deactivate);
        EXPECT_EQ(menu.isVisible(), !row.hidesOnDeactivation) << "type " << row.type;
    }
}

}  // namespace
