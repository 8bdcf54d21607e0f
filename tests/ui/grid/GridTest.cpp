// The grid over a real library (on a service that is constructed but not
// started, so no port is used), offscreen against a probe skin.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "GridProbe.h"
#include "library/LibraryFixture.h"
#include "library/LibraryToasts.h"
#include "ui/common/ProbeSkin.h"
#include "ui/controls/CGIFImage.h"
#include "ui/controls/CKbcButton.h"
#include "ui/grid/CVideoWndDlg.h"
#include "ui/grid/CVideoWndList.h"

using uitest::ProbeSkin;

namespace {

// Colour of the grid's empty area in the probe skin, expected wherever no tile, picture or overlay
// is drawn.
const QColor kBackground(242, 243, 243);

// Each test gets a fresh grid over the fixture's library, shown and exposed so grab() gives real
// layout; lib, Videos(), WaitIdle(), Paths() and panel are used here but not declared, so they
// come from LibraryFixture.
class GridTest : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        // Skin files and the GIF are written before the grid is constructed; a failed write inside
        // the helper aborts this set-up instead of running the test on a half-built skin.
        skin_.AddAll();
        ASSERT_NO_FATAL_FAILURE(gridtest::WriteConingGif());
        grid = std::make_unique<CVideoWndList>(nullptr, *lib);
        // Every coordinate and scroll figure below is worked out against this size; 526 is also
        // the bar's page step, as WheelAndBarStepByLines shows.
        grid->resize(808, 526);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    void TearDown() override {
        // The grid is destroyed before the base tears down the library it was built on.
        grid.reset();
        LibraryFixture::TearDown();
    }

    // `count` entries whose files do not exist: they load quickly, as missing.
    QStringList AddMissing(int count, int from = 0) {
        QStringList paths;
        // Zero-padded to two digits (from = 5 gives clip05.mp4), so names stay distinct when a
        // later call continues from an earlier count.
        for (int i = from; i < from + count; ++i)
            paths << Q(Videos()) + QStringLiteral("/clip%1.mp4").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(grid->AddFromDialog(paths));
        return paths;
    }
    // Returns 0 or 1 to compare with row.scrolls; findChild takes the first QScrollBar found under
    // the grid.
    int VisibleBar() const { return grid->findChild<QScrollBar*>()->isVisible() ? 1 : 0; }

    ProbeSkin skin_;
    std::unique_ptr<CVideoWndList> grid;
};

TEST_F(GridTest, EmptyLibraryShowsTheAddPictureAndButton) {
    const QImage image = grid->grab().toImage();
    // 404 is the middle of the 808-wide grid; the points 213 and 594 to either side must show
    // plain background.
    EXPECT_EQ(image.pixelColor(404, 200), ProbeSkin::Colour(QStringLiteral("Comm\\Add.png"), 0));
    EXPECT_EQ(image.pixelColor(213, 200), kBackground);
    EXPECT_EQ(image.pixelColor(594, 200), kBackground);
    CKbcButton& add = grid->addButton();
    EXPECT_TRUE(add.isVisible());
    EXPECT_EQ(add.geometry(), QRect(409, 329, 64, 30));
    EXPECT_EQ(add.text(), QStringLiteral("添加"));

    QSignalSpy requested(grid.get(), &CVideoWndList::addRequested);
    QTest::mouseClick(&add, Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);

    // Once there is a tile the picture and the button go.
    AddMissing(1);
    // AddFromDialog puts the tile in place at once, so no WaitIdle is needed before the picture
    // and button are gone.
    EXPECT_FALSE(add.isVisible());
    EXPECT_EQ(grid->grab().toImage().pixelColor(404, 200), kBackground);
}

