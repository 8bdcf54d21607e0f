// One grid tile on its own, drawn from hand-made entries against a probe
// skin: what each state shows, and which clicks and keys tick it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "GridProbe.h"
#include "ui/common/ProbeSkin.h"
#include "ui/controls/CGIFImage.h"
#include "ui/grid/CVideoWndDlg.h"
#include "ui/skin/SkinFolder.h"

using library::VideoEntry;
using uitest::ProbeSkin;

namespace {

const QColor kBackground(242, 243, 243);

// Looks up a probe colour by ASCII skin name, with the middle argument of ProbeSkin::Colour fixed
// at 0; column picks between colours of one picture, as for the ticked and unticked Check.png.
QColor Probe(const char* name, int column = 0) {
    return ProbeSkin::Colour(QString::fromLatin1(name), 0, column);
}

class TileTest : public ::testing::Test {
protected:
    // Order matters: the skin is added first, then its Lose.png is overwritten, then the skin
    // cache is cleared, so tiles draw the new file rather than a cached copy.
    void SetUp() override {
        skin_.AddAll();
        ASSERT_NO_FATAL_FAILURE(gridtest::WriteConingGif());
        // A missing overlay whose right half is clear, to see what lies under it.
        QImage lose(128, 72, QImage::Format_ARGB32);
        lose.fill(Qt::transparent);
        // Only x below 64 is painted, so point (20, 20) lands on the overlay and point (100, 30)
        // lands on its transparent half.
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 64; ++x) lose.setPixelColor(x, y, Probe("FP\\Lose.png"));
        ASSERT_TRUE(lose.save(ui::SkinPath(QStringLiteral("FP\\Lose.png")), "PNG"));
        ui::ClearSkinCache();
        ASSERT_TRUE(folder_.isValid());
        // The thumbnail sits in a temporary folder that lives as long as the fixture.
        thumbnail_ = gridtest::WriteThumbnail(folder_.path(), kThumbnail);
    }

    // id 7 is what toggleRequested is expected to carry; the 14-character name is long enough to
    // be shortened.
    VideoEntry Entry(int state, int ready, int selected, int hasThumbnail) const {
        VideoEntry entry;
        entry.id = 7;
        entry.path = QStringLiteral("/videos/abcdefghij.mp4");
        entry.name = QStringLiteral("abcdefghij.mp4");
        entry.thumbnailPath = thumbnail_;
        entry.state = state;
        entry.ready = ready;
        entry.selected = selected;
        entry.hasThumbnail = hasThumbnail;
        return entry;
    }

    // The thumbnail's flat colour, expected wherever a tile draws its picture.
    const QColor kThumbnail{0x80, 0x20, 0x60};
    ProbeSkin skin_;
    QTemporaryDir folder_;
    QString thumbnail_;
};

