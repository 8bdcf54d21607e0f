#include "app/TileNameShortener.h"

#include <QTextBoundaryFinder>
#include <vector>

namespace app {

namespace {

// The characters of `text` as a reader sees them (grapheme clusters).
std::vector<QString> Characters(const QString& text) {
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    for (int end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start) out.push_back(text.mid(start, end - start));
        start = end;
    }
    return out;
}

QString Join(const std::vector<QString>& characters, std::size_t count) {
    QString out;
    for (std::size_t i = 0; i < count && i < characters.size(); ++i) out += characters[i];
    return out;
}

}  // namespace

QString TileNameShortener::Shorten(const QString& name) const {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const std::vector<QString> characters = Characters(base);

    std::size_t head = kHead;
    if (dot < 0 || characters.size() <= std::size_t(kMaxBase)) {
        if (Fits(name)) return name;
        // Shown whole by the rule, but too wide: shorten it all the same,
        // keeping at least the last character and the extension.
        if (characters.size() < 3) return name;
        head = characters.size() - 2;
    }
    const QString tail = QStringLiteral("...") + characters.back() + extension;
    QString shown = Join(characters, head) + tail;
    while (!Fits(shown) && head > 1) {
        --head;
        shown = Join(characters, head) + tail;
    }
    return shown;
}

}  // namespace app