// Tiles are 144 x 116, five per row, at a pitch of 158 across and 124 down; e.g. the 19th tile
// (index 18) sits in row 3, column 3: x = 14 + 3 * 158 = 488, y = 18 + 3 * 124 = 390. The scroll
// end grows as rows * 134 - 526 + 1 once the bar appears: 20 tiles give 4 * 134 - 525 = 11, and 70
// give 14 * 134 - 525 = 1351.
TEST_F(GridTest, TilesFollowTheLibraryInRowsOfFive) {
    const struct {
        int count;
        QPoint last;  // the last tile's place
        bool scrolls;
        int end;
    } rows[] = {
        {6, {14, 142}, false, 1},
        {19, {488, 390}, false, 1},
        {20, {646, 390}, true, 11},
        {70, {646, 1630}, true, 1351},
    };
    // Each row adds only the difference from the previous count, so the grid grows in place rather
    // than being rebuilt.
    int have = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        AddMissing(row.count - have, have);
        have = row.count;
        const QList<CVideoWndDlg*> tiles = grid->Tiles();
        ASSERT_EQ(tiles.size(), row.count);
        EXPECT_EQ(tiles.front()->geometry(), QRect(14, 18, 144, 116));
        EXPECT_EQ(tiles.back()->pos(), row.last);
        EXPECT_TRUE(tiles.back()->isVisible());
        EXPECT_EQ(grid->scroll().End(), row.end);
        EXPECT_EQ(VisibleBar(), row.scrolls ? 1 : 0);
    }
    // The library refuses a 71st entry.
    EXPECT_FALSE(grid->AddFromDialog({Q(Videos()) + "/one-more.mp4"}));
    EXPECT_EQ(grid->Tiles().size(), 70);
}

TEST_F(GridTest, ClickTicksAReadyTileButNotOneStillLoading) {
    AddMissing(2);
    QSignalSpy changed(grid.get(), &CVideoWndList::selectionChanged);
    CVideoWndDlg* first = grid->Tiles().at(0);
    // Its load has not reported back yet: the event loop has not run.
    ASSERT_EQ(first->entry().ready, 0);
    // (70, 40) is well inside the 144 x 116 tile.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(70, 40));
    EXPECT_EQ(lib->at(0).selected, 0);
    EXPECT_EQ(changed.count(), 0);

    // Running the event loop lets each load report back, which is what sets ready to 1 and makes
    // the tile clickable.
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(first->entry().ready, 1);
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(70, 40));
    EXPECT_EQ(lib->at(0).selected, 1);
    EXPECT_EQ(lib->at(1).selected, 0);
    EXPECT_EQ(changed.count(), 1);
    // The tile redrew with its tick.
    EXPECT_EQ(grid->grab().toImage().pixelColor(14 + 15, 18 + 99),
              ProbeSkin::Colour(QStringLiteral("FP\\Check.png"), 0, 2));
    // With one of the two entries ticked the library reports 1.
    EXPECT_EQ(lib->UpdateSelectionState(), 1);
}

TEST_F(GridTest, ClickOnAPartlyHiddenTileTicksItWithoutScrolling) {
    AddMissing(30);
    ASSERT_TRUE(WaitIdle());
    // The fifth row starts at 514, 12 pixels above the bottom.
    CVideoWndDlg* tile = grid->Tiles().at(20);
    // 514 = 18 + 4 * 124; the tile is 116 high, so only rows 514 to 525 are on screen.
    ASSERT_EQ(tile->y(), 514);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(70, 5));
    EXPECT_EQ(lib->at(20).selected, 1);
    // Scroll positions start at 1, so 1 means the grid stayed at the top.
    EXPECT_EQ(grid->ScrollPosition(), 1);
}

