/*
 * Tests how far the progress bar fills for a position within its range, what it draws, and the
 * value it reports to screen readers.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <climits>

#include "ui/common/ProbeSkin.h"
#include "ui/controls/CMyProgressBar.h"

namespace {

TEST(ProgressBar, FillWidthFollowsThePositionWithinTheRange) {
    struct Case {
        int lower, upper, pos, width, fill;
    };
    // Fill is the position's share of the range times the width, held to 0..width, and 0 for an
    // empty range: (70 - 20) / (120 - 20) x 200 = 100. INT_MAX / 2 of INT_MAX in 201 pixels is
    // just under 100.5, which gives 100.
    const Case cases[] = {
        {0, 100, 0, 200, 0},
        {0, 100, 50, 200, 100},
        {0, 100, 100, 200, 200},
        {20, 120, 70, 200, 100},                // measured from the lower end
        {7, 7, 7, 200, 0},                      // empty range
        {0, 0, 5, 200, 0},                      // empty range, position beyond it
        {0, 100, 150, 200, 200},                // above the range
        {0, 100, -30, 200, 0},                  // below the range
        {INT_MIN, INT_MAX, INT_MAX, 200, 200},  // no overflow
        {0, INT_MAX, INT_MAX / 2, 201, 100},
    };
    for (const Case& c : cases) {
        CMyProgressBar bar;
        bar.resize(c.width, 10);
        bar.SetRange(c.lower, c.upper);
        bar.SetPos(c.pos);
        EXPECT_EQ(bar.FillWidth(), c.fill)
            << "range " << c.lower << ".." << c.upper << " pos " << c.pos;
        // Pos keeps the value set, even outside the range.
        EXPECT_EQ(bar.Pos(), c.pos);
    }
}

TEST(ProgressBar, DrawsTheBarOverTheBoxAndReportsItsValue) {
    const QColor bar(0xEE, 0x8E, 0x31), box(0xF7, 0xF7, 0xF7), border(0xD6, 0xD6, 0xD6);
    CMyProgressBar progress;
    progress.resize(200, 10);
    progress.SetRange(0, 100);
    progress.SetPos(50);
    EXPECT_EQ(uitest::ColourAt(progress, QPoint(99, 5)), bar);
    EXPECT_EQ(uitest::ColourAt(progress, QPoint(100, 5)), box);
    // At half of 200 pixels the bar covers x 0..99; y 0 and x 199 are border.
    EXPECT_EQ(uitest::ColourAt(progress, QPoint(150, 0)), border);
    EXPECT_EQ(uitest::ColourAt(progress, QPoint(199, 5)), border);

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&progress);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::ProgressBar);
    ASSERT_NE(access->valueInterface(), nullptr);
    EXPECT_EQ(access->valueInterface()->currentValue().toInt(), 50);
    EXPECT_EQ(access->valueInterface()->maximumValue().toInt(), 100);

    progress.SetPos(250);
    // Unlike Pos, the reported value is held to the maximum.
    EXPECT_EQ(access->valueInterface()->currentValue().toInt(), 100);
}

}  // namespace
