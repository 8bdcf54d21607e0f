#pragma once

#include <QString>

namespace library {

// Toast codes the library asks the main panel to show (WM_SHOW_TOAST wParam).
// The message's lText names the file concerned, when there is one.
inline constexpr int kToastFileExists = 2;   // "文件已存在"
inline constexpr int kToastNotVideo = 4;     // "无法添加非视频类文件"
inline constexpr int kToastNameTooLong = 5;  // "文件名过长"
inline constexpr int kToastLibraryFull = 6;  // "至多可添加70项视频"
// Refusals of the published catalogue, which would otherwise leave an entry
// that phones never see.
inline constexpr int kToastCatalogueFull = 13;    // "共享列表已满，无法发布"
inline constexpr int kToastPathNotSharable = 14;  // "文件路径无法发布" (code page, length)
inline constexpr int kToastFolderRefused = 16;  // "无法使用该保存路径" (settings file)
inline constexpr int kToastNotSaved = 15;  // "无法保存共享记录，未能发布" (disk)

// The text of a toast code ("" for an unknown code).
QString ToastText(int code);

}  // namespace library
