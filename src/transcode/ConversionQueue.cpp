/*
 * Keeps the ordered list of conversion tasks, starts a task through a TranscodeJob only while none
 * is converting, and saves the list to ConvertList.xml. A started task is moved to the front, and
 * the insert helpers keep waiting and failed tasks ahead of done ones. Jobs report through Qt
 * events handled in event(), which routes them to OnFinished, OnFailed, OnStopped and OnProgress.
 * Each end report may start the next waiting task and release the keep-awake request. Saves
 * normally go through a coalescing writer, but the list is flushed at once around a job's start
 * and finish, so a crash leaves a record of an unfinished output. Listener notices are queued so
 * that they arrive after the list has settled.
 */
#include "transcode/ConversionQueue.h"

#include <algorithm>
#include <chrono>

#include "platform/AppFolders.h"
#include "platform/CoalescingWriter.h"
#include "platform/FileSystem.h"
#include "platform/KeepAwake.h"
#include "support/AppSettings.h"
#include "support/LogRecorder.h"
#include "support/SystemUtils.h"
#include "transcode/ConvertListFile.h"
#include "transcode/OutputNaming.h"
#include "transcode/TranscodeJob.h"
#include "transcode/UnfinishedOutputs.h"

namespace transcode {
namespace {

constexpr char kLogTag[] = "ConvertList";
// How long StopAll waits for each converting job.
constexpr int kStopWaitMs = 2000;

// Saves that follow each other within this time become one write.
constexpr std::chrono::milliseconds kSaveDelay{250};

// Default keep-awake hook: asks the process-wide KeepAwake to take or drop its request and logs
// any non-empty report.
void DefaultKeepAwake(bool keepAwake) {
    platform::KeepAwake& power = platform::KeepAwake::Process();
    const platform::KeepAwakeResult result = keepAwake ? power.Request() : power.Release();
    if (!result.report.empty()) support::LogPost(result.report, kLogTag);
}

}  // namespace

// entries_ owns each Entry through a unique_ptr, so moving entries within the vector keeps the
// Entry's address. AddTask and OnFinished rely on this when they keep a pointer or reference
// across an insert.
struct ConversionQueue::Entry {
    ConvertTask task;
    std::unique_ptr<TranscodeJob> job;  // from the task's start on
    // No file was at the target when the task started: only then is the
    // target ours to delete after a crash.
    bool targetIsNew = false;
};

// An empty listFile means the default file in the data home. The writer merges saves made within
// kSaveDelay and only logs its failures.
ConversionQueue::ConversionQueue(const std::string& listFile, QObject* parent)
    : QObject(parent),
      listWriter_(std::make_unique<platform::CoalescingWriter>(
          listFile.empty() ? platform::DataHome() + "/ConvertList.xml" : listFile, kSaveDelay,
          [](const std::string& error) {
              support::LogPost("ConvertList.xml not saved: " + error, kLogTag);
          })),
      keepAwakeHook_(DefaultKeepAwake) {}

ConversionQueue::~ConversionQueue() {
    // Each job's destructor stops it with the exit flag and joins its thread;
    // the writer then writes what is pending.
    entries_.clear();
}

const std::string& ConversionQueue::ListFile() const { return listWriter_->path(); }

// Builds an entry with a fresh key and a preset chosen from size, duration, frame size and the
// convert-ratio setting. The entry is not yet in entries_. path and sourcePath both start as the
// given path; path later becomes the output once the task is done.
ConversionQueue::EntryPtr ConversionQueue::CreateEntry(
    const QString& name, const QString& path, const QString& size, const QString& thumbnailPath,
    const QString& duration, const QString& width, const QString& height) {
    auto entry = std::make_unique<Entry>();
    ConvertTask& t = entry->task;
    t.key = QString::fromStdString(support::NewGuidString());
    if (t.key.isEmpty()) {
        // No randomness to be had: a key unique within this run still keeps
        // the tasks apart (keys are not stored).
        support::LogPost("no random task key; using a local one", kLogTag);
        // Example: the third fallback in a run gives "{LOCAL-3}".
        t.key = QStringLiteral("{LOCAL-%1}").arg(++fallbackKeys_);
    }
    t.name = name;
    t.size = size;
    t.thumbnailPath = thumbnailPath;
    t.duration = duration;
    t.width = width;
    t.height = height;
    t.path = path;
    t.sourcePath = path;
    t.preset = SelectPreset(size, duration, width, height, support::Settings().VideoConvertRatio);
    return entry;
}

// Returns the new task's key. When nothing converts, the task goes to the front and starts at
// once; otherwise it waits just ahead of the first done or stopped task, or at the end when there
// is none.
QString ConversionQueue::AddTask(const QString& name, const QString& path, const QString& size,
                                 const QString& thumbnailPath, const QString& duration,
                                 const QString& width, const QString& height) {
    EntryPtr owned = CreateEntry(name, path, size, thumbnailPath, duration, width, height);
    Entry* entry = owned.get();
    if (!IsConverting()) {
        // In the list before it starts: the start saves the list with it.
        entries_.insert(entries_.begin(), std::move(owned));
        StartTask(*entry);
        // The keep-awake request is taken only when the setting is 1.
        SetKeepAwake(support::Settings().ComSleepUnSleep == 1);
        Notify(TaskEvent::Kind::Started, entry->task);
    } else {
        entry->task.state = TS_WAITING;
        Notify(TaskEvent::Kind::Waiting, entry->task);
        // No save here: the list file records only done and converting tasks (see ListXml).
        InsertBeforeFirst(std::move(owned), {TS_DONE, TS_STOPPED});
    }
    emit listChanged();
    return entry->task.key;
}

// Stopped tasks count as not found; an empty Found means no match.
ConversionQueue::Found ConversionQueue::FindTask(const QString& name, const QString& path) const {
    for (const EntryPtr& e : entries_) {
        if (e->task.name == name && e->task.path == path && e->task.state != TS_STOPPED)
            return {true, e->task.state};
    }
    return {};
}

// Acts on the first task with this name and path only. A converting task is asked to stop and
// leaves on its stop report. Waiting or interrupted tasks are removed later from the event loop.
// For any other state the method returns false without looking further.
bool ConversionQueue::RemoveTask(const QString& name, const QString& path) {
    for (const EntryPtr& e : entries_) {
        if (e->task.name != name || e->task.path != path) continue;
        if (e->task.state == TS_CONVERTING) {
            if (e->job) e->job->RequestStop();
            return true;
        }
        if (e->task.state == TS_WAITING || e->task.state == TS_INTERRUPTED) {
            const QString key = e->task.key;
            // Queued: the entry leaves only when the event loop runs Remove, which looks the key
            // up again and stops the task instead if it has started meanwhile.
            QMetaObject::invokeMethod(
                this, [this, key] { Remove(key); }, Qt::QueuedConnection);
            return true;
        }
        return false;
    }
    return false;
}

void ConversionQueue::RunRowCommand(const QString& key, RowCommand command) {
    switch (command) {
        case RowCommand::MoveToTop:
            MoveToTop(key);
            break;
        case RowCommand::Remove:
            RequestRemove(key);
            break;
    }
}

// Unlike RemoveTask, every state other than converting is removed, done and failed included. An
// unknown key does nothing.
void ConversionQueue::RequestRemove(const QString& key) {
    const int i = IndexOf(key);
    if (i < 0) return;
    Entry& e = *entries_[i];
    if (e.task.state == TS_CONVERTING) {
        if (e.job) e.job->RequestStop();
    } else {
        QMetaObject::invokeMethod(
            this, [this, key] { Remove(key); }, Qt::QueuedConnection);
    }
}

bool ConversionQueue::IsConverting() const { return IndexOfConverting() >= 0; }

// Each converting task is marked interrupted before its job is stopped, so IsConverting is false
// afterwards and ReleaseKeepAwakeIfIdle can drop the request. The wait of up to kStopWaitMs is
// paid per job.
void ConversionQueue::StopAll(bool setExitFlag) {
    for (const EntryPtr& e : entries_) {
        if (e->task.state != TS_CONVERTING) continue;
        e->task.state = TS_INTERRUPTED;
        if (!e->job) continue;
        e->job->RequestStop(setExitFlag);
        if (!e->job->WaitFinished(kStopWaitMs))
            support::LogPost("job did not stop in time: " + e->task.name.toStdString(), kLogTag);
    }
    ReleaseKeepAwakeIfIdle();
    emit listChanged();
}

// Walks from the back so that erasing does not shift the indices still to visit.
void ConversionQueue::ClearCompleted() {
    for (int i = static_cast<int>(entries_.size()) - 1; i >= 0; --i) {
        const int state = entries_[i]->task.state;
        if (state == TS_DONE || state == TS_STOPPED) TakeAt(i);
    }
    emit listChanged();
    ScheduleSave();
}

// Puts the task right behind the converting one; nothing happens when no task converts. The
// converting index is looked up again after TakeAt, because taking an entry from in front of it
// shifts it down by one.
void ConversionQueue::MoveToTop(const QString& key) {
    const int found = IndexOf(key);
    const int converting = IndexOfConverting();
    if (found < 0 || converting < 0 || found == converting) return;
    EntryPtr entry = TakeAt(found);
    entries_.insert(entries_.begin() + IndexOfConverting() + 1, std::move(entry));
    emit listChanged();
    ScheduleSave();
}

void ConversionQueue::OnJobReport(const JobReport& report) {
    switch (report.kind) {
        case JobReport::Kind::Finished:
            OnFinished(report.key);
            break;
        case JobReport::Kind::Failed:
            OnFailed(report.key);
            break;
        case JobReport::Kind::Stopped:
            OnStopped(report.key);
            break;
        case JobReport::Kind::Progress:
            OnProgress(report.key, report.percent);
            break;
    }
}

// Marks the task done and keeps the job's final path before the job is released. The list is
// reordered only when no other task converts: the done task goes back ahead of the other done
// ones, and the first waiting task is moved to the front and started.
void ConversionQueue::OnFinished(const QString& key) {
    const int found = IndexOf(key);
    if (found >= 0) {
        ConvertTask& t = entries_[found]->task;
        t.state = TS_DONE;
        t.progress = 100;
        if (entries_[found]->job) t.targetPath = entries_[found]->job->targetPath();
        // The job has ended: join its thread now rather than at the task's removal.
        entries_[found]->job.reset();
        Notify(TaskEvent::Kind::Finished, t);
    }
    // A task that finishes while another converts stays where it is.
    if (found >= 0 && !IsConverting()) {
        // The finished task is back in the list before the next one starts,
        // so that every list saved from here on records its output.
        EntryPtr finished = TakeAt(found);
        // From here on path names the output; ListXml saves it for done tasks, and LoadList takes
        // it as the target again.
        finished->task.path = finished->task.targetPath;
        InsertBeforeFirst(std::move(finished), {TS_DONE});
        const int waiting = IndexOfState(TS_WAITING);
        const bool keepAwake = support::Settings().ComSleepUnSleep == 1;
        if (waiting >= 0) {
            EntryPtr next = TakeAt(waiting);
            Entry& started = *next;
            entries_.insert(entries_.begin(), std::move(next));
            StartTask(started);
            Notify(TaskEvent::Kind::Started, started.task);
            if (keepAwake) SetKeepAwake(true);
        }
    }
    ReleaseKeepAwakeIfIdle();
    if (found >= 0) emit listChanged();
    // On disk before the library hears of the output (the event is queued)
    // and records it elsewhere: a crash in between must not leave an output
    // that the list still names as unfinished.
    if (found >= 0)
        SaveList();
    else
        ScheduleSave();
}

// A failed task goes ahead of the first interrupted or failed task, or else ahead of the first
// done one, so the newest failure heads its group. The task is copied before the move so that
// Notify can still use it.
void ConversionQueue::OnFailed(const QString& key) {
    const int found = IndexOf(key);
    if (found >= 0) {
        EntryPtr failed = TakeAt(found);
        failed->task.state = TS_FAILED;
        failed->job.reset();
        const ConvertTask task = failed->task;
        int before = -1;
        for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
            const int state = entries_[i]->task.state;
            if (state == TS_INTERRUPTED || state == TS_FAILED) {
                before = i;
                break;
            }
        }
        if (before >= 0)
            entries_.insert(entries_.begin() + before, std::move(failed));
        else
            InsertBeforeFirst(std::move(failed), {TS_DONE});
        Notify(TaskEvent::Kind::Failed, task);
        // The failure frees the queue, so the next waiting task starts here.
        StartNextIfIdle();
        emit listChanged();
    }
    ReleaseKeepAwakeIfIdle();
    // ListXml leaves failed tasks out, so this save drops the task's converting record from the
    // file.
    ScheduleSave();
}

