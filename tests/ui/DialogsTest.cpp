// The confirmation dialog, the toast and the shadow around windows, offscreen
// against a probe skin.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "common/ProbeSkin.h"
#include "ui/CMsgBoxDlg.h"
#include "ui/CNotifyMsgDlg.h"
#include "ui/frame/ShadowFrame.h"

namespace {

// Returns the first button in the window whose accessible name or text matches, or nullptr;
// buttons with only an icon are found by their accessible name.
QAbstractButton* FindButton(QWidget& window, const QString& name) {
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->accessibleName() == name || button->text() == name) return button;
    return nullptr;
}

// Lists each button visible within the window by its text, or by its accessible name when the text
// is empty. The list is sorted so checks do not depend on layout order.
QStringList VisibleButtons(QWidget& window) {
    QStringList names;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&window))
            names << (button->text().isEmpty() ? button->accessibleName() : button->text());
    names.sort();
    return names;
}

class DialogsTest : public ::testing::Test {
protected:
    // The probe skin is loaded before each test so that dialogs find their images.
    void SetUp() override { skin_.AddAll(); }
    uitest::ProbeSkin skin_;
};

TEST_F(DialogsTest, ExitQuestionAnswersByButtonEscapeAndWindowClose) {
    // Each way out of the exit question yields its own answer; 关闭, Escape and a window-manager
    // close all give 42.
    const struct {
        QString press;  // a button's name, "Esc", or "" for the window manager's close
        int answer;
    } cases[] = {
        {QStringLiteral("后台运行"), 21},
        {QStringLiteral("完全退出"), 22},
        {QStringLiteral("关闭"), 42},
        {QStringLiteral("Esc"), 42},
        {QString(), 42},
    };
    for (const auto& row : cases) {
        // A fresh dialog for each row, because every press closes it.
        CNotifyMsgDlg dialog(nullptr, CNotifyMsgDlg::kExitQuestion);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("退出提示"));
        EXPECT_EQ(dialog.message(), QStringLiteral("是否退出Zorvik助手"));
        EXPECT_EQ(VisibleButtons(dialog),
                  QStringList({QStringLiteral("关闭"), QStringLiteral("后台运行"),
                               QStringLiteral("完全退出")}));
        dialog.show();
        if (row.press == QLatin1String("Esc")) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else if (row.press.isEmpty()) {
            // close() plays the part of the window manager's close.
            dialog.close();
        } else {
            QAbstractButton* button = FindButton(dialog, row.press);
            ASSERT_NE(button, nullptr) << row.press.toStdString();
            button->click();
        }
        EXPECT_EQ(dialog.answer(), row.answer) << row.press.toStdString();
        // Every path, button or not, leaves the dialog hidden.
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(DialogsTest, NameClashQuestionTakesTheNameAsTextAndAnswers) {
    // A name with format characters stays as it is.
    const QString name = QStringLiteral("100%s %n%1.mp4");
    for (const auto& [button, answer] :
         {std::pair{QStringLiteral("继续"), 30}, std::pair{QStringLiteral("跳过"), 31},
          std::pair{QStringLiteral("关闭"), 42}}) {
        CNotifyMsgDlg dialog(nullptr, CNotifyMsgDlg::kNameClash, name);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("重名任务"));
        // The name appears between 《 and 》 with %s, %n and %1 untouched, so it is inserted as
        // plain text and not expanded as a format.
        EXPECT_EQ(dialog.message(),
                  QStringLiteral("发现《100%s %n%1.mp4》同名文件，点击继续将保存为两个文件"));
        EXPECT_EQ(
            VisibleButtons(dialog),
            QStringList({QStringLiteral("关闭"), QStringLiteral("继续"), QStringLiteral("跳过")}));
        dialog.show();
        FindButton(dialog, button)->click();
        EXPECT_EQ(dialog.answer(), answer);
    }
}

TEST_F(DialogsTest, NoticeShowsItsTextWithOneAnswer) {
    // The notice shows its text exactly and offers 关闭 and 确定.
    const QString text = QStringLiteral(
        "the conversion list /home/u/ConvertList.xml cannot be "
        "read; it was kept as ConvertList.xml.damaged-20261213");
    CNotifyMsgDlg dialog(nullptr, CNotifyMsgDlg::kNotice, text);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("提示"));
    EXPECT_EQ(dialog.message(), text);
    EXPECT_EQ(VisibleButtons(dialog),
              QStringList({QStringLiteral("关闭"), QStringLiteral("确定")}));
    dialog.show();
    FindButton(dialog, QStringLiteral("确定"))->click();
    EXPECT_EQ(dialog.answer(), 50);
}

