// The video grid without windows: where tiles go, how far the grid scrolls,
// how tile names are shortened and what a drop adds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "app/DroppedFiles.h"
#include "app/TileNameShortener.h"
#include "app/VerticalScroll.h"
#include "app/VideoGridGeometry.h"

namespace {

using app::VerticalScroll;
using app::VideoGridGeometry;
using Request = VerticalScroll::Request;

constexpr int kPage = 526;  // the grid's client height in the main panel

VerticalScroll ScrollFor(int count) {
    VerticalScroll scroll;
    scroll.SetRange(VideoGridGeometry::kScrollMin, VideoGridGeometry::ScrollMax(count, kPage),
                    kPage);
    return scroll;
}

TEST(VideoGridGeometryTest, TilePlacesAndScrollRangesByCount) {
    const struct {
        int count;
        QRect lastTile;
        int max;
        int end;  // the last thumb position
    } cases[] = {
        {0, {}, kPage, 1},
        {6, {14, 142, 144, 116}, kPage, 1},
        {19, {488, 390, 144, 116}, kPage, 1},  // four rows still fit: nothing scrolls
        {20, {646, 390, 144, 116}, 536, 11},   // four range rows of 134
        {70, {646, 1630, 144, 116}, 1876, 1351},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.count);
        if (row.count > 0) {
            EXPECT_EQ(VideoGridGeometry::TileRect(row.count - 1), row.lastTile);
        }
        const VerticalScroll scroll = ScrollFor(row.count);
        EXPECT_EQ(scroll.max(), row.max);
        EXPECT_EQ(scroll.page(), kPage);
        EXPECT_EQ(scroll.End(), row.end);
        EXPECT_EQ(scroll.Scrolls(), row.end > 1);
        EXPECT_EQ(scroll.position(), 1);
    }
    // The first row and the first column.
    EXPECT_EQ(VideoGridGeometry::TileRect(0), QRect(14, 18, 144, 116));
    EXPECT_EQ(VideoGridGeometry::TileRect(1), QRect(172, 18, 144, 116));
    EXPECT_EQ(VideoGridGeometry::TileRect(5), QRect(14, 142, 144, 116));
}

TEST(VideoGridGeometryTest, EmptyLibraryPictureAndButtonAroundTheCentre) {
    const QSize client(808, 526);
    EXPECT_EQ(VideoGridGeometry::EmptyPictureRect(client), QRect(214, 143, 380, 240));
    EXPECT_EQ(VideoGridGeometry::AddButtonRect(client), QRect(409, 329, 64, 30));
}

TEST(VerticalScrollTest, RequestsMoveByLinesPagesAndThumbWithinTheRange) {
    const struct {
        int from;
        Request request;
        int track;
        int to;
    } cases[] = {
        {1, Request::LineDown, 0, 26},
        {26, Request::LineUp, 0, 1},
        {10, Request::LineUp, 0, 1},
        {1340, Request::LineDown, 0, 1351},
        {1, Request::PageDown, 0, 527},
        {1000, Request::PageDown, 0, 1351},
        {527, Request::PageUp, 0, 1},
        {300, Request::PageUp, 0, 1},
        {1, Request::ThumbTrack, 700, 700},
        {1, Request::ThumbTrack, 5000, 1351},
        {700, Request::Top, 0, 1},
        {1, Request::Bottom, 0, 1351},
        {700, Request::ThumbPosition, 3, 700},
        {700, Request::EndScroll, 0, 700},
    };
    for (const auto& row : cases) {
        VerticalScroll scroll = ScrollFor(70);
        scroll.ScrollTo(row.from);
        EXPECT_EQ(scroll.Apply(row.request, row.track), row.to)
            << "from " << row.from << " request " << int(row.request);
        EXPECT_EQ(scroll.position(), row.to);
        EXPECT_EQ(scroll.Offset(), row.to - 1);
    }
    // A grid that does not scroll stays put whatever is asked.
    VerticalScroll still = ScrollFor(19);
    for (Request request : {Request::LineDown, Request::PageDown, Request::Bottom})
        EXPECT_EQ(still.Apply(request), 1);
}

