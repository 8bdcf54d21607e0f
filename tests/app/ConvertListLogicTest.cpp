// The conversion list without windows: what a row shows for each task state,
// how it writes a size, when the pin shows, and how far the list scrolls.
#include <gtest/gtest.h>

#include "app/ConvertListGeometry.h"
#include "app/ConvertRowLook.h"
#include "app/VerticalScroll.h"
#include "transcode/ConvertTask.h"

namespace {

using app::ConvertListGeometry;
using app::ConvertRowLook;
using app::VerticalScroll;
using namespace transcode;

constexpr int kPage = 526;  // the list's client height in the main panel
constexpr quint32 kGrey = 0xFF8E8E8E;

TEST(ConvertRowLookTest, StatusAreaByState) {
    const struct {
        int state;
        int progress;
        const char* text;
        QPoint textAt;
        quint32 colour;
        bool converted, tip, badge;
    } cases[] = {
        {TS_NONE, 0, "", {452, 37}, kGrey, false, false, false},
        {TS_WAITING, 0, "任务等待", {452, 37}, kGrey, false, false, false},
        {TS_CONVERTING, 0, "已转码：0 %", {452, 37}, kGrey, false, false, false},
        {TS_CONVERTING, 37, "已转码：37 %", {452, 37}, kGrey, false, false, false},
        {TS_DONE, 100, "转码完成", {472, 23}, kGrey, true, false, false},
        {TS_FAILED, 12, "任务失败", {452, 37}, 0xFFF4564E, false, true, true},
        {TS_STOPPED, 0, "", {452, 37}, kGrey, false, false, false},
        {TS_INTERRUPTED, 40, "", {452, 37}, kGrey, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << "/" << c.progress);
        const ConvertRowLook::Status s = ConvertRowLook::StatusOf(c.state, c.progress);
        EXPECT_EQ(s.text, QString::fromUtf8(c.text));
        if (!s.text.isEmpty()) {
            EXPECT_EQ(s.textAt, c.textAt);
            EXPECT_EQ(s.colour, c.colour);
        }
        EXPECT_EQ(s.converted, c.converted);
        EXPECT_EQ(s.tip, c.tip);
        EXPECT_EQ(s.errorBadge, c.badge);
        // Only a converted task hides its bar and may be deleted.
        EXPECT_EQ(ConvertRowLook::ProgressShown(c.state), c.state != TS_DONE);
        EXPECT_EQ(ConvertRowLook::RemoveCaption(c.state),
                  QString::fromUtf8(c.state == TS_DONE ? "删除" : "取消"));
        // A stopped task's name and size are greyed.
        EXPECT_EQ(ConvertRowLook::NameColour(c.state),
                  c.state == TS_STOPPED ? 0xFFAAAAAAu : 0xFF3E3D42u);
        EXPECT_EQ(ConvertRowLook::SizeColour(c.state), c.state == TS_STOPPED ? 0xFFAAAAAAu : kGrey);
    }
    // The icons sit where the text leaves room: above it, and after four
    // characters.
    EXPECT_EQ(ConvertListGeometry::kConvertedIconRect, QRect(452, 23, 18, 18));
    EXPECT_EQ(ConvertListGeometry::kTipIconRect, QRect(505, 39, 13, 13));
    EXPECT_EQ(ConvertListGeometry::kErrorBadgeRect, QRect(92, 51, 14, 14));
    EXPECT_TRUE(ConvertListGeometry::StatusArea().contains(ConvertListGeometry::kTipIconRect));
    EXPECT_TRUE(
        ConvertListGeometry::StatusArea().contains(ConvertListGeometry::kConvertedIconRect));
}

TEST(ConvertRowLookTest, SizeTextInMegabytesThenGigabytes) {
    const struct {
        const char* size;
        const char* text;
    } cases[] = {
        {"734003200", "700.0M"},      {"3221225472", "3.0G"},         {"0", "0.0M"}, {"", "0.0M"},
        {"1048575", "1.0M"},          {"1073741823", "1024.0M"},       // just below 1024 MB: still
                                                                       // megabytes
        {"1073741824", "1.0G"},       {" 104857600 bytes", "100.0M"},  // the leading digits count
        {"5497558138880", "5120.0G"},                                  // beyond 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(ConvertRowLook::SizeText(QString::fromUtf8(c.size)), QString::fromUtf8(c.text));
    }
}

TEST(ConvertRowLookTest, PinFromTheThirdRowForTasksThatMayMoveUp) {
    const int states[] = {TS_NONE,    TS_WAITING,     TS_CONVERTING, TS_DONE,
                          TS_STOPPED, TS_INTERRUPTED, TS_FAILED};
    for (int row = 1; row <= 4; ++row) {
        for (int state : states) {
            SCOPED_TRACE(testing::Message() << "row " << row << " state " << state);
            const bool expected = row >= 3 && state != TS_CONVERTING && state != TS_DONE;
            EXPECT_EQ(ConvertRowLook::PinShown(row, state), expected);
        }
    }
}

VerticalScroll ScrollFor(int count) {
    VerticalScroll scroll;
    scroll.SetRange(ConvertListGeometry::kScrollMin, ConvertListGeometry::ScrollMax(count, kPage),
                    kPage);
    return scroll;
}

TEST(ConvertListScrollTest, SixRowsStillFitAndNeverScrollBackwards) {
    const struct {
        int count;
        int max;
        int end;
        int afterTwoNotchesDown;
    } cases[] = {
        {0, kPage, 1, 1},
        {5, kPage, 1, 1},
        // 6 rows take 480 pixels: the range's end would fall below its start.
        {6, 480, 1, 1},
        {7, 560, 35, 35},
        {20, 1600, 1075, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        VerticalScroll scroll = ScrollFor(c.count);
        EXPECT_EQ(scroll.max(), c.max);
        EXPECT_EQ(scroll.End(), c.end);
        EXPECT_EQ(scroll.Scrolls(), c.end > 1);
        // Two notches down, then one up: never before the top.
        scroll.Wheel(-120);
        EXPECT_EQ(scroll.Wheel(-120), c.afterTwoNotchesDown);
        EXPECT_GE(scroll.Offset(), 0);
        EXPECT_EQ(scroll.Wheel(120), std::max(1, c.afterTwoNotchesDown - 25));
        EXPECT_EQ(scroll.Apply(VerticalScroll::Request::Bottom), c.end);
        EXPECT_EQ(scroll.Apply(VerticalScroll::Request::PageUp), std::max(1, c.end - kPage));
    }
    EXPECT_EQ(ConvertListGeometry::RowRect(2, 791), QRect(0, 160, 791, 80));
}

}  // namespace
