#pragma once

namespace app {

// What the close command does to the main window, from the ExitWndType
// setting and, when it asks, the exit question's answer.
enum class CloseAction {
    Ask,      // show the exit question
    Hide,     // hide the window (to the tray)
    Quit,     // stop conversions and end the program
    Nothing,  // the question was closed without an answer
};

// 1 asks, 2 hides, 3 quits. Any other value asks too: a value that did
// nothing would leave a program the user cannot quit.
CloseAction ActionForExitType(int exitWndType);

// The exit question's answers: 21 "后台运行" hides, 22 "完全退出" quits, the
// close button (42) and anything else do nothing.
CloseAction ActionForExitAnswer(int answer);

inline constexpr int kAnswerRunHidden = 21;
inline constexpr int kAnswerQuit = 22;
inline constexpr int kAnswerClosed = 42;

}  // namespace app
