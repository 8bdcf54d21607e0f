#pragma once

#include <QString>

namespace library {

// What the library hands to the conversion list for one video. The queue's
// AddTask takes the fields in the order name, path, fileSize, thumbnailPath,
// duration, width, height.
struct ConversionRequest {
    QString path;           // the source video
    QString thumbnailPath;  // its thumbnail picture
    QString name;           // the output name: the entry's name, or the one chosen on a clash
    QString fileSize;       // decimal texts as the media probe gave them
    QString duration;
    QString width;
    QString height;
};

}  // namespace library