TEST(VerticalScrollTest, RevealMovesAsLittleAsNeeded) {
    VerticalScroll scroll = ScrollFor(70);
    // Tile 10 (row 2, 266..382) is in view at the top: nothing moves.
    EXPECT_EQ(scroll.Reveal(266, 382, 18), 1);
    // Tile 25 (row 5, 638..754) lies below: its bottom comes to the page's
    // bottom, 18 pixels above it.
    EXPECT_EQ(scroll.Reveal(638, 754, 18), 1 + 754 + 18 - kPage);
    // Back to tile 0: the top with its margin.
    EXPECT_EQ(scroll.Reveal(18, 134, 18), 1);
    // The last row cannot pull the page past the end.
    EXPECT_EQ(scroll.Reveal(1630, 1746, 18), 1 + 1746 + 18 - kPage);
    EXPECT_LE(scroll.position(), scroll.End());
}

TEST(VerticalScrollTest, WheelScrollsOneLinePerNotchWhateverItsSize) {
    VerticalScroll scroll = ScrollFor(70);
    EXPECT_EQ(scroll.Wheel(-120), 26);
    EXPECT_EQ(scroll.Wheel(-480), 51) << "a large delta is still one line";
    EXPECT_EQ(scroll.Wheel(120), 26);
    // A touchpad's small steps add up to a notch.
    EXPECT_EQ(scroll.Wheel(-40), 26);
    EXPECT_EQ(scroll.Wheel(-40), 26);
    EXPECT_EQ(scroll.Wheel(-40), 51);
    // Turning back forgets the part gathered the other way.
    EXPECT_EQ(scroll.Wheel(-100), 51);
    EXPECT_EQ(scroll.Wheel(100), 51);
    EXPECT_EQ(scroll.Wheel(20), 26);
    // A purely horizontal wheel moves nothing.
    EXPECT_EQ(scroll.Wheel(0), 26);
}

TEST(VerticalScrollTest, ShrinkingListKeepsThePositionClampedSoTilesStayInView) {
    VerticalScroll scroll = ScrollFor(70);
    scroll.Apply(Request::Bottom);
    ASSERT_EQ(scroll.position(), 1351);
    // 25 tiles: five range rows.
    scroll.SetRange(1, VideoGridGeometry::ScrollMax(25, kPage), kPage);
    EXPECT_EQ(scroll.position(), 5 * 134 - kPage + 1);
    // Growing again keeps the position.
    scroll.SetRange(1, VideoGridGeometry::ScrollMax(70, kPage), kPage);
    EXPECT_EQ(scroll.position(), 145);
    scroll.SetRange(1, VideoGridGeometry::ScrollMax(19, kPage), kPage);
    EXPECT_EQ(scroll.position(), 1);

    // However far a full grid was scrolled, after removing tiles down to any
    // count some tile is still within the page.
    for (int count = 1; count <= 70; ++count) {
        VerticalScroll s = ScrollFor(70);
        s.Apply(Request::Bottom);
        s.SetRange(1, VideoGridGeometry::ScrollMax(count, kPage), kPage);
        EXPECT_LT(s.Offset(), VideoGridGeometry::ContentBottom(count)) << count << " tiles";
        s.Apply(Request::Bottom);
        EXPECT_LT(s.Offset(), VideoGridGeometry::ContentBottom(count)) << count << " tiles";
    }
}

// A measure like the tile's font: CJK characters 12 pixels wide, accents
// none, the rest 6.
int FakeWidth(const QString& text) {
    int width = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate() || c.category() == QChar::Mark_NonSpacing) continue;
        width += c.unicode() >= 0x2E80 || c.isHighSurrogate() ? 12 : 6;
    }
    return width;
}

