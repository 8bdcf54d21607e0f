// The left menu, offscreen against a probe skin.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "common/TestUtil.h"
#include "ui/CLeftMenuDlg.h"
#include "ui/ConvertListArea.h"
#include "ui/common/ProbeSkin.h"
#include "ui/skin/SkinFolder.h"

namespace {

// The conversion row image: Colour(kRows, n) with n = 0, 1 and 2 gives the normal, hovered and
// selected rows checked below.
const QString kRows = QStringLiteral("LeftMenu\\ConvertList.png");
// The animation file MakeAnimation writes into the skin folder before each menu is built.
const QString kGif = QStringLiteral("LeftMenu\\ConvertList.gif");
// The GIF's blue ground and red square, so drawn pixels can be matched against them.
const QColor kGround(Qt::blue);
const QColor kGlyph(Qt::red);

// Stands in for the main window: notes the presses and keys the menu leaves
// to it.
class Window : public QWidget {
public:
    // Counts the mouse presses that reach the window.
    int presses = 0;
    // Key codes that reach the window, in order of arrival.
    QList<int> keys;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

// A 48 x 48 animation of two frames: a red square in the middle of a blue
// ground, then the ground alone.
void MakeAnimation() {
    // SkinPath gives the place the menu looks for skin images, so the generated GIF is found.
    const QString path = ui::SkinPath(kGif);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // ImageMagick frames: -delay 5 is 5 hundredths of a second per frame and -loop 0 repeats
    // forever; the square covers pixels 16 to 31.
    const std::string command =
        "convert -delay 5 -size 48x48 \\( xc:blue -fill red -draw 'rectangle 16,16 31,31' \\)"
        " xc:blue -loop 0 '" +
        path.toStdString() + "'";
    std::string output;
    ASSERT_EQ(testutil::RunCommand(command, &output), 0) << output;
}

class LeftMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        skin.AddAll();
        MakeAnimation();
        // The menu is a child of the window, which owns and deletes it; it sits at the origin at
        // the window's 630 px height.
        menu = new CLeftMenuDlg(&window);
        menu->setGeometry(0, 0, CLeftMenuDlg::kWidth, 630);
        window.resize(972, 630);
        window.show();
        // Grabs and mouse moves through windowHandle need the window to be exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Like FindButton, but records a test failure when nothing matches.
    QAbstractButton* Item(const QString& name) {
        for (QAbstractButton* button : menu->findChildren<QAbstractButton*>())
            if (button->accessibleName() == name || button->text() == name) return button;
        ADD_FAILURE() << "no item " << name.toStdString();
        return nullptr;
    }
    ConvertListArea* Area() { return menu->findChild<ConvertListArea*>(); }
    void Click(const QString& name) {
        // Clicks at (80, 24), inside the item, relative to the item itself.
        QTest::mouseClick(Item(name), Qt::LeftButton, {}, QPoint(80, 24));
    }
    QImage Drawn() { return menu->grab().toImage(); }
    // Pixels of exactly `colour` inside the conversion item's caption.
    static int CaptionPixels(const QImage& image, QColor colour) {
        int count = 0;
        for (int y = 99 + 14; y < 99 + 34; ++y)
            for (int x = 64; x < 96; ++x) count += image.pixelColor(x, y) == colour;
        return count;
    }

    uitest::ProbeSkin skin;
    Window window;
    CLeftMenuDlg* menu = nullptr;
};

TEST_F(LeftMenuTest, ClickOnTheSelectedItemDoesNothingAndAnotherMovesTheSelection) {
    QSignalSpy selected(menu, &CLeftMenuDlg::pageSelected);
    EXPECT_EQ(menu->Selected(), CLeftMenuDlg::kFlyScreen);
    EXPECT_TRUE(Item(QStringLiteral("飞屏"))->isChecked());

    // A second click on the selected item emits nothing more.
    Click(QStringLiteral("设置"));
    Click(QStringLiteral("设置"));
    ASSERT_EQ(selected.count(), 1);
    // pageSelected carries 4 for 设置, 3 for 转码 and 1 for 飞屏.
    EXPECT_EQ(selected.at(0).at(0).toInt(), 4);
    EXPECT_TRUE(Item(QStringLiteral("设置"))->isChecked()) << "the second click keeps it";
    EXPECT_FALSE(Item(QStringLiteral("飞屏"))->isChecked());

    Click(QStringLiteral("转码"));
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(1).at(0).toInt(), 3);
    EXPECT_FALSE(Item(QStringLiteral("设置"))->isChecked());
    // 转码 is the ConvertListArea, which keeps its own checked state apart from the buttons.
    EXPECT_TRUE(Area()->isChecked());
    EXPECT_EQ(menu->Selected(), CLeftMenuDlg::kConvertList);

    Click(QStringLiteral("飞屏"));
    ASSERT_EQ(selected.count(), 3);
    EXPECT_EQ(selected.at(2).at(0).toInt(), 1);
    EXPECT_FALSE(Area()->isChecked());
}

TEST_F(LeftMenuTest, KeyboardAndScreenReadersReachTheConversionItem) {
    QSignalSpy selected(menu, &CLeftMenuDlg::pageSelected);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(Area());
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("转码"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Item(QStringLiteral("设置")))
                  ->text(QAccessible::Name),
              QStringLiteral("设置"));

    // Like a tab bar: Tab reaches the selected item, the arrows move the
    // selection.
    EXPECT_FALSE(Area()->focusPolicy() & Qt::TabFocus);
    // Focus starts on the selected 飞屏; Down moves both focus and selection to the conversion item,
    // which then accepts Tab focus.
    Item(QStringLiteral("飞屏"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), Area());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(Area()->focusPolicy() & Qt::TabFocus);

    ASSERT_NE(access->actionInterface(), nullptr);
    // The 设置 click is the second selection; the accessible press then selects the conversion item
    // again, which arrives later than the call.
    Item(QStringLiteral("设置"))->click();
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return selected.count() == 3; }));  // an animated click
    EXPECT_EQ(selected.at(2).at(0).toInt(), 3);
}

