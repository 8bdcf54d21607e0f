#pragma once

namespace app {

// The toast's opacity over time: it fades in by 10 every 20 ms up to 220,
// holds 600 ms, then fades out by 10 every 50 ms down to 70 and hides. A
// showing starts from the opacity the previous one left (10 the first time).
// A toast shown again while one fades in or out fades in again from where it
// stands, so the new text is always held in full view.
//
// The window drives it: after Show() and after each Tick() it waits
// Interval() ms (none while Hidden) and calls Tick() again.
class ToastFade {
public:
    enum class Phase { Hidden, FadingIn, Holding, FadingOut };

    static constexpr int kFirstAlpha = 10;
    static constexpr int kFullAlpha = 220;
    static constexpr int kLastAlpha = 70;
    static constexpr int kStep = 10;
    static constexpr int kFadeInMs = 20;
    static constexpr int kHoldMs = 600;
    static constexpr int kFadeOutMs = 50;

    void Show();
    void Tick();

    Phase phase() const { return phase_; }
    int alpha() const { return alpha_; }
    bool visible() const { return phase_ != Phase::Hidden; }
    // Milliseconds until the next Tick, -1 while hidden.
    int Interval() const;

private:
    Phase phase_ = Phase::Hidden;
    int alpha_ = kFirstAlpha;
};

}  // namespace app
