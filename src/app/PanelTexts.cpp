/*
 * Shortens the path by characters as a reader counts them, not by UTF-16 units.
 */
#include "app/PanelTexts.h"

namespace app {

QString ShownFolderPath(const QString& path) {
    constexpr int kShown = 40;
    int units = 0;  // of the first kShown characters
    int characters = 0;
    for (; units < path.size() && characters < kShown; ++characters)
        units += path.at(units).isHighSurrogate() && units + 1 < path.size() ? 2 : 1;
    if (characters < kShown) return path;
    return path.left(units) + QStringLiteral("...");
}

}  // namespace app