TEST_F(LeftMenuTest, ConversionItemDrawsTheRowAndCaptionOfItsState) {
    // 40 px into the conversion row, at (150, 139).
    const QPoint spot(150, 99 + 40);  // clear of glyph and caption
    const QColor lit(Qt::white);
    // The caption is drawn in this grey when the row is normal, and in white when it is hovered or
    // selected.
    const QColor dim = QColor::fromRgba(0xFF99989C);

    QImage image = Drawn();
    EXPECT_EQ(image.pixelColor(spot), uitest::ProbeSkin::Colour(kRows, 0)) << "normal";
    EXPECT_GT(CaptionPixels(image, dim), 0);
    EXPECT_EQ(CaptionPixels(image, lit), 0);
    // A selected 飞屏 row uses image index 2; once the selection moves it falls back to index 0.
    EXPECT_EQ(image.pixelColor(150, 60),
              uitest::ProbeSkin::Colour(QStringLiteral("FP\\FlyScreen.png"), 2))
        << "飞屏 checked";
    EXPECT_EQ(image.pixelColor(150, 150),
              uitest::ProbeSkin::Colour(QStringLiteral("LeftMenu\\Setting.png"), 0));
    EXPECT_EQ(image.pixelColor(80, 25),
              uitest::ProbeSkin::Colour(QStringLiteral("LeftMenu\\logo.png"), 0));
    EXPECT_EQ(image.pixelColor(80, 400), QColor(0x3E, 0x3D, 0x42)) << "the rail";

    // The menu sits at the window's origin, so (80, 120) lies inside the conversion item.
    QTest::mouseMove(window.windowHandle(), QPoint(80, 120));
    ASSERT_TRUE(Area()->IsHovered());
    image = Drawn();
    EXPECT_EQ(image.pixelColor(spot), uitest::ProbeSkin::Colour(kRows, 1)) << "hovered";
    EXPECT_GT(CaptionPixels(image, lit), 0);
    EXPECT_EQ(CaptionPixels(image, dim), 0);

    QTest::mouseMove(window.windowHandle(), QPoint(500, 300));
    EXPECT_FALSE(Area()->IsHovered());
    EXPECT_EQ(Drawn().pixelColor(spot), uitest::ProbeSkin::Colour(kRows, 0)) << "left";

    Click(QStringLiteral("转码"));
    // Moving away after the click shows the selected drawing without hover.
    QTest::mouseMove(window.windowHandle(), QPoint(500, 300));
    image = Drawn();
    EXPECT_EQ(image.pixelColor(spot), uitest::ProbeSkin::Colour(kRows, 2)) << "selected";
    EXPECT_GT(CaptionPixels(image, lit), 0);
    EXPECT_EQ(image.pixelColor(150, 60),
              uitest::ProbeSkin::Colour(QStringLiteral("FP\\FlyScreen.png"), 0));
}

TEST_F(LeftMenuTest, AnimationTurnsOnlyWhileConvertingAndShown) {
    Click(QStringLiteral("转码"));
    const QColor row = uitest::ProbeSkin::Colour(kRows, 2);
    // 2 px in from the 48 × 48 animation's top-left at (20, 99), and its centre inside the square.
    const QPoint corner(20 + 2, 99 + 2);
    const QPoint middle(20 + 24, 99 + 24);
    EXPECT_FALSE(Area()->IsAnimating());
    EXPECT_EQ(Drawn().pixelColor(middle), row);

    menu->SetConverting(true);
    EXPECT_TRUE(Area()->IsAnimating());
    QImage image = Drawn();
    EXPECT_EQ(image.pixelColor(corner), row) << "the animation's own ground is left out";
    EXPECT_EQ(image.pixelColor(middle), kGlyph);
    // The second frame has no square: the animation moves on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Drawn().pixelColor(middle) == row; }));

    // Hiding the window stops the animation; showing it again restarts it while converting is
    // still set.
    window.hide();
    EXPECT_FALSE(Area()->IsAnimating()) << "a hidden window keeps no timer running";
    window.show();
    EXPECT_TRUE(Area()->IsAnimating());

    // Turning converting off stops the animation and leaves the plain row.
    menu->SetConverting(false);
    EXPECT_FALSE(Area()->IsAnimating());
    EXPECT_EQ(Drawn().pixelColor(middle), row);
}

// Presses at y 195 through 594 reach the window; y 194 and 595 fall on the menu's own items.
TEST_F(LeftMenuTest, OnlyTheEmptyBandLeavesPressesToTheWindow) {
    const struct {
        int y;
        bool reachesWindow;
    } cases[] = {{20, false}, {194, false}, {195, true}, {400, true}, {594, true}, {595, false}};
    for (const auto& row : cases) {
        window.presses = 0;
        QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(80, row.y));
        QTest::mouseRelease(menu, Qt::LeftButton, {}, QPoint(80, row.y));
        EXPECT_EQ(window.presses, row.reachesWindow ? 1 : 0) << "y " << row.y;
    }
}

TEST_F(LeftMenuTest, EscapeAndEnterStopAtTheMenu) {
    QSignalSpy selected(menu, &CLeftMenuDlg::pageSelected);
    // Escape, Return and Enter stop at the menu and select nothing; F5 goes on to the window.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_F5}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
    }
    EXPECT_EQ(window.keys, QList<int>({Qt::Key_F5})) << "other keys go on to the window";
    EXPECT_EQ(selected.count(), 0);
}

}  // namespace
