#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messages/Mailbox.h"
#include "transcode/ConvertEvents.h"
#include "transcode/ConvertTask.h"

namespace platform {
class CoalescingWriter;
}

namespace transcode {

class TranscodeJob;

// The conversion tasks, run one at a time in queue order: the converting task
// first, then the waiting ones in the order they came (unless pinned), then
// the failed, interrupted and finished ones. Finished tasks are kept in
// ConvertList.xml across runs, and so is the converting task with its output
// path, written before the transcoder starts: after a crash it comes back
// interrupted and its half-written output is deleted.
//
// Threads: every operation runs on the thread that owns the queue (the UI
// thread). Jobs run on threads of their own and report only to the queue, by
// posted JobReportEvents; the event loop must therefore run for tasks to
// advance.
//
// Listeners hear of the list through signals:
// - taskEvent: one task's event (see TaskEvent). Delivered from the event
//   loop, never from inside the operation that caused it, so a listener may
//   call back into the queue.
// - listChanged: the list's contents or order changed (a task added, removed,
//   moved, restored, or its state changed); emitted right after the change.
// - progressChanged: a converting task's percentage changed.
//
// Settings read when they matter: VideoConvertRatio (preset of a new task),
// ComSleepUnSleep (keep-awake) and the output folder (OutputFolder(), at a
// task's start).
class ConversionQueue : public QObject {
    Q_OBJECT
public:
    // `listFile` is ConvertList.xml; empty takes the one in the data home.
    explicit ConversionQueue(const std::string& listFile = {}, QObject* parent = nullptr);
    // Stops running jobs as at program exit (partial output deleted, no
    // events) and writes what is pending of ConvertList.xml.
    ~ConversionQueue() override;

    const std::string& ListFile() const;

    // The keep-awake calls: true for "keep the machine and display awake",
    // false for the continuous-alone call. By default KeepAwake::Process().
    using KeepAwakeHook = std::function<void(bool keepAwake)>;
    void SetKeepAwakeHook(KeepAwakeHook hook) { keepAwakeHook_ = std::move(hook); }

    // Creates a task from the library's texts. Idle: it starts at once and goes
    // to the head. Otherwise it waits, before the first finished or stopped
    // task. Returns the new task's key. Duplicates are the caller's concern.
    QString AddTask(const QString& name, const QString& path, const QString& size,
                    const QString& thumbnailPath, const QString& duration, const QString& width,
                    const QString& height);

    // The first task with exactly this name and path field that is not
    // stopped. For a finished task the path field is the converted file.
    struct Found {
        bool found = false;
        int state = TS_NONE;
    };
    Found FindTask(const QString& name, const QString& path) const;

    // For the first task with this name and path: a converting one is stopped,
    // a waiting or interrupted one removed; true in those cases, false
    // otherwise. The removal itself follows from the event loop.
    bool RemoveTask(const QString& name, const QString& path);

    // A row's command for the task of this key.
    void RunRowCommand(const QString& key, RowCommand command);
    // The row's remove button: stops the task while it converts, else removes it.
    void RequestRemove(const QString& key);
    // The pin: moves the task right behind the converting one; nothing
    // happens when no task converts.
    void MoveToTop(const QString& key);

    bool IsConverting() const;

    // Stops every converting task (state interrupted), waiting at most 2 s for
    // each job. With `setExitFlag` the jobs send no event and the tasks stay;
    // without it they are removed when their stopped events arrive and the
    // next waiting task starts.
    void StopAll(bool setExitFlag);

    // "清空已完成": removes the finished and stopped tasks, then saves.
    void ClearCompleted();

    // Starts the first waiting task where it stands when none converts.
    void StartNextIfIdle();

    // Writes the finished tasks to ConvertList.xml now and waits for the
    // disk. A failure is logged and returned; the list in memory is
    // unaffected. Changes save themselves in the background (coalesced);
    // this is for the moments that must not return before the file is
    // written.
    bool SaveList(std::string* error = nullptr);

    // Appends the tasks of ConvertList.xml. Tasks stored in a running state
    // come back interrupted, and the output a converting one had begun is
    // deleted (RemoveUnfinishedOutputs). A file that cannot be read is set
    // aside (never overwritten by a later save) and the returned line tells
    // the user; it is empty when all went well or there was no file.
    std::string LoadList();

    std::vector<ConvertTask> Tasks() const;
    std::optional<ConvertTask> Task(const QString& key) const;

signals:
    void taskEvent(const transcode::TaskEvent& event);
    void listChanged();
    void progressChanged(const QString& key, int percent);

protected:
    bool event(QEvent* event) override;

private:
    struct Entry;
    using EntryPtr = std::unique_ptr<Entry>;

    EntryPtr CreateEntry(const QString& name, const QString& path, const QString& size,
                         const QString& thumbnailPath, const QString& duration,
                         const QString& width, const QString& height);
    void OnJobReport(const JobReport& report);
    int IndexOf(const QString& key) const;
    int IndexOfState(int state) const;
    int IndexOfConverting() const { return IndexOfState(TS_CONVERTING); }
    EntryPtr TakeAt(int index);
    // Inserts before the first entry whose state matches, or at the end.
    void InsertBeforeFirst(EntryPtr entry, std::initializer_list<int> states);
    void StartTask(Entry& entry);
    void OnFinished(const QString& key);
    void OnFailed(const QString& key);
    void OnStopped(const QString& key);
    void Remove(const QString& key);
    void OnProgress(const QString& key, int percent);
    void SetKeepAwake(bool keepAwake);
    void ReleaseKeepAwakeIfIdle();
    void Notify(TaskEvent::Kind kind, const ConvertTask& task);
    void ScheduleSave();
    std::string ListXml() const;

    std::unique_ptr<platform::CoalescingWriter> listWriter_;
    // The stored list could not be read nor set aside: it is not overwritten.
    bool keepStoredList_ = false;
    messages::Mailbox mailbox_;  // the jobs' reports; outlives the jobs
    KeepAwakeHook keepAwakeHook_;
    bool keepAwakeHeld_ = false;
    std::vector<EntryPtr> entries_;
    quint64 fallbackKeys_ = 0;  // keys made when no random key could be had
};

}  // namespace transcode