TEST_F(TileTest, EachStateDrawsItsPictureBadgeOverlayOrAnimation) {
    const QColor placeholder = Probe("FP\\NoVideoSrc.png");
    const QColor unticked = Probe("FP\\Check.png", 0);
    const QColor ticked = Probe("FP\\Check.png", 2);
    const QColor lose = Probe("FP\\Lose.png");
    const QColor thumb = kThumbnail;
    // picture, right and badge are read at (20, 20), (100, 30) and (110, 72); for the converting
    // row the badge is not used, as the animated branch checks the GIF frames instead.
    const struct {
        const char* what;
        VideoEntry entry;
        QColor picture;  // at (20, 20)
        QColor right;    // at (100, 30), under the overlay's clear half
        QColor badge;    // at (110, 72)
        QColor tick;
        bool animated;
        QString words;
    } rows[] = {
        {"loading", Entry(library::VS_IDLE, 0, 0, 0), placeholder, placeholder, placeholder,
         unticked, false, "加载中"},
        {"ready", Entry(library::VS_IDLE, 1, 0, 0), placeholder, placeholder, placeholder, unticked,
         false, "就绪"},
        {"thumbnail", Entry(library::VS_IDLE, 1, 0, 1), thumb, thumb, thumb, unticked, false,
         "就绪"},
        {"ticked", Entry(library::VS_IDLE, 1, 1, 1), thumb, thumb, thumb, ticked, false, "就绪"},
        {"waiting", Entry(library::VS_WAITING, 1, 1, 1), thumb, thumb, Probe("FP\\Con_Wait.png"),
         ticked, false, "等待转码"},
        {"converting", Entry(library::VS_CONVERTING, 1, 0, 1), thumb, thumb, QColor(), unticked,
         true, "转码中"},
        {"interrupted", Entry(library::VS_INTERRUPTED, 1, 0, 1), thumb, thumb, thumb, unticked,
         false, "转码已中断"},
        {"converted", Entry(library::VS_CONVERTED, 1, 0, 0), placeholder, placeholder,
         Probe("FP\\Coned.png"), unticked, false, "已转码"},
        // A missing file without a picture: the overlay on an empty area.
        {"missing", Entry(library::VS_MISSING, 1, 0, 0), lose, kBackground, kBackground, unticked,
         false, "文件丢失"},
        {"missing with picture", Entry(library::VS_MISSING, 1, 0, 1), lose, thumb, thumb, unticked,
         false, "文件丢失"},
    };

    // One tile runs through every row, so each SetEntry has to redraw the whole tile and hide what
    // the previous state showed, such as the animation after converting.
    CVideoWndDlg tile(nullptr);
    tile.setEnabled(true);
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    // One tile through every state in turn, as a converting entry goes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        tile.SetEntry(row.entry);
        const QImage image = tile.grab().toImage();
        EXPECT_EQ(image.pixelColor(20, 20), row.picture);
        EXPECT_EQ(image.pixelColor(100, 30), row.right);
        EXPECT_EQ(image.pixelColor(15, 99), row.tick);
        // The corner at (2, 2) lies outside every picture and badge, so it shows background in
        // every state.
        EXPECT_EQ(image.pixelColor(2, 2), kBackground);
        // animation() may be null before the tile has ever been in a converting state, hence the
        // check.
        const bool animated = tile.animation() && tile.animation()->isVisible();
        EXPECT_EQ(animated, row.animated);
        if (row.animated) {
            EXPECT_TRUE(tile.animation()->IsAnimating());
            const QColor badge = image.pixelColor(110, 72);
            // Either frame may be showing at the moment of the grab, so both are accepted.
            EXPECT_TRUE(badge == gridtest::kConingFrames[0] || badge == gridtest::kConingFrames[1])
                << badge.name().toStdString();
        } else {
            EXPECT_EQ(image.pixelColor(110, 72), row.badge);
        }
        EXPECT_EQ(tile.StateText(), row.words);
    }

    // The name, shortened, in its box and not beyond it.
    EXPECT_EQ(tile.ShownName(), QStringLiteral("abcdefg...j.mp4"));
    EXPECT_TRUE(gridtest::HasDarkPixels(tile, CVideoWndDlg::kNameRect));
    // A 1 x 28 strip at x = 143, rows 88 to 115, must hold no dark text, so the shortened name
    // does not run past it.
    EXPECT_FALSE(gridtest::HasDarkPixels(tile, QRect(143, 88, 1, 28)));
}

TEST_F(TileTest, ReleaseInsideAReadyTileOrSpaceTicksItALoadingTileIgnoresBoth) {
    const struct {
        const char* what;
        int ready;
        Qt::MouseButton button;
        QPoint release;  // where the button comes up; the press is at (70, 40)
        bool toggles;
    } rows[] = {
        {"ready, left click", 1, Qt::LeftButton, {70, 40}, true},
        {"ready, released outside", 1, Qt::LeftButton, {200, 40}, false},
        {"ready, right click", 1, Qt::RightButton, {70, 40}, false},
        {"loading, left click", 0, Qt::LeftButton, {70, 40}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new tile for each row, so no press, focus or signal carries over from the previous
        // row.
        CVideoWndDlg tile(nullptr);
        tile.SetEntry(Entry(library::VS_IDLE, row.ready, 0, 0));
        tile.setEnabled(true);
        tile.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
        QSignalSpy toggled(&tile, &CVideoWndDlg::toggleRequested);
        QTest::mousePress(&tile, row.button, {}, QPoint(70, 40));
        // Press and release are sent separately so the release point can differ from the press; a
        // release outside the tile does not tick it.
        QTest::mouseRelease(&tile, row.button, {}, row.release);
        ASSERT_EQ(toggled.count(), row.toggles ? 1 : 0);
        if (row.toggles) {
            // The signal carries the entry id, 7 from Entry().
            EXPECT_EQ(toggled.at(0).at(0).toULongLong(), 7u);
        }

        toggled.clear();
        QTest::keyClick(&tile, Qt::Key_Space);
        // Space depends only on readiness, so even the right-click and released-outside rows tick
        // on Space.
        EXPECT_EQ(toggled.count(), row.ready ? 1 : 0) << "Space";
    }
}

TEST_F(TileTest, ScreenReadersHearTheNameStateAndTick) {
    CVideoWndDlg tile(nullptr);
    // The tile is never shown; its accessible role, texts, state and toggle action work without
    // being on screen.
    tile.SetEntry(Entry(library::VS_WAITING, 1, 1, 0));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::CheckBox);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("abcdefghij.mp4"));
    EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("等待转码"));
    EXPECT_TRUE(face->state().checkable);
    EXPECT_TRUE(face->state().checked);
    EXPECT_TRUE(face->state().focusable);

    QSignalSpy toggled(&tile, &CVideoWndDlg::toggleRequested);
    ASSERT_NE(face->actionInterface(), nullptr);
    // The accessible toggle action emits the same toggleRequested signal as a click.
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(toggled.count(), 1);
}

}  // namespace
