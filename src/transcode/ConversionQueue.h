#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "transcode/ConvertTask.h"

namespace transcode {

class TranscodeJob;

// The conversion tasks, run one at a time in queue order: the converting task
// first, then the waiting ones in the order they came (unless pinned), then
// the failed, interrupted and finished ones. Finished tasks are kept in
// ConvertList.xml across runs.
//
// Threads: every operation runs on the thread that owns the queue (the UI
// thread). Jobs run on threads of their own and reach the queue only through
// messages posted to it (WM_CONVERT_EVENT), which the queue handles in
// event(); the event loop must therefore run for tasks to advance.
//
// What the queue tells its main panel (a QObject given at construction, which
// must outlive the queue), as posted WM_CONVERT_EVENT messages:
//   wParam 0  a task finished (lText: its source path)
//          1  a task was added behind a converting one (lText: its path)
//          2  a task started (lText: its path)
//          3  from the job: a task finished, with a ConvertFinishedPayload
//             (source and output path); it comes before the 2 and the 0
//          4  a task was removed from the list (lText: its path)
//          6  a task was restored from ConvertList.xml in a running state
//          9  a task failed (lText: its path)
// Progress is not posted to the main panel: SetProgressHandler's function is
// called on the queue's thread with the task key and the percentage each time
// a job reports a new one, and Tasks() gives a snapshot at any time.
//
// Settings read from support::Settings() when they matter: VideoConvertRatio
// (preset of a new task), ComSleepUnSleep (keep-awake) and the output folder
// GetConvertPath() (at a task's start; when empty, GetConvertedDir(), then
// <program folder>/appData/converted/).
class ConversionQueue : public QObject {
public:
    explicit ConversionQueue(QObject* mainPanel, QObject* parent = nullptr);
    // Stops running jobs as at program exit (partial output deleted, no
    // events). It does not save the list: the owner calls SaveList first.
    ~ConversionQueue() override;

    // ConvertList.xml; by default in the program folder.
    void SetListFile(const std::string& path) { listFile_ = path; }
    const std::string& ListFile() const { return listFile_; }

    using ProgressHandler = std::function<void(const QString& key, int percent)>;
    void SetProgressHandler(ProgressHandler handler) { progressHandler_ = std::move(handler); }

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
    // a waiting or interrupted one removed (event 11 to the queue itself);
    // true in those cases, false otherwise.
    bool RemoveTask(const QString& name, const QString& path);

    // The row's remove button: stops the task while it converts, else removes it.
    void RequestRemove(const QString& key);

    bool IsConverting() const;

    // Stops every converting task (state interrupted), waiting at most 2 s for
    // each job. With `setExitFlag` the jobs send no event and the tasks stay;
    // without it they are removed when their stopped events arrive and the
    // next waiting task starts.
    void StopAll(bool setExitFlag);

    // "清空已完成": removes the finished and stopped tasks, then saves.
    void ClearCompleted();

    // The pin: moves the task right behind the converting one; nothing
    // happens when no task converts.
    void MoveToTop(const QString& key);

    // The handler of the events jobs and rows send (codes 3, 4, 9, 11 and
    // kConvertProgress); other codes are ignored.
    void OnConvertEvent(int code, const QString& key, qint64 lParam = 0);

    // Starts the first waiting task where it stands when none converts.
    void StartNextIfIdle();

    // Writes the finished tasks to ConvertList.xml. A failure is logged and
    // returned; the list in memory is unaffected.
    bool SaveList(std::string* error = nullptr) const;

    // Appends the tasks of ConvertList.xml (a missing or broken file adds
    // none). Tasks stored in a running state come back interrupted (event 6).
    void LoadList();

    std::vector<ConvertTask> Tasks() const;
    std::optional<ConvertTask> Task(const QString& key) const;

protected:
    bool event(QEvent* event) override;

private:
    struct Entry;
    using EntryPtr = std::unique_ptr<Entry>;

    static EntryPtr CreateEntry(const QString& name, const QString& path, const QString& size,
                                const QString& thumbnailPath, const QString& duration,
                                const QString& width, const QString& height);
    int IndexOf(const QString& key) const;
    int IndexOfState(int state) const;
    int IndexOfConverting() const { return IndexOfState(TS_CONVERTING); }
    EntryPtr TakeAt(int index);
    // Inserts before the first entry whose state matches, or at the end.
    void InsertBeforeFirst(EntryPtr entry, std::initializer_list<int> states);
    void StartTask(Entry& entry);
    void OnFinished(const QString& key);
    void OnFailed(const QString& key);
    void OnRemoved(int code, const QString& key);
    void OnProgress(const QString& key, int percent);
    void SetKeepAwake(bool keepAwake);
    void ReleaseKeepAwakeIfIdle();
    void PostToPanel(int code, const QString& path);
    void PostToSelf(int code, const QString& key);

    QObject* const mainPanel_;
    std::string listFile_;
    ProgressHandler progressHandler_;
    KeepAwakeHook keepAwakeHook_;
    bool keepAwakeHeld_ = false;
    std::vector<EntryPtr> entries_;
};

}  // namespace transcode
