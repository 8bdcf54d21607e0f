#pragma once

#include <QString>

#include "transcode/ConvertPreset.h"

namespace transcode {

// Task states; the numbers are stored in ConvertList.xml as VideoConvertType.
enum TaskState : int {
    TS_NONE = 0,
    TS_WAITING = 1,
    TS_CONVERTING = 2,
    TS_DONE = 3,
    TS_STOPPED = 4,
    TS_INTERRUPTED = 6,
    TS_FAILED = 9,
};

// One conversion task as the queue holds it. The seven texts are the
// library's (decimal texts as the media probe gave them).
struct ConvertTask {
    QString key;  // "{XXXXXXXX-...}", names the task in events
    QString name;
    QString size;
    QString thumbnailPath;
    QString duration;
    QString width;
    QString height;
    // The source path; once the task has finished, the converted file's path.
    QString path;
    QString sourcePath;  // the source path, never replaced
    QString targetPath;  // the output path, known from the job's start
    Preset preset;
    int state = TS_NONE;
    int progress = 0;  // 0..100
};

// The row's status text for a state: "任务等待", "已转码：37 %", "转码完成",
// "任务失败", or empty for the states that show none.
QString TaskStatusText(int state, int progress);

}  // namespace transcode