// A stopped task leaves the list entirely and listeners hear Removed. Even for an unknown key, the
// next waiting task may start and a save is scheduled.
void ConversionQueue::OnStopped(const QString& key) {
    const int found = IndexOf(key);
    if (found >= 0) {
        EntryPtr removed = TakeAt(found);
        Notify(TaskEvent::Kind::Removed, removed->task);
    }
    StartNextIfIdle();
    ReleaseKeepAwakeIfIdle();
    if (found >= 0) emit listChanged();
    ScheduleSave();
}

// Runs from the event loop after a queued removal; a key that is gone by then is ignored.
void ConversionQueue::Remove(const QString& key) {
    const int found = IndexOf(key);
    if (found < 0) return;
    if (entries_[found]->task.state == TS_CONVERTING) {
        // Started after the removal was asked for: stop it instead, so its
        // output is cleaned up and the next task starts on its stop report.
        if (entries_[found]->job) entries_[found]->job->RequestStop();
        return;
    }
    EntryPtr removed = TakeAt(found);
    Notify(TaskEvent::Kind::Removed, removed->task);
    ReleaseKeepAwakeIfIdle();
    emit listChanged();
    ScheduleSave();
}

// Reports for tasks that are no longer converting, such as ones StopAll marked interrupted, are
// dropped. Out-of-range values are clamped, so 130 shows as 100. Progress is not saved.
void ConversionQueue::OnProgress(const QString& key, int percent) {
    const int found = IndexOf(key);
    if (found < 0) return;
    ConvertTask& t = entries_[found]->task;
    if (t.state != TS_CONVERTING) return;
    t.progress = std::clamp(percent, 0, 100);
    emit progressChanged(key, t.progress);
}

