#pragma once

#include <QString>
#include <string>

namespace library {

// File names are UTF-8 on this system; entries hold them as QString.
inline std::string Native(const QString& text) { return text.toUtf8().toStdString(); }
inline QString FromNative(const std::string& text) { return QString::fromUtf8(text.c_str()); }

// The tag of the library's log lines.
inline constexpr char kLibraryLogTag[] = "VideoWndList";

}  // namespace library
