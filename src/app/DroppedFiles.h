#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace app {

// What a drop onto the video grid adds. Only local files count; a dropped
// folder stands for the videos directly in it (not in its subfolders), by
// name, so dropping a folder of holiday clips does not toast about every
// text file beside them. Files dropped one by one are passed on as they
// are: the library's add rules refuse what is not a video, with a toast.
class DroppedFiles {
public:
    static QStringList Paths(const QList<QUrl>& urls);
};

}  // namespace app