// Starts the first waiting task in list order where it stands; unlike OnFinished, it does not move
// the task to the front.
void ConversionQueue::StartNextIfIdle() {
    if (IsConverting()) return;
    const int waiting = IndexOfState(TS_WAITING);
    if (waiting < 0) return;
    Entry& entry = *entries_[waiting];
    StartTask(entry);
    Notify(TaskEvent::Kind::Started, entry.task);
}

// Fills the job's setup from the task, marks the task converting with zero progress, then saves
// the list with the planned target before the job is created.
void ConversionQueue::StartTask(Entry& entry) {
    ConvertTask& t = entry.task;
    JobSetup setup;
    setup.key = t.key;
    setup.name = t.name;
    setup.sourcePath = t.sourcePath;
    setup.duration = t.duration;
    setup.format = t.preset.format;
    setup.outputFolder = OutputFolder();
    setup.queue = this;
    setup.mailbox = &mailbox_;
    t.state = TS_CONVERTING;
    t.progress = 0;
    // The output is on disk in ConvertList.xml before the transcoder may
    // create it: if the program dies meanwhile, the next start knows which
    // file was left unfinished.
    t.targetPath = TargetPathFor(setup.outputFolder, t.name);
    // Checked before the job exists: only a target that did not exist yet is saved as an
    // unfinished output, so cleanup after a crash skips a file that was already there.
    entry.targetIsNew = !platform::PathExists(t.targetPath.toStdString());
    SaveList();
    entry.job = std::make_unique<TranscodeJob>(std::move(setup));
    if (entry.job->Start()) {
        // The job's own target path replaces the planned one in memory; the file keeps the planned
        // path until the next save.
        t.targetPath = entry.job->targetPath();
    } else {
        // A task that cannot run must not hold the queue: it fails like a
        // job whose transcoder rejected it.
        const QString key = t.key;
        // Queued, so OnFailed does not reorder entries_ while the caller is still using the entry
        // it just started.
        QMetaObject::invokeMethod(
            this, [this, key] { OnFailed(key); }, Qt::QueuedConnection);
    }
}

