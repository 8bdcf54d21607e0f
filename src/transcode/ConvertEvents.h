#pragma once

#include <QEvent>
#include <QMetaType>
#include <QString>

#include "messages/Messages.h"

namespace transcode {

// What a job tells its queue, from the job's thread. Only the queue receives
// these; everyone else hears from the queue (TaskEvent).
struct JobReport {
    enum class Kind { Progress, Finished, Failed, Stopped };
    Kind kind = Kind::Progress;
    QString key;      // the task key
    int percent = 0;  // Progress: the task's new percentage
};

// A JobReport on its way to the queue's thread (WM_CONVERT_EVENT).
class JobReportEvent : public QEvent {
public:
    explicit JobReportEvent(JobReport report)
        : QEvent(static_cast<QEvent::Type>(messages::WM_CONVERT_EVENT)),
          report(std::move(report)) {}
    const JobReport report;
};

// What the queue tells its listeners (the library, the list window, the
// tray) about one task. Kinds carry the task-state numbers they lead to.
struct TaskEvent {
    enum class Kind {
        Waiting = 1,      // added behind a converting task
        Started = 2,      // its job started
        Finished = 3,     // converted: `outputPath` holds the result
        Removed = 4,      // taken off the list (stopped, or removed while not converting)
        Interrupted = 6,  // restored from ConvertList.xml in a running state
        Failed = 9,       // its job failed or could not start
    };
    Kind kind = Kind::Waiting;
    QString key;
    QString name;
    // The task's path field: the source, or for a finished task the
    // converted file.
    QString path;
    QString sourcePath;
    QString outputPath;
};

// The commands of a conversion row.
enum class RowCommand {
    MoveToTop,  // the pin button
    Remove,     // the remove button
};

// A row command on its way to the conversion list (WM_CONVERT_LIST_CMD).
class RowCommandEvent : public QEvent {
public:
    RowCommandEvent(QString key, RowCommand command)
        : QEvent(static_cast<QEvent::Type>(messages::WM_CONVERT_LIST_CMD)),
          key(std::move(key)),
          command(command) {}
    const QString key;
    const RowCommand command;
};

}  // namespace transcode

Q_DECLARE_METATYPE(transcode::TaskEvent)
