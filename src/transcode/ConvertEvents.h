#pragma once

#include <QString>

#include "messages/AppMessage.h"

namespace transcode {

// wParam codes of WM_CONVERT_EVENT. Between a job and its queue the lText is
// the task key; from the queue to the library it is the task's path.
enum ConvertEventCode : int {
    kConvertFinishedForLibrary = 0,  // queue -> library: a task finished (its source path)
    kConvertWaiting = 1,             // queue -> library: added behind a converting task
    kConvertStarted = 2,             // queue -> library: a task started
    kConvertFinished = 3,            // job -> queue (task key) and job -> library (payload below)
    kConvertStopped = 4,             // job -> queue; queue -> library: a task was removed
    kConvertInterrupted = 6,         // queue -> library: restored in a running state
    kConvertFailed = 9,              // job -> queue; queue -> library
    kConvertRemove = 11,             // row or queue -> queue: remove this task
    kConvertProgress = 100,          // job -> queue: lParam is the task's new percentage
};

// The payload of code 3 for the library: the source and the output path.
struct ConvertFinishedPayload : messages::MessagePayload {
    QString sourcePath;
    QString outputPath;
};

}  // namespace transcode
