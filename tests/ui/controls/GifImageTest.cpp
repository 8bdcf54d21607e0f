/*
 * Tests the animated picture control against GIFs built on the fly with ImageMagick's convert in
 * the probe skin folder: frame timing, the minimum delay, pausing while hidden, missing files, and
 * which part of a picture each draw mode shows. The animation checks read the pixel at (4, 1) of
 * an 8 x 8 picture and compare it with the flat frame colours.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "common/TestUtil.h"
#include "ui/common/ProbeSkin.h"
#include "ui/controls/CGIFImage.h"
#include "ui/skin/SkinFolder.h"

namespace {

const QString kGif = QStringLiteral("FP\\Coning.gif");
// These are in the same order as the xc: colours MakeGif writes; lime is full green.
const QColor kFrames[] = {QColor(Qt::red), QColor(0, 255, 0), QColor(Qt::blue)};

// Writes an 8 x 8 GIF of `frames` flat frames (red, green, blue), each
// shown for `delay` hundredths of a second.
void MakeGif(const QString& name, int delay, int frames) {
    const QString path = ui::SkinPath(name);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // -delay is in hundredths of a second, so 10 gives 100 ms frames, and -loop 0 repeats forever.
    // frames must not exceed the three colours below.
    std::string command = "convert -delay " + std::to_string(delay) + " -size 8x8";
    const char* colours[] = {"xc:red", "xc:lime", "xc:blue"};
    for (int i = 0; i < frames; ++i) command += std::string(" ") + colours[i];
    // The path is single-quoted for the shell.
    command += " -loop 0 '" + path.toStdString() + "'";
    std::string output;
    ASSERT_EQ(testutil::RunCommand(command, &output), 0) << output;
}

// skin is declared before picture, so the probe folder stays active until picture has been
// destroyed.
class GifImageTest : public ::testing::Test {
protected:
    void Show(int delay, int frames) {
        MakeGif(kGif, delay, frames);
        picture.resize(8, 8);
        picture.Load(kGif);
        picture.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picture));
    }

    uitest::ProbeSkin skin;
    CGIFImage picture;
};

TEST_F(GifImageTest, DelaysOfTenHundredthsAdvanceEveryTenthOfASecond) {
    ASSERT_NO_FATAL_FAILURE(Show(10, 3));
    ASSERT_EQ(picture.FrameCount(), 3);
    EXPECT_EQ(picture.FrameDelay(0), 100);
    EXPECT_EQ(uitest::ColourAt(picture, QPoint(4, 1)), kFrames[0]);

    QSignalSpy changed(&picture, &CGIFImage::frameChanged);
    QElapsedTimer clock;
    clock.start();
    // Each wait allows 5 ms of timer slack below the 100 ms delay.
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_GE(clock.elapsed(), 95);
    EXPECT_EQ(picture.CurrentFrame(), 1);
    EXPECT_EQ(uitest::ColourAt(picture, QPoint(4, 1)), kFrames[1]);

    clock.restart();
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_GE(clock.elapsed(), 95);
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(picture.CurrentFrame(), 0) << "loops back to the first frame";
}

// Files with no or tiny delays must not keep the UI thread busy.
TEST_F(GifImageTest, TinyDelaysAdvanceNoFasterThanTheFloor) {
    // Delays 0 and 1 both rise to kMinFrameDelayMs. Over about 200 ms, the number of changes may
    // not exceed elapsed / floor, plus one allowed for a change near the start.
    for (const int delay : {0, 1}) {
        SCOPED_TRACE(delay);
        ASSERT_NO_FATAL_FAILURE(Show(delay, 3));
        EXPECT_GE(picture.FrameDelay(0), CGIFImage::kMinFrameDelayMs);

        QSignalSpy changed(&picture, &CGIFImage::frameChanged);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(200);
        const qint64 elapsed = clock.elapsed();
        EXPECT_GE(changed.count(), 1);
        EXPECT_LE(changed.count(), elapsed / CGIFImage::kMinFrameDelayMs + 1);
    }
}

TEST_F(GifImageTest, SingleFrameIsDrawnButNeverAnimated) {
    ASSERT_NO_FATAL_FAILURE(Show(10, 1));
    EXPECT_EQ(picture.FrameCount(), 1);
    EXPECT_FALSE(picture.IsAnimating());
    QSignalSpy changed(&picture, &CGIFImage::frameChanged);
    QTest::qWait(150);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(uitest::ColourAt(picture, QPoint(4, 1)), kFrames[0]);
}

TEST_F(GifImageTest, HiddenPictureStopsAndResumesWhenShown) {
    // Delay 2 asks for 20 ms frames, or the floor if that is larger.
    ASSERT_NO_FATAL_FAILURE(Show(2, 3));
    EXPECT_TRUE(picture.IsAnimating());

    picture.hide();
    EXPECT_FALSE(picture.IsAnimating());
    QSignalSpy changed(&picture, &CGIFImage::frameChanged);
    QTest::qWait(100);
    EXPECT_EQ(changed.count(), 0);

    picture.show();
    EXPECT_TRUE(picture.IsAnimating());
    EXPECT_TRUE(changed.wait(1000));
}

TEST_F(GifImageTest, HidingTheWindowStopsAPictureInside) {
    MakeGif(kGif, 2, 3);
    QWidget window;
    // The window owns the child picture; only the window is shown and hidden.
    auto* inside = new CGIFImage(&window);
    inside->Load(kGif);
    window.show();
    EXPECT_TRUE(inside->IsAnimating());
    window.hide();
    EXPECT_FALSE(inside->IsAnimating());
}

TEST_F(GifImageTest, MissingFileDrawsNothingAndReloadStartsOver) {
    ASSERT_NO_FATAL_FAILURE(Show(2, 3));
    picture.Load(QStringLiteral("FP\\Missing.gif"));
    EXPECT_EQ(picture.FrameCount(), 0);
    EXPECT_FALSE(picture.IsAnimating());
    // With no frames, the control draws just its window background.
    EXPECT_EQ(uitest::ColourAt(picture, QPoint(4, 1)), picture.palette().color(QPalette::Window));

    picture.Load(kGif);
    EXPECT_EQ(picture.CurrentFrame(), 0);
    EXPECT_TRUE(picture.IsAnimating());
}

// A 48 x 144 picture of twelve 12-pixel bands in a 60 x 60 widget: which band
// shows at the top and bottom of each mode's target, and where it ends.
TEST(GifImageModes, EachModeDrawsItsPartOfThePicture) {
    uitest::ProbeSkin skin;
    const QString bands = QStringLiteral("Test\\Bands.png");
    // The bands picture has twelve 12-pixel bands; the badge has two 8-pixel bands in 16 rows.
    skin.Add(bands, QSize(48, 144), 12);
    const QString badge = QStringLiteral("Test\\Badge.png");
    skin.Add(badge, QSize(50, 16), 2);

    struct Case {
        const char* what;
        QString name;
        int mode;
        QPoint top;
        int topBand;
        QPoint bottom;
        int bottomBand;
        QPoint outside;  // (-1, -1): the target is the whole widget
    };
    // Example: mode 1 takes the 72-pixel half starting at y 18 and stretches it over 60 rows, so
    // widget y 58 lands near source y 88, in band 7 (84..95). The badge is only 16 tall, so mode 2
    // cannot start it at y 36 and draws it whole instead.
    const Case cases[] = {
        {"upper half to the widget", bands, 0, {1, 1}, 0, {1, 58}, 5, {-1, -1}},
        {"half from y 18 to the widget", bands, 1, {1, 1}, 1, {1, 58}, 7, {-1, -1}},
        {"from y 36 to 50 x 16", bands, 2, {1, 1}, 3, {1, 14}, 11, {1, 20}},
        {"upper half to 48 x 48", bands, 10, {1, 1}, 0, {1, 46}, 5, {1, 55}},
        {"half from y 48 to 48 x 48", bands, 11, {1, 1}, 4, {1, 46}, 9, {55, 1}},
        {"from y 48 to 48 x 48", bands, 12, {1, 1}, 4, {1, 46}, 11, {1, 55}},
        {"a badge shorter than its offset, whole", badge, 2, {1, 1}, 0, {1, 14}, 1, {1, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGIFImage picture;
        picture.resize(60, 60);
        picture.SetDrawMode(c.mode);
        picture.Load(c.name);
        // The control is never shown; grab renders it anyway.
        const QImage drawn = picture.grab().toImage();
        EXPECT_EQ(drawn.pixelColor(c.top), uitest::ProbeSkin::Colour(c.name, c.topBand));
        EXPECT_EQ(drawn.pixelColor(c.bottom), uitest::ProbeSkin::Colour(c.name, c.bottomBand));
        if (c.outside.x() >= 0) {
            EXPECT_EQ(drawn.pixelColor(c.outside), picture.palette().color(QPalette::Window));
        }
    }
}

}  // namespace
