// The settings page offscreen against a probe skin: what each click writes
// to config.ini, what the page shows and what screen readers find.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "common/ProbeSkin.h"
#include "support/AppSettings.h"
#include "support/SettingsFixture.h"
#include "support/SystemUtils.h"
#include "ui/CSetContentDlg.h"
#include "ui/controls/CKbcButton.h"

namespace {

// The file's identity: every save writes a new file and renames it over
// the old one, so a write shows even when the bytes come out the same.
ino_t Inode(const std::string& path) {
    struct stat info {};
    // The result is 0 when stat fails, for example when the file is missing, so a missing file
    // reads the same before and after.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Only the first occurrence is replaced. If `from` is absent, a failed expectation is recorded and
// the text comes back unchanged, so a stale expected line shows up as its own failure.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Base SetUp runs first, so the configIni() path is set before the skin is added and any page is
// built.
class SettingsPageTest : public settingstest::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        skin_.AddAll();
    }
    uitest::ProbeSkin skin_;
};

TEST_F(SettingsPageTest, EachClickIsSavedAtOnceAndTheSelectedChoiceWritesNothing) {
    support::LoadSettings();             // the first run's file: 1080P, keep awake on
    support::SetCurrentIP("127.0.0.1");  // as start-up does: saves write it as DefaultIP
    // Every expected file in the table below is derived from this baseline by swapping single
    // lines, so all other bytes must stay the same across saves.
    const std::string first = testutil::ReadFile(configIni());
    const std::string ratio1 = "VideoConvert-Ratio=1\r\n";
    const std::string ratio2 = "VideoConvert-Ratio=2\r\n";
    const std::string awake1 = "ComSleep-UnSleep=1\r\n";
    const std::string awake0 = "ComSleep-UnSleep=0\r\n";

    CSetContentDlg page(nullptr);
    page.show();
    const struct {
        const char* click;
        std::string file;  // config.ini afterwards
        bool written;
        bool on1080, on2k, awake;  // what the page shows afterwards
    } steps[] = {
        {"1080P", first, false, true, false, true},
        {"2K", Replaced(first, ratio1, ratio2), true, false, true, true},
        {"2K", Replaced(first, ratio1, ratio2), false, false, true, true},
        {"awake", Replaced(Replaced(first, ratio1, ratio2), awake1, awake0), true, false, true,
         false},
        {"awake", Replaced(first, ratio1, ratio2), true, false, true, true},
        {"1080P", first, true, true, false, true},
        {"检测更新", first, false, true, false, true},
    };
    // The spy is created before the loop so that it counts the update-check clicks across all
    // steps.
    QSignalSpy checks(&page, &CSetContentDlg::checkUpdateRequested);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.click);
        // Recording the inode before the click lets the `written` flag detect a replace, even when
        // the new bytes equal the old ones.
        const ino_t before = Inode(configIni());
        const std::string click = step.click;
        // Any other caption falls through to the update-check button, which is how "检测更新" reaches
        // it.
        CKbcButton& button = click == "1080P"   ? page.quality1080Button()
                             : click == "2K"    ? page.quality2kButton()
                             : click == "awake" ? page.keepAwakeButton()
                                                : page.checkUpdateButton();
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(step.file, testutil::ReadFile(configIni()));
        EXPECT_EQ(step.written, Inode(configIni()) != before);
        EXPECT_EQ(step.on1080, page.quality1080Button().isChecked());
        EXPECT_EQ(step.on2k, page.quality2kButton().isChecked());
        EXPECT_EQ(step.awake, page.keepAwakeButton().isChecked());
    }
    EXPECT_EQ(1, checks.count());  // the check itself is the main window's
}

