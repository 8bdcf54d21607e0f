#pragma once

#include <QString>
#include <functional>

namespace app {

// The file name a tile shows under its picture. A name whose base (before
// the last dot) has more than 8 characters is shown as its first 7, "...",
// the base's last character and the extension: "abcdefghij.mp4" becomes
// "abcdefg...j.mp4". Characters are what a reader sees as one: a character
// outside the BMP (a surrogate pair) or a letter with its accents is never
// cut apart.
//
// Given a measure and a width, a result still too wide for the tile (a name
// of wide CJK characters) keeps fewer leading characters until it fits, so
// the extension stays readable instead of being clipped.
class TileNameShortener {
public:
    // The width of a text, in the unit of `maxWidth` (pixels of the tile's font).
    using Measure = std::function<int(const QString&)>;

    static constexpr int kMaxBase = 8;
    static constexpr int kHead = 7;

    TileNameShortener() = default;
    TileNameShortener(Measure measure, int maxWidth)
        : measure_(std::move(measure)), maxWidth_(maxWidth) {}

    QString Shorten(const QString& name) const;

private:
    bool Fits(const QString& text) const { return !measure_ || measure_(text) <= maxWidth_; }

    Measure measure_;
    int maxWidth_ = 0;
};

}  // namespace app
