// The close command's choice and the toast's fading, without windows.
#include <gtest/gtest.h>

#include "app/CloseCommand.h"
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