TEST_F(GridTest, DeletingFromAScrolledGridKeepsTilesInView) {
    AddMissing(70);
    ASSERT_TRUE(WaitIdle());
    QScrollBar* bar = grid->findChild<QScrollBar*>();
    // Positions are 1-based, so a tile's y is its unscrolled y minus (position - 1): 1630 - 1350
    // for the last tile at 1351.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_EQ(grid->ScrollPosition(), 1351);
    EXPECT_EQ(bar->value(), 1351);
    EXPECT_EQ(grid->Tiles().back()->y(), 1630 - 1350);

    // Leave 25: five rows, the range ends at 5 * 134 - 526 + 1.
    for (int i = 25; i < 70; ++i) lib->SetSelected(lib->at(i).id, true);
    grid->DeleteSelected();
    ASSERT_EQ(grid->Tiles().size(), 25);
    // The old position 1351 is past the new end, so it is clamped to 145 and every tile moves up
    // by 144.
    EXPECT_EQ(grid->ScrollPosition(), 145);
    EXPECT_EQ(bar->value(), 145);
    EXPECT_EQ(bar->maximum(), 145);
    EXPECT_EQ(grid->Tiles().front()->y(), 18 - 144);
    EXPECT_EQ(grid->Tiles().back()->y(), 514 - 144);
    // The last row is on screen (missing files: their overlay).
    EXPECT_EQ(grid->grab().toImage().pixelColor(660, 514 - 144 + 20),
              ProbeSkin::Colour(QStringLiteral("FP\\Lose.png"), 0));

    // Down to 19: nothing scrolls, the grid is back at the top.
    grid->SelectAll(false);
    for (int i = 19; i < 25; ++i) lib->SetSelected(lib->at(i).id, true);
    grid->DeleteSelected();
    EXPECT_EQ(grid->ScrollPosition(), 1);
    EXPECT_EQ(grid->Tiles().front()->pos(), QPoint(14, 18));
    EXPECT_EQ(VisibleBar(), 0);
}