// Only done and converting tasks are written; waiting, interrupted, failed and stopped tasks are
// not kept in the file. The unfinished-output field is filled only for a converting task whose
// target was new.
std::string ConversionQueue::ListXml() const {
    std::vector<ConvertListItem> items;
    for (const EntryPtr& e : entries_) {
        const ConvertTask& t = e->task;
        // The converting task comes back interrupted after a crash, and its
        // output names the file to clean up.
        if (t.state != TS_DONE && t.state != TS_CONVERTING) continue;
        items.push_back({t.name, t.path, t.size, t.thumbnailPath, t.duration, t.width, t.height,
                         QString::number(t.state),
                         t.state == TS_CONVERTING && e->targetIsNew ? t.targetPath : QString()});
    }
    return ConvertListXml(items);
}

void ConversionQueue::ScheduleSave() {
    // While a damaged list file is kept as it is, nothing overwrites it.
    if (!keepStoredList_) listWriter_->Write(ListXml());
}

// Unlike ScheduleSave, this writes at once. It returns false when the damaged file is being kept
// or the flush fails.
bool ConversionQueue::SaveList(std::string* error) {
    if (keepStoredList_) {
        if (error) *error = "the unreadable " + ListFile() + " is kept as it is";
        return false;
    }
    listWriter_->Write(ListXml());
    // The writer has logged a failure already.
    return listWriter_->Flush(error);
}

