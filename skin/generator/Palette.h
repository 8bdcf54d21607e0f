#pragma once

#include <QColor>

// The skin's colours, shared by every picture so the whole skin stays one family.
namespace skin::palette {

inline const QColor kRail{0x3E, 0x3D, 0x42};         // left rail, dark body text
inline const QColor kRailHover{0x4A, 0x49, 0x4F};    // rail item under the mouse
inline const QColor kRailChecked{0x33, 0x32, 0x37};  // rail item selected
inline const QColor kRailText{0x99, 0x98, 0x9C};     // rail glyphs at rest
inline const QColor kRailDim{0x5E, 0x5D, 0x62};      // rail glyphs disabled
inline const QColor kPage{0xF2, 0xF3, 0xF3};
inline const QColor kHeader{0xF8, 0xF8, 0xF8};
inline const QColor kLine{0xDD, 0xDD, 0xDD};
inline const QColor kBorder{0xD6, 0xD6, 0xD6};
inline const QColor kBorderStrong{0xC4, 0xC4, 0xC6};
inline const QColor kBorderFaint{0xE4, 0xE4, 0xE4};
inline const QColor kText{0x3E, 0x3D, 0x42};
inline const QColor kSecondary{0x8E, 0x8E, 0x8E};
inline const QColor kMuted{0xC8, 0xC8, 0xCA};  // glyphs of a disabled light control
inline const QColor kWhite{0xFF, 0xFF, 0xFF};
inline const QColor kAccent{0xEE, 0x8E, 0x31};
inline const QColor kAccentText{0xF1, 0x94, 0x10};
inline const QColor kAccentDark{0xD6, 0x78, 0x1E};   // pressed
inline const QColor kAccentTint{0xFD, 0xF1, 0xE5};   // hover fill on white
inline const QColor kAccentWash{0xFA, 0xDF, 0xC5};   // pressed fill on white
inline const QColor kAccentLight{0xF5, 0xB5, 0x77};  // stripes on an accent fill
inline const QColor kError{0xF4, 0x56, 0x4E};
inline const QColor kErrorDark{0xD9, 0x43, 0x3C};
inline const QColor kBand{0x57, 0x56, 0x5B};  // dialog title band
inline const QColor kBandHover{0x6A, 0x69, 0x6E};
inline const QColor kBandText{0xD3, 0xD3, 0xD4};
inline const QColor kBandDim{0x7E, 0x7D, 0x82};
inline const QColor kPlaceholder{0xE4, 0xE5, 0xE6};  // empty thumbnail
inline const QColor kPlaceholderGlyph{0xB4, 0xB4, 0xB7};

}  // namespace skin::palette