TEST(TileNameShortenerTest, LongBasesKeepSevenCharactersTheLastAndTheExtension) {
    const QString e = QStringLiteral("e\u0301");  // e and a combining acute: one character
    const struct {
        QString name;
        QString byCount;  // the rule alone
        QString byWidth;  // with the tile's 119 pixels measured
    } cases[] = {
        {"abcdefghij.mp4", "abcdefg...j.mp4", "abcdefg...j.mp4"},
        {"abcdefgh.mp4", "abcdefgh.mp4", "abcdefgh.mp4"},
        {"abcdefghi.mp4", "abcdefg...i.mp4", "abcdefg...i.mp4"},
        {"archive.tar.mkv", "archive...r.mkv", "archive...r.mkv"},  // the last dot splits
        {"abcdefghijkl", "abcdefghijkl", "abcdefghijkl"},           // no dot: whole
        {".mp4", ".mp4", ".mp4"},
        {"", "", ""},
        {QStringLiteral("第一集.avi"), QStringLiteral("第一集.avi"), QStringLiteral("第一集.avi")},
        {QStringLiteral("我的视频文件第一集.mp4"), QStringLiteral("我的视频文件第...集.mp4"),
         QStringLiteral("我的视频文...集.mp4")},
        // Whole by the rule, one pixel too wide for the tile.
        {QStringLiteral("一二三四五六七八.mp4"), QStringLiteral("一二三四五六七八.mp4"),
         QStringLiteral("一二三四五...八.mp4")},
        // Characters outside the BMP: eight of them (16 UTF-16 units) are
        // shown whole, nine are cut between pairs.
        {QStringLiteral("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇.mp4"), QStringLiteral("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇.mp4"),
         QStringLiteral("𠀀𠀁𠀂𠀃𠀄...𠀇.mp4")},
        {QStringLiteral("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈.mp4"), QStringLiteral("𠀀𠀁𠀂𠀃𠀄𠀅𠀆...𠀈.mp4"),
         QStringLiteral("𠀀𠀁𠀂𠀃𠀄...𠀈.mp4")},
        {QStringLiteral("abcdef😀ghij.mp4"), QStringLiteral("abcdef😀...j.mp4"),
         QStringLiteral("abcdef😀...j.mp4")},
        {QStringLiteral("abcdefgh😀.mp4"), QStringLiteral("abcdefg...😀.mp4"),
         QStringLiteral("abcdefg...😀.mp4")},
        {e.repeated(9) + ".mp4", e.repeated(7) + "..." + e + ".mp4",
         e.repeated(7) + "..." + e + ".mp4"},
    };
    const app::TileNameShortener byCount;
    const app::TileNameShortener byWidth(&FakeWidth, 119);
    for (const auto& row : cases) {
        EXPECT_EQ(byCount.Shorten(row.name), row.byCount) << row.name.toStdString();
        EXPECT_EQ(byWidth.Shorten(row.name), row.byWidth) << row.name.toStdString();
    }
}

TEST(DroppedFilesTest, LocalFilesAsTheyAreFoldersByTheirVideos) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("clips");
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    for (const QString name :
         {"b10.mp4", "b2.mp4", "a.MKV", "notes.txt", "sub/c.mp4", ".hidden.mp4"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    const QString loose = dir.filePath("loose.txt");
    const QList<QUrl> urls = {
        QUrl::fromLocalFile(loose),
        QUrl::fromLocalFile(folder),
        QUrl(QStringLiteral("https://example.invalid/x.mp4")),
        QUrl::fromLocalFile(dir.filePath("gone.mp4")),
    };
    EXPECT_EQ(app::DroppedFiles::Paths(urls),
              QStringList({loose, folder + "/a.MKV", folder + "/b2.mp4", folder + "/b10.mp4",
                           dir.filePath("gone.mp4")}));
}

}  // namespace
