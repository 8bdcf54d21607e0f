#pragma once

#include <QString>

namespace app {

// The output folder as the conversion page's path line shows it: a path of
// 40 characters or more is cut to its first 40 and "..." (characters as a
// reader counts them: a pair of surrogates is never split).
QString ShownFolderPath(const QString& path);

}  // namespace app