TEST_F(GridTest, WheelAndBarStepByLines) {
    AddMissing(70);
    QScrollBar* bar = grid->findChild<QScrollBar*>();
    auto wheel = [&](QWidget* target, int delta) {
        // The event is placed at (50, 50) in the grid, with the matching global point, and carries
        // only a vertical delta.
        QWheelEvent event(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    // (The window system hands a wheel over a tile on to the grid, as tiles
    // take none; an event a test sends goes to its receiver only.)
    wheel(grid.get(), -120);
    // One notch of -120 moves one line of 25, from 1 to 26.
    EXPECT_EQ(grid->ScrollPosition(), 26);
    wheel(bar, -360);  // over the bar: one line too
    // -360 is three notches, yet it still moves only 25: each wheel event steps by one line
    // whatever its delta.
    EXPECT_EQ(grid->ScrollPosition(), 51);
    EXPECT_EQ(grid->Tiles().at(0)->y(), 18 - 50);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step is the view height, 526.
    EXPECT_EQ(grid->ScrollPosition(), 51 + 526);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(grid->ScrollPosition(), 51 + 526 - 25);
    // Tile 0's y follows the 1-based position: 18 - (552 - 1).
    EXPECT_EQ(grid->Tiles().at(0)->y(), 18 - (51 + 526 - 25 - 1));
}

TEST_F(GridTest, StateChangesRedrawTheirTileAndAHiddenGridStopsItsAnimation) {
    const QStringList paths = AddMissing(3);
    ASSERT_TRUE(WaitIdle());
    // Missing files cannot convert; the grid draws what the entry says all the same.
    Notice(*lib, transcode::TaskEvent::Kind::Waiting, paths[0]);
    Notice(*lib, transcode::TaskEvent::Kind::Started, paths[1]);
    const QImage image = grid->grab().toImage();
    // (110, 72) is the badge spot inside a tile, added here to the first tile's origin.
    const QPoint badge(110, 72);
    EXPECT_EQ(image.pixelColor(QPoint(14, 18) + badge),
              ProbeSkin::Colour(QStringLiteral("FP\\Con_Wait.png"), 0));
    // Only the tile whose entry was Started is expected to have an animation running.
    const CGIFImage* animation = grid->Tiles().at(1)->animation();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->IsAnimating());

    grid->hide();
    // Hiding the grid stops the animation, and showing it again restarts it.
    EXPECT_FALSE(animation->IsAnimating());
    grid->show();
    EXPECT_TRUE(animation->IsAnimating());

    Notice(*lib, transcode::TaskEvent::Kind::Failed, paths[1]);
    // A failure hides the animation and stops it.
    EXPECT_FALSE(animation->isVisible());
    EXPECT_FALSE(animation->IsAnimating());
}

TEST_F(GridTest, LoadedVideoShowsItsThumbnail) {
    const std::string clip = Clip("real.mp4");
    grid->AddFromDialog({Q(clip)});
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(lib->at(0).hasThumbnail, 1);
    // A point inside the first tile's picture area; differing from both the placeholder and the
    // background means a thumbnail was drawn there.
    const QColor picture = grid->grab().toImage().pixelColor(14 + 70, 18 + 40);
    EXPECT_NE(picture, ProbeSkin::Colour(QStringLiteral("FP\\NoVideoSrc.png"), 0));
    EXPECT_NE(picture, kBackground);
}

TEST_F(GridTest, DropAddsLocalFilesAndTheVideosOfAFolder) {
    const QString folder = Q(Videos()) + "/dropped";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The files are created empty, and readme.txt sits among them; loose.txt is never created.
    for (const char* name : {"b.mp4", "a.mkv", "readme.txt"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString loose = Q(Videos()) + "/loose.txt";

    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.invalid/x.mp4"))});
    QDragEnterEvent refused(QPoint(100, 100), Qt::CopyAction, &remote, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(grid.get(), &refused);
    // A drag that carries only non-local URLs is refused at the enter stage.
    EXPECT_FALSE(refused.isAccepted());

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(loose),
                  QUrl(QStringLiteral("https://example.invalid/y.mp4"))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.get(), &enter);
    // A mix is accepted as long as at least one entry is a local file; the remote one is left out.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());

    // The folder's videos come in name order (a.mkv before b.mp4) even though they were written
    // the other way round, and readme.txt is not added.
    EXPECT_EQ(Paths(), (std::vector<std::string>{S(folder) + "/a.mkv", S(folder) + "/b.mp4"}));
    // The whole drop produces exactly one not-video toast.
    EXPECT_EQ(panel.Toasts(), std::vector<int>{library::kToastNotVideo});
    EXPECT_EQ(grid->Tiles().size(), 2);
}

TEST_F(GridTest, KeyboardMovesFocusAcrossTilesRevealsThemAndTicks) {
    AddMissing(70);
    ASSERT_TRUE(WaitIdle());
    grid->activateWindow();
    const QList<CVideoWndDlg*> tiles = grid->Tiles();
    tiles[0]->setFocus(Qt::TabFocusReason);
    // Each key goes to the current focus widget, so these presses follow the focus from tile to
    // tile.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(tiles[1]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);  // stays on the first
    EXPECT_TRUE(tiles[0]->hasFocus());
    // Down row by row to the 6th row: the grid scrolls it into view.
    for (int i = 0; i < 5; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(tiles[25]->hasFocus());
    EXPECT_GT(grid->ScrollPosition(), 1);
    EXPECT_GE(tiles[25]->y(), 0);
    EXPECT_LE(tiles[25]->geometry().bottom(), grid->height());

    QSignalSpy changed(grid.get(), &CVideoWndList::selectionChanged);
    // Space ticks the focused tile, and selectionChanged fires once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(lib->at(25).selected, 1);
    EXPECT_EQ(changed.count(), 1);

    // The tile tells its state and tick to screen readers.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tiles[25]);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("clip25.mp4"));
    // The description is the state text for a missing file, the same text TileTest expects for
    // VS_MISSING.
    EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("文件丢失"));
    EXPECT_TRUE(face->state().checked);
}

TEST_F(GridTest, SelectAllTicksEveryTileAndNone) {
    AddMissing(4);
    grid->SelectAll(true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(grid->Tiles().at(i)->entry().selected, 1);
    // With all four ticked it reports 1, and with none ticked (below) it reports 0.
    EXPECT_EQ(grid->UpdateSelectionState(), 1);
    grid->SelectAll(false);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lib->at(i).selected, 0);
    EXPECT_EQ(grid->UpdateSelectionState(), 0);
}

}  // namespace
