/*
 * Drives the owner-drawn combo box and its popup list with mouse and key input sent through the
 * window system, checking when the popup opens and closes, when picked is emitted, and what screen
 * readers see. The fixture shows a 126 x 22 box with three items, the first one current.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include "ui/controls/CComboboxEx.h"
#include "ui/controls/CComboboxListboxDlg.h"
#include "ui/controls/CMyListBox.h"

namespace {

class ComboboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        combo.resize(126, 22);
        combo.SetItems({"192.168.1.5", "10.0.0.2", "172.16.0.9"});
        combo.SetCurrentIndex(0);
        combo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    }

    CMyListBox* List() { return combo.DropDown()->List(); }
    // Gives the row's centre in the list's own coordinates, which the tests pass to the popup
    // window as the mouse position.
    QPoint RowCentre(int row) {
        return List()->visualRect(List()->model()->index(row, 0)).center();
    }

    CComboboxEx combo;
};

// Mouse input goes through the window system, as a real mouse's does, so
// that the open popup sees it first.
TEST_F(ComboboxTest, MousePicksTheItemUnderTheCursorOnRelease) {
    QSignalSpy picked(&combo, &CComboboxEx::picked);
    QTest::mouseClick(combo.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(combo.IsOpen()) << "the release of the opening click keeps it open";
    QWindow* popup = combo.DropDown()->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));

    // Moving with no button held changes the current row, and the release picks the row under the
    // cursor, not the first one hovered.
    QTest::mouseMove(popup, RowCentre(2));
    EXPECT_EQ(List()->currentRow(), 2) << "hot tracking";
    QTest::mouseMove(popup, RowCentre(1));
    EXPECT_EQ(List()->currentRow(), 1);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, RowCentre(1));

    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 1);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_EQ(combo.CurrentIndex(), 1);
    EXPECT_EQ(combo.CurrentText(), QStringLiteral("10.0.0.2"));
}

TEST_F(ComboboxTest, KeyboardOpensMovesPicksAndCloses) {
    QSignalSpy picked(&combo, &CComboboxEx::picked);
    // Space on the box opens the popup.
    QTest::keyClick(combo.windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(combo.IsOpen());
    EXPECT_EQ(List()->currentRow(), 0) << "opens on the current item";
    QWindow* popup = combo.DropDown()->windowHandle();
    // Escape closes the popup without emitting picked and leaves the current index unchanged.
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_EQ(picked.count(), 0);

    // Alt+Down reopens the popup on item 0; two Downs reach item 2, and Return picks it.
    QTest::keyClick(combo.windowHandle(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo.IsOpen());
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 2);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_EQ(combo.CurrentText(), QStringLiteral("172.16.0.9"));
}

TEST_F(ComboboxTest, ClickOnTheBoxOrElsewhereClosesWithoutPicking) {
    QSignalSpy picked(&combo, &CComboboxEx::picked);
    // A second top-level window, used for clicking outside the popup.
    QWidget elsewhere;
    elsewhere.setGeometry(300, 300, 100, 100);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));

    combo.Open();
    ASSERT_TRUE(combo.IsOpen());
    QTest::mouseClick(combo.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(combo.IsOpen()) << "the box's own click must not open it again";

    combo.Open();
    QTest::mouseClick(elsewhere.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(combo.CurrentIndex(), 0);
}

TEST_F(ComboboxTest, ScreenReadersSeeAComboBoxNamedByItsCurrentText) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&combo);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::ComboBox);
    // Name follows the current text; after SetCurrentIndex(2), Value reports the new text.
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("192.168.1.5"));
    combo.SetCurrentIndex(2);
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("172.16.0.9"));

    ASSERT_NE(access->actionInterface(), nullptr);
    // The show-menu action opens the popup, and the state reports it as expanded.
    access->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(combo.IsOpen());
    EXPECT_TRUE(access->state().expanded);
    combo.Close();
}

// With no items, Open does nothing, the index stays -1, and an out-of-range SetCurrentIndex is
// ignored.
TEST(Combobox, EmptyListDoesNotOpenOrPick) {
    CComboboxEx combo;
    QSignalSpy picked(&combo, &CComboboxEx::picked);
    combo.Open();
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_EQ(combo.CurrentIndex(), -1);
    EXPECT_EQ(combo.CurrentText(), QString());
    combo.SetCurrentIndex(3);
    EXPECT_EQ(combo.CurrentIndex(), -1);
    EXPECT_EQ(picked.count(), 0);
}

}  // namespace
