/*
 * Maps the ExitWndType setting and the exit question's answer to a CloseAction. An unknown setting
 * value leads to the question being asked, while an unknown answer leads to no action.
 */
#include "app/CloseCommand.h"

namespace app {

CloseAction ActionForExitType(int exitWndType) {
    switch (exitWndType) {
        case 2:
            return CloseAction::Hide;
        case 3:
            return CloseAction::Quit;
        default:
            return CloseAction::Ask;
    }
}

CloseAction ActionForExitAnswer(int answer) {
    switch (answer) {
        case kAnswerRunHidden:
            return CloseAction::Hide;
        case kAnswerQuit:
            return CloseAction::Quit;
        default:
            return CloseAction::Nothing;
    }
}

}  // namespace app