TEST_F(DialogsTest, DialogShadowSitsAroundItsClient) {
    CNotifyMsgDlg dialog(nullptr, CNotifyMsgDlg::kExitQuestion);
    // Offscreen composites, so the margin is there.
    const QRect client = dialog.clientRect();
    // The client sits inside a 16 px margin on each side: 460 + 2 × 16 = 492 wide and 300 + 2 × 16
    // = 332 high.
    EXPECT_EQ(client, QRect(16, 16, 460, 300));
    EXPECT_EQ(dialog.size(), QSize(492, 332));
    const QImage image = dialog.grab().toImage();
    const auto colour = [&](int x, int y) { return image.pixelColor(x, y); };
    // Each strip is sampled 8 px into the margin: x 8 on the left, y 8 on top, x 484 = 492 − 8 on
    // the right, y 324 = 332 − 8 at the bottom.
    EXPECT_EQ(colour(8, 100), uitest::ProbeSkin::Colour(QStringLiteral("Comm\\Frame_Left.png"), 0));
    EXPECT_EQ(colour(200, 8), uitest::ProbeSkin::Colour(QStringLiteral("Comm\\Frame_Top.png"), 0));
    EXPECT_EQ(colour(484, 100),
              uitest::ProbeSkin::Colour(QStringLiteral("Comm\\Frame_Right.png"), 0));
    EXPECT_EQ(colour(200, 324),
              uitest::ProbeSkin::Colour(QStringLiteral("Comm\\Frame_Bottom.png"), 0));
    // The strips meet at the corners: no light square where none is drawn.
    EXPECT_EQ(colour(4, 8), uitest::ProbeSkin::Colour(QStringLiteral("Comm\\Frame_Top.png"), 0));
    // The title band and the page below it.
    EXPECT_EQ(colour(16 + 300, 16 + 20), QColor(0x57, 0x56, 0x5B));
    EXPECT_EQ(colour(16 + 50, 16 + 200), QColor(0xF2, 0xF3, 0xF3));
}

// Left and right strips are 16 px wide at the client's height; top and bottom strips span the
// client width plus 32 so they cover the corners. For the client (100, 50, 460, 300): left at x
// 84, right at x 560 = 100 + 460, top at y 34 and 492 wide, bottom at y 350 = 50 + 300.
TEST(ShadowStripsTest, StripsAroundMainWindowAndDialogClients) {
    const struct {
        QRect client;
        ui::ShadowStrips strips;
    } cases[] = {
        {QRect(16, 16, 972, 630),
         {QRect(0, 16, 16, 630), QRect(0, 0, 1004, 16), QRect(988, 16, 16, 630),
          QRect(0, 646, 1004, 16)}},
        {QRect(100, 50, 460, 300),
         {QRect(84, 50, 16, 300), QRect(84, 34, 492, 16), QRect(560, 50, 16, 300),
          QRect(84, 350, 492, 16)}},
    };
    for (const auto& row : cases) {
        const ui::ShadowStrips strips = ui::StripsAround(row.client);
        EXPECT_EQ(strips.left, row.strips.left);
        EXPECT_EQ(strips.top, row.strips.top);
        EXPECT_EQ(strips.right, row.strips.right);
        EXPECT_EQ(strips.bottom, row.strips.bottom);
    }
}

TEST_F(DialogsTest, ToastShowsItsTextFadesAndNeverTakesTheFocus) {
    // A shown, activated owner lets the test notice if the toast took activation away from it.
    QWidget owner;
    owner.show();
    owner.activateWindow();
    CMsgBoxDlg toast(&owner);
    toast.Show(4);
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.text(), QStringLiteral("无法添加非视频类文件"));
    EXPECT_TRUE(toast.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_NE(QApplication::activeWindow(), &toast);
    EXPECT_EQ(toast.focusPolicy(), Qt::NoFocus);

    // An unknown code shows the previous text again.
    toast.Show(99);
    EXPECT_EQ(toast.text(), QStringLiteral("无法添加非视频类文件"));

    // The whole fade ends hidden: 22 x 20 + 600 + 16 x 50 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toast.isVisible(); }, 5000));
    // The fade's alpha once the toast has hidden.
    EXPECT_EQ(toast.fade().alpha(), 70);
}

}  // namespace
