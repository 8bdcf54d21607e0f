#pragma once

#include <QString>

#include "messages/AppMessage.h"

namespace library {

// What the library hands to the conversion queue for one video
// (WM_VIDEO_INFO's payload). The queue's AddTask takes the fields in the
// order name, path, fileSize, thumbnailPath, duration, width, height.
struct ConversionRequest : messages::MessagePayload {
    QString path;           // the source video
    QString thumbnailPath;  // its thumbnail picture
    QString name;           // the output name: the entry's name, or the one chosen on a clash
    QString fileSize;       // decimal texts as the media probe gave them
    QString duration;
    QString width;
    QString height;
};

}  // namespace library
