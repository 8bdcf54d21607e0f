#pragma once

// The program's own messages between windows and worker threads, by name and
// number. Every sender and receiver uses these numbers; they are also the
// QEvent types of the events that carry them (see AppMessage).
namespace messages {

inline constexpr int WM_USER = 0x400;

inline constexpr int WM_COMBO_PICKED = 103;               // drop-down list -> CComboboxEx
inline constexpr int WM_GIF_STOP = WM_USER + 87;          // 0x457, ends an animation thread
inline constexpr int WM_LOG_LINE = WM_USER + 201;         // 0x4C9, any thread -> log writer
inline constexpr int WM_LEFTMENU_SELECT = WM_USER + 251;  // 0x4FB, left menu -> main window
inline constexpr int WM_RIGHTPANEL_CMD = WM_USER + 301;   // 0x52D, main panel command
inline constexpr int WM_IP_CHOSEN = WM_USER + 302;        // 0x52E, address picked
inline constexpr int WM_CONVERT_ITEM_CMD = WM_USER + 303;   // 0x52F, popup -> conversion row
inline constexpr int WM_CONVERT_LIST_CMD = WM_USER + 304;   // 0x530, row -> conversion list
inline constexpr int WM_VIDEO_INFO = WM_USER + 305;         // 0x531, grid -> main panel
inline constexpr int WM_SELECTION_STATE = WM_USER + 307;    // 0x533, grid -> main panel
inline constexpr int WM_DELETE_TASK = WM_USER + 308;        // 0x534, grid -> main panel
inline constexpr int WM_VIDEO_REMOVED = WM_USER + 309;      // 0x535, grid -> main panel
inline constexpr int WM_VIDEO_TILE_NOTICE = WM_USER + 310;  // 0x536, tile worker -> main panel
inline constexpr int WM_FILE_STATUS_SOURCE = WM_USER + 351;     // 0x55F, list 1 flags changed
inline constexpr int WM_FILE_STATUS_CONVERTED = WM_USER + 352;  // 0x560, list 2 flags changed
inline constexpr int WM_CONVERT_EVENT = WM_USER + 401;      // 0x591, conversion progress/results
inline constexpr int WM_CONVERT_SELECTION = WM_USER + 402;  // 0x592, conversion rows checked
inline constexpr int WM_TRAY_NOTIFY = WM_USER + 501;        // 0x5F5, tray icon callback
inline constexpr int WM_SHOW_TOAST = WM_USER + 550;         // 0x626, grid -> main panel
inline constexpr int WM_CHECK_UPDATE = WM_USER + 601;       // 0x659, settings -> main window
inline constexpr int WM_DOWNLOAD_DONE = WM_USER + 611;      // 0x663, download thread -> dialog

// Command codes of the main window.
inline constexpr int SC_HIDE_TO_TRAY = 1526;
inline constexpr int ID_TRAY_EXIT = 1527;
inline constexpr int ID_TRAY_SHOW = 1528;
inline constexpr int SC_MINIMIZE = 61472;
inline constexpr int SC_CLOSE = 61536;

}  // namespace messages