// A damaged file is set aside and its problem returned; SetAsideUnreadable may set
// keepStoredList_, which then blocks every later save. Unfinished outputs named in the list are
// removed before the entries are rebuilt.
std::string ConversionQueue::LoadList() {
    const ConvertListRead read = ReadConvertList(ListFile());
    if (read.status == ConvertListRead::Status::kDamaged) {
        const std::string problem = platform::SetAsideUnreadable(ListFile(), "the conversion list",
                                                                 read.why, &keepStoredList_);
        support::LogPost(problem, kLogTag);
        return problem;
    }
    RemoveUnfinishedOutputs(read.items);
    for (const ConvertListItem& item : read.items) {
        EntryPtr entry =
            CreateEntry(item.videoName, item.videoPath, item.videoSize, item.videoScreenPath,
                        item.videoTime, item.videoWidth, item.videoHeight);
        ConvertTask& t = entry->task;
        t.state = static_cast<int>(ParseLeadingInt64(item.videoConvertType));
        // Tasks saved as waiting or converting come back interrupted, since no job runs for them
        // now.
        if (t.state == TS_WAITING || t.state == TS_CONVERTING || t.state == TS_INTERRUPTED) {
            t.state = TS_INTERRUPTED;
            Notify(TaskEvent::Kind::Interrupted, t);
        }
        // A done task's path already names its output, so it becomes the target again with full
        // progress.
        if (t.state == TS_DONE) {
            t.targetPath = t.path;
            t.progress = 100;
        }
        entries_.push_back(std::move(entry));
    }
    emit listChanged();
    return {};
}

std::vector<ConvertTask> ConversionQueue::Tasks() const {
    std::vector<ConvertTask> tasks;
    tasks.reserve(entries_.size());
    for (const EntryPtr& e : entries_) tasks.push_back(e->task);
    return tasks;
}

std::optional<ConvertTask> ConversionQueue::Task(const QString& key) const {
    const int i = IndexOf(key);
    if (i < 0) return std::nullopt;
    return entries_[i]->task;
}

// Job reports and row commands arrive as custom events; anything else goes to QObject.
bool ConversionQueue::event(QEvent* event) {
    if (auto* job = dynamic_cast<JobReportEvent*>(event)) {
        OnJobReport(job->report);
        return true;
    }
    if (auto* row = dynamic_cast<RowCommandEvent*>(event)) {
        RunRowCommand(row->key, row->command);
        return true;
    }
    return QObject::event(event);
}

int ConversionQueue::IndexOf(const QString& key) const {
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
        if (entries_[i]->task.key == key) return i;
    return -1;
}

int ConversionQueue::IndexOfState(int state) const {
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
        if (entries_[i]->task.state == state) return i;
    return -1;
}

// Indices after `index` shift down by one.
ConversionQueue::EntryPtr ConversionQueue::TakeAt(int index) {
    EntryPtr entry = std::move(entries_[index]);
    entries_.erase(entries_.begin() + index);
    return entry;
}

// With no entry in any of the given states, the entry goes at the end.
void ConversionQueue::InsertBeforeFirst(EntryPtr entry, std::initializer_list<int> states) {
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const EntryPtr& e) {
        return std::find(states.begin(), states.end(), e->task.state) != states.end();
    });
    entries_.insert(at, std::move(entry));
}

// The held flag is kept even when no hook is set, so ReleaseKeepAwakeIfIdle still follows it.
void ConversionQueue::SetKeepAwake(bool keepAwake) {
    keepAwakeHeld_ = keepAwake;
    if (keepAwakeHook_) keepAwakeHook_(keepAwake);
}

void ConversionQueue::ReleaseKeepAwakeIfIdle() {
    if (keepAwakeHeld_ && !IsConverting()) SetKeepAwake(false);
}

// The event copies the task's fields now, so changes made to the task before the queued call runs
// do not reach listeners.
void ConversionQueue::Notify(TaskEvent::Kind kind, const ConvertTask& task) {
    TaskEvent event{kind, task.key, task.name, task.path, task.sourcePath, task.targetPath};
    // Listeners hear of it from the event loop, after the operation that
    // caused it has finished with the list.
    QMetaObject::invokeMethod(
        this, [this, event] { emit taskEvent(event); }, Qt::QueuedConnection);
}

}  // namespace transcode
