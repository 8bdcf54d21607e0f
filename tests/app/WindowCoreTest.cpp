// What the windows ask of the core: the close command, the toast timing and
// the main panel's buttons.
#include <gtest/gtest.h>

#include "app/CloseCommand.h"
#include "app/PanelButtons.h"
#include "app/PanelTexts.h"
#include "app/ToastFade.h"

namespace {

using app::CloseAction;

TEST(CloseCommandTest, ExitTypeAndAnswerChooseTheAction) {
    const struct {
        int exitType;
        CloseAction action;
    } types[] = {
        {1, CloseAction::Ask},
        {2, CloseAction::Hide},
        {3, CloseAction::Quit},
        // A value the settings file should not hold still lets the user quit.
        {0, CloseAction::Ask},
        {4, CloseAction::Ask},
        {-1, CloseAction::Ask},
    };
    for (const auto& row : types)
        EXPECT_EQ(app::ActionForExitType(row.exitType), row.action) << row.exitType;

    EXPECT_EQ(app::ActionForExitAnswer(21), CloseAction::Hide);
    EXPECT_EQ(app::ActionForExitAnswer(22), CloseAction::Quit);
    EXPECT_EQ(app::ActionForExitAnswer(42), CloseAction::Nothing);
    EXPECT_EQ(app::ActionForExitAnswer(0), CloseAction::Nothing);
}

struct FadeRun {
    int ticks = 0;
    int elapsedMs = 0;
};

// Ticks until the phase changes, adding up the waits.
FadeRun TickWhile(app::ToastFade& fade, app::ToastFade::Phase phase) {
    FadeRun run;
    while (fade.phase() == phase && run.ticks < 1000) {
        run.elapsedMs += fade.Interval();
        fade.Tick();
        ++run.ticks;
    }
    return run;
}

TEST(ToastFadeTest, FadesInHoldsAndFadesOutFromWhereTheLastShowingStopped) {
    using Phase = app::ToastFade::Phase;
    app::ToastFade fade;
    EXPECT_FALSE(fade.visible());
    EXPECT_EQ(fade.Interval(), -1);

    fade.Show();
    EXPECT_EQ(fade.alpha(), 10);
    // 10 -> 220 in 21 steps of 20 ms, and one more tick to see it is full.
    FadeRun in = TickWhile(fade, Phase::FadingIn);
    EXPECT_EQ(in.ticks, 22);
    EXPECT_EQ(in.elapsedMs, 22 * 20);
    EXPECT_EQ(fade.alpha(), 220);
    EXPECT_EQ(fade.Interval(), 600);
    FadeRun hold = TickWhile(fade, Phase::Holding);
    EXPECT_EQ(hold.ticks, 1);
    // 220 -> 70 in 15 steps of 50 ms, then hidden.
    FadeRun out = TickWhile(fade, Phase::FadingOut);
    EXPECT_EQ(out.ticks, 16);
    EXPECT_EQ(fade.alpha(), 70);
    EXPECT_FALSE(fade.visible());

    // The next showing starts where this one stopped.
    fade.Show();
    EXPECT_EQ(fade.alpha(), 70);
    EXPECT_EQ(TickWhile(fade, Phase::FadingIn).ticks, 16);
}

TEST(ToastFadeTest, ShownAgainWhileFadingOutFadesInFromWhereItStands) {
    using Phase = app::ToastFade::Phase;
    app::ToastFade fade;
    fade.Show();
    TickWhile(fade, Phase::FadingIn);
    TickWhile(fade, Phase::Holding);
    for (int i = 0; i < 5; ++i) fade.Tick();
    ASSERT_EQ(fade.phase(), Phase::FadingOut);
    const int standing = fade.alpha();
    EXPECT_EQ(standing, 170);

    fade.Show();
    EXPECT_EQ(fade.phase(), Phase::FadingIn);
    EXPECT_EQ(fade.alpha(), standing);
    EXPECT_EQ(fade.Interval(), 20);
    TickWhile(fade, Phase::FadingIn);
    EXPECT_EQ(fade.alpha(), 220);
    EXPECT_EQ(fade.phase(), Phase::Holding);
}

}  // namespace

namespace {

TEST(PanelButtonsTest, PageAndSelectionDecideTheButtons) {
    using app::ButtonsFor;
    const struct {
        int page, entries, selected;
        bool convertible;
        // convertEnabled, remove, removeEnabled, selectAll, selectAllTicked, bottomBar
        bool expected[6];
    } cases[] = {
        {0, 0, 0, false, {false, false, false, false, false, false}},  // empty library
        {0, 3, 0, false, {false, true, false, true, false, true}},
        {0, 3, 1, true, {true, true, true, true, false, true}},
        {0, 3, 1, false, {false, true, true, true, false, true}},  // e.g. a converted file
        {0, 3, 3, true, {true, true, true, true, true, true}},
        {1, 3, 3, true, {false, false, false, false, false, true}},
        {2, 3, 3, true, {false, false, false, false, false, true}},
    };
    for (const auto& row : cases) {
        const app::PanelButtons b =
            ButtonsFor(row.page, row.entries, row.selected, row.convertible);
        const bool got[6] = {b.convertEnabled, b.remove,          b.removeEnabled,
                             b.selectAll,      b.selectAllTicked, b.bottomBar};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[i], row.expected[i]) << "page " << row.page << " entries " << row.entries
                                               << " selected " << row.selected << " field " << i;
        EXPECT_EQ(b.add && b.convert, row.page == 0);
        EXPECT_EQ(b.clean && b.changeFolder, row.page == 1);
    }
}

}  // namespace

namespace {

TEST(PanelTextsTest, FolderPathIsCutAfterFortyCharacters) {
    const QString forty = QString(39, 'a') + "/";
    const struct {
        QString path;
        QString shown;
    } cases[] = {
        {QStringLiteral("/home/u/视频/"), QStringLiteral("/home/u/视频/")},
        {QString(39, 'a'), QString(39, 'a')},
        {forty, forty + "..."},  // 40 characters: cut, as the panel always did
        {QString(45, 'b'), QString(40, 'b') + "..."},
        // A character outside the BMP at the cut stays whole.
        {QString(39, 'c') + QStringLiteral("🎬") + "dd", QString(39, 'c') + QStringLiteral("🎬...")},
    };
    for (const auto& row : cases)
        EXPECT_EQ(app::ShownFolderPath(row.path), row.shown) << row.path.toStdString();
}

}  // namespace
