/*
 * Tests the skinned button: which row of its four-row picture strip it draws when normal, hovered,
 * pressed or disabled, the delayed hover, keyboard focus and clicks, accessibility, other looks
 * and the hand cursor. In the fixture, the 90 x 120 strip has 30-pixel rows and the button is 90 x
 * 30, so each state fills the button with one row's probe colour.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include "ui/common/ProbeSkin.h"
#include "ui/controls/CKbcButton.h"

namespace {

const QString kStrip = QStringLiteral("Msg\\Button.png");
const QPoint kMiddle(45, 15);

class KbcButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        skin.Add(kStrip, QSize(90, 120), 4);
        button.SetImage(kStrip, QString());
        button.SetSize(90, 30);
        button.SetBackgroundStyle(2);
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    }

    QColor Drawn(QPoint at = kMiddle) { return uitest::ColourAt(button, at); }
    static QColor RowColour(int row) { return uitest::ProbeSkin::Colour(kStrip, row); }

    // Enter and Leave events go straight to the button, so the real cursor position plays no part.
    void Enter() {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &enter);
    }
    void Leave() {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
    }

    uitest::ProbeSkin skin;
    CKbcButton button;
};

TEST_F(KbcButtonTest, DrawsTheRowOfItsState) {
    EXPECT_EQ(Drawn(), RowColour(0));

    // Pressing shows row 2, and releasing over the button returns it to row 0.
    QTest::mousePress(&button, Qt::LeftButton, {}, kMiddle);
    EXPECT_EQ(button.Row(), 2);
    EXPECT_EQ(Drawn(), RowColour(2));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, kMiddle);
    EXPECT_EQ(Drawn(), RowColour(0));

    button.SetDisabled(true);
    EXPECT_EQ(Drawn(), RowColour(3));
    button.SetDisabled(false);
    EXPECT_EQ(Drawn(), RowColour(0));
}

TEST_F(KbcButtonTest, HoverShowsAfterTheDelayAndEndsOnLeave) {
    QElapsedTimer clock;
    clock.start();
    Enter();
    // Right after entering, the button still shows row 0; row 1 comes only once kHoverDelayMs has
    // passed, less 5 ms of timer slack.
    EXPECT_EQ(Drawn(), RowColour(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.Row() == 1; }, 2000));
    EXPECT_GE(clock.elapsed(), CKbcButton::kHoverDelayMs - 5);
    EXPECT_EQ(Drawn(), RowColour(1));

    Leave();
    EXPECT_EQ(Drawn(), RowColour(0));
}

TEST_F(KbcButtonTest, LeavingBeforeTheDelayCancelsTheHover) {
    Enter();
    // Leaving after 100 ms and then waiting a full delay must leave the hover timer nothing to
    // show.
    QTest::qWait(100);
    Leave();
    QTest::qWait(CKbcButton::kHoverDelayMs);
    EXPECT_EQ(button.Row(), 0);
}

TEST_F(KbcButtonTest, DisabledButtonSwallowsMouseKeyboardAndProgrammaticClicks) {
    QSignalSpy clicked(&button, &CKbcButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, kMiddle);
    ASSERT_EQ(clicked.count(), 1);  // the same clicks reach an enabled button

    button.SetDisabled(true);
    QTest::mouseClick(&button, Qt::LeftButton, {}, kMiddle);
    QTest::keyClick(&button, Qt::Key_Space);
    // click() is the programmatic path; none of the three may emit clicked while the button is
    // disabled.
    button.click();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(Drawn(), RowColour(3));
}

TEST_F(KbcButtonTest, CheckedDrawsThePressedRowOnlyForCheckStyle) {
    button.SetChecked(true);
    EXPECT_EQ(Drawn(), RowColour(0)) << "a push button ignores SetChecked";

    // SetChecked takes effect only after setCheckable, and then it draws the pressed row.
    button.setCheckable(true);
    button.SetChecked(true);
    EXPECT_EQ(Drawn(), RowColour(2));
    button.SetChecked(false);
    EXPECT_EQ(Drawn(), RowColour(0));
}

TEST_F(KbcButtonTest, KeyboardFocusDrawsARingAndSpaceOrEnterPresses) {
    const QColor ring(0xEE, 0x8E, 0x31);
    QSignalSpy clicked(&button, &CKbcButton::clicked);
    // Focus needs an active window, so the test waits for one.
    button.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&button));

    // Focus from the mouse draws no ring. Tab focus draws one on the edge pixels (0, 15) and (89,
    // 29) and leaves the middle on row 0.
    button.setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(Drawn(QPoint(0, 15)), RowColour(0)) << "no ring after a click";

    button.clearFocus();
    button.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Drawn(QPoint(0, 15)), ring);
    EXPECT_EQ(Drawn(QPoint(89, 29)), ring);
    EXPECT_EQ(Drawn(), RowColour(0));

    // Space emits clicked at once; the click from Return arrives only later, so the test waits for
    // it.
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_TRUE(clicked.wait(1000));
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(KbcButtonTest, AccessibleNameIsTheCaptionUnlessTheOwnerNamedIt) {
    // With an empty picture path and a caption, the caption becomes the accessible name.
    button.SetImage(QString(), QStringLiteral("完全退出"));
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Button);
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("完全退出"));

    CKbcButton close;
    // A name set before SetImage survives it.
    close.setAccessibleName(QStringLiteral("关闭"));
    close.SetImage(kStrip, QString());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&close)->text(QAccessible::Name),
              QStringLiteral("关闭"));

    button.SetDisabled(true);
    EXPECT_TRUE(access->state().disabled);
}

// The other looks a button can take, each read at one telling point.
TEST(KbcButtonLook, VariantsDrawTheirOwnParts) {
    uitest::ProbeSkin skin;
    const QString glyphs = QStringLiteral("Setting\\Check.png");
    // Three 14-pixel glyph rows: row 0 when unchecked, row 2 when checked.
    skin.Add(glyphs, QSize(14, 42), 3);
    skin.Add(kStrip, QSize(90, 120), 4);

    CKbcButton noPicture;
    // With a missing picture and a caption, the button paints a flat colour at (2, 2) instead of a
    // probe colour.
    noPicture.SetImage(QStringLiteral("Msg\\Missing.png"), QStringLiteral("取消"));
    noPicture.SetBackgroundStyle(9);
    noPicture.SetKind(3);
    noPicture.SetSize(90, 30);
    EXPECT_EQ(uitest::ColourAt(noPicture, QPoint(2, 2)), QColor(0xF1, 0xDD, 0xCA));

    CKbcButton checkBox;
    checkBox.setCheckable(true);
    checkBox.SetImage(glyphs, QStringLiteral("开机启动"));
    checkBox.SetKind(1);
    checkBox.SetBackgroundStyle(1);
    checkBox.SetSize(120, 18);
    // The glyph covers (9, 9); the background at (1, 1) is painted, not taken from the skin.
    EXPECT_EQ(uitest::ColourAt(checkBox, QPoint(9, 9)), uitest::ProbeSkin::Colour(glyphs, 0));
    EXPECT_EQ(uitest::ColourAt(checkBox, QPoint(1, 1)), QColor(0xF2, 0xF3, 0xF3));
    checkBox.SetChecked(true);
    EXPECT_EQ(uitest::ColourAt(checkBox, QPoint(9, 9)), uitest::ProbeSkin::Colour(glyphs, 2));

    CKbcButton tab;
    tab.setCheckable(true);
    tab.SetImage(kStrip, QStringLiteral("常规"));
    tab.SetBackgroundStyle(5);
    tab.SetSize(90, 30);
    // Checks the top and bottom edge lines in the middle column, and the strip's row 0 at the
    // left.
    EXPECT_EQ(uitest::ColourAt(tab, QPoint(45, 0)), QColor(0xD9, 0xD9, 0xD9));
    EXPECT_EQ(uitest::ColourAt(tab, QPoint(45, 29)), QColor(0xD9, 0xD9, 0xD9));
    EXPECT_EQ(uitest::ColourAt(tab, QPoint(2, 15)), uitest::ProbeSkin::Colour(kStrip, 0));
}

TEST(KbcButtonCursor, HandFromTheSkinOrTheSystemHand) {
    CKbcButton button;
    {
        // An empty probe skin has no Comm\Hand.png, so the system pointing hand is used.
        uitest::ProbeSkin empty;
        button.SetHandCursor(true);
        EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    }
    uitest::ProbeSkin skin;
    skin.Add(QStringLiteral("Comm\\Hand.png"), QSize(32, 32));
    // Once the picture exists, the cursor becomes a bitmap with its hot spot at (10, 1); turning
    // the hand off gives the arrow.
    button.SetHandCursor(true);
    EXPECT_EQ(button.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(button.cursor().hotSpot(), QPoint(10, 1));
    button.SetHandCursor(false);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace

// A screen reader's toggle or press runs the button's command, as a click
// does: Qt's own toggle would flip the state without emitting clicked.
TEST(KbcButtonAccessible, ToggleAndPressActionsClickTheButton) {
    // Each case gives how the button is set up, the role it must report, and the action a screen
    // reader is offered.
    const struct {
        bool checkable;
        bool exclusive;
        QAccessible::Role role;
        QString action;
    } cases[] = {
        {false, false, QAccessible::Button, QAccessibleActionInterface::pressAction()},
        {true, false, QAccessible::CheckBox, QAccessibleActionInterface::toggleAction()},
        {true, true, QAccessible::RadioButton, QAccessibleActionInterface::toggleAction()},
    };
    for (const auto& row : cases) {
        QWidget window;
        auto* button = new CKbcButton(&window);
        button->SetImage(QString(), QStringLiteral("全选"));
        button->setCheckable(row.checkable);
        button->setAutoExclusive(row.exclusive);
        window.show();
        int clicks = 0;
        // clicks counts emissions of clicked, which the action must cause.
        QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), row.role);
        EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("全选"));
        QAccessibleActionInterface* actions = face->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_TRUE(actions->actionNames().contains(row.action));
        // doAction must not click inside the call. The click arrives from the event loop within 2
        // s, and a checkable button ends up checked.
        actions->doAction(row.action);
        EXPECT_EQ(clicks, 0);  // not inside the caller's call
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 2000));
        EXPECT_EQ(button->isChecked(), row.checkable);
        EXPECT_EQ(face->state().checked, row.checkable);
        // Once disabled, the same action yields no click within 300 ms.
        button->SetDisabled(true);
        actions->doAction(row.action);
        QTest::qWait(300);
        EXPECT_EQ(clicks, 1);  // disabled: nothing
    }
}
