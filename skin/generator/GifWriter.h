#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace skin {

// An animation: frames of one size and each frame's delay in 1/100 s.
struct Animation {
    std::vector<QImage> frames;
    std::vector<int> delays;
};

// Writes a GIF89a that loops forever (NETSCAPE2.0 extension, count 0). Pixels
// with alpha below 128 become the transparent colour; the others keep their
// colour, reduced to fewer bits per channel only when the frames together hold
// more than 255 colours. Qt reads GIF but cannot write it, hence this encoder.
bool WriteGif(const QString& path, const Animation& animation, QString* error);

}  // namespace skin