TEST_F(SettingsPageTest, AnyRatioButOneShowsTwoKAndAClickOnItKeepsTheFileAsItIs) {
    // A ratio of 0 is neither 1 nor 2. The page still shows 2K, since only a ratio of 1 shows
    // 1080P.
    testutil::WriteFile(configIni(),
                        "[NormalSetting]\r\nComSleep-UnSleep=0\r\n"
                        "[VideoSetting]\r\nVideoConvert-Ratio=0\r\n");
    support::LoadSettings();
    const std::string file = testutil::ReadFile(configIni());
    CSetContentDlg page(nullptr);
    page.show();
    EXPECT_FALSE(page.quality1080Button().isChecked());
    EXPECT_TRUE(page.quality2kButton().isChecked());
    EXPECT_FALSE(page.keepAwakeButton().isChecked());
    const ino_t before = Inode(configIni());
    // Clicking the already-shown 2K choice must neither rewrite the file (same inode and bytes)
    // nor turn the in-memory ratio from 0 into 2.
    QTest::mouseClick(&page.quality2kButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(before, Inode(configIni()));
    EXPECT_EQ(file, testutil::ReadFile(configIni()));
    EXPECT_EQ(0, support::Settings().VideoConvertRatio);
}

TEST_F(SettingsPageTest, DrawsTheSkinsGlyphsAndKeepsTheWheelToItself) {
    support::LoadSettings();
    int wheelsReachingPanel = 0;
    struct Panel : QWidget {
        int* count;
        explicit Panel(int* c) : count(c) {}
        void wheelEvent(QWheelEvent* event) override {
            ++*count;
            event->accept();
        }
    } behind(&wheelsReachingPanel);
    auto* page = new CSetContentDlg(&behind);
    page->move(0, 52);
    behind.resize(812, 630);
    behind.show();

    // The page's size is checked after the parent is shown, once layout has run.
    EXPECT_EQ(QSize(808, 526), page->size());
    const QImage image = page->grab().toImage();
    const auto colour = [&](int x, int y) { return image.pixelColor(x, y); };
    using uitest::ProbeSkin;
    EXPECT_EQ(QColor(242, 242, 243), colour(20, 20));
    // Glyph rows: 0 off, 2 on; the 14 x 14 glyph sits at (2, 2) of the button.
    EXPECT_EQ(ProbeSkin::Colour(QStringLiteral("Setting\\Radio.png"), 2), colour(138 + 8, 133 + 8));
    EXPECT_EQ(ProbeSkin::Colour(QStringLiteral("Setting\\Radio.png"), 0), colour(138 + 8, 168 + 8));
    EXPECT_EQ(ProbeSkin::Colour(QStringLiteral("Setting\\Check.png"), 2), colour(138 + 8, 288 + 8));
    EXPECT_EQ(ProbeSkin::Colour(QStringLiteral("Setting\\Button.png"), 0), colour(328 + 2, 58 + 2));
    EXPECT_EQ(QRect(328, 58, 70, 26), page->checkUpdateButton().geometry());
    EXPECT_EQ(QRect(138, 133, 200, 18), page->quality1080Button().geometry());
    EXPECT_EQ(QRect(138, 168, 200, 18), page->quality2kButton().geometry());
    EXPECT_EQ(QRect(138, 288, 250, 18), page->keepAwakeButton().geometry());
    // Laying out again changes nothing.
    page->LayoutControls();
    EXPECT_EQ(image, page->grab().toImage());

    for (QWidget* target :
         {static_cast<QWidget*>(page), static_cast<QWidget*>(&page->quality2kButton())}) {
        const QPointF at(10, 10);
        // One notch down (angleDelta -120) is sent both to the page and to a child button. Neither
        // may pass it up to the panel.
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
    EXPECT_EQ(0, wheelsReachingPanel);
}

TEST_F(SettingsPageTest, ScreenReadersFindEveryControlByItsCaptionAndReadTheLabels) {
    support::LoadSettings();
    CSetContentDlg page(nullptr);
    page.show();
    const struct {
        CKbcButton* button;
        QString name;
        QAccessible::Role role;
    } controls[] = {
        {&page.checkUpdateButton(), QStringLiteral("检测更新"), QAccessible::Button},
        {&page.quality1080Button(), QStringLiteral("1080P画质 (1K及以下手机)"),
         QAccessible::RadioButton},
        {&page.quality2kButton(), QStringLiteral("  2K画质     (2K及以上手机)"),
         QAccessible::RadioButton},
        {&page.keepAwakeButton(), QStringLiteral("有任务时电脑不自动休眠(推荐开启)"),
         QAccessible::CheckBox},
    };
    for (const auto& control : controls) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control.button);
        ASSERT_NE(nullptr, face);
        // The names are the button captions exactly, including the spaces inside the 2K caption.
        // The role tells push, radio and check buttons apart.
        EXPECT_EQ(control.name, face->text(QAccessible::Name));
        EXPECT_EQ(control.role, face->role()) << control.name.toStdString();
    }
    QStringList labels;
    for (QLabel* label : page.findChildren<QLabel*>()) labels << label->text();
    // Both lists are sorted, so the order in which the labels were created does not matter. The
    // version label ends in a space and takes its text from GetAppVersionText.
    labels.sort();
    QStringList expected = {
        QStringLiteral("版本状态："),
        QStringLiteral("当前版本：V%1 ").arg(QString::fromStdString(support::GetAppVersionText())),
        QStringLiteral("转码："),
        QStringLiteral("请根据手机屏幕分辨率选取适当的画质设置，我们将为您智能转码"),
        QStringLiteral("休眠设置："),
    };
    expected.sort();
    EXPECT_EQ(expected, labels);
}

}  // namespace
