/*
 * Steps the toast one tick at a time. Show only sets the phase, so the alpha carries over from the
 * last showing.
 */
#include "app/ToastFade.h"

namespace app {

void ToastFade::Show() { phase_ = Phase::FadingIn; }

void ToastFade::Tick() {
    switch (phase_) {
        case Phase::Hidden:
            return;
        case Phase::FadingIn:
            // The check comes before the step: from 10, 21 ticks reach 220 and a 22nd switches to
            // Holding.
            if (alpha_ >= kFullAlpha)
                phase_ = Phase::Holding;
            else
                alpha_ += kStep;
            return;
        case Phase::Holding:
            // Holding lasts exactly one tick, whose wait is kHoldMs.
            phase_ = Phase::FadingOut;
            return;
        case Phase::FadingOut:
            if (alpha_ <= kLastAlpha)
                phase_ = Phase::Hidden;
            else
                alpha_ -= kStep;
            return;
    }
}

int ToastFade::Interval() const {
    switch (phase_) {
        case Phase::FadingIn:
            return kFadeInMs;
        case Phase::Holding:
            return kHoldMs;
        case Phase::FadingOut:
            return kFadeOutMs;
        case Phase::Hidden:
            break;
    }
    return -1;
}

}  // namespace app
