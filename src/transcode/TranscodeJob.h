#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "transcode/ConvertPreset.h"

class QObject;

namespace messages {
class Mailbox;
}

namespace transcode {

// What a job needs to know about its task. Copied in; the job never looks at
// the queue's records.
struct JobSetup {
    QString key;         // the task key named in the job's events
    QString name;        // the task name; gives the output name
    QString sourcePath;  // the video to convert
    QString duration;    // milliseconds, decimal text
    TargetFormat format;
    QString outputFolder;  // where the output goes (OutputFolder() at the task's start)
    // Receives the job's reports (JobReportEvent); must outlive the job.
    QObject* queue = nullptr;
    // Carries the reports to the queue's thread; must outlive the job.
    // Without one they are posted to the queue directly.
    messages::Mailbox* mailbox = nullptr;
};

// Runs the transcoder for one task on a thread of its own and follows it to
// its end. The thread only posts messages; everything else it shares with the
// caller is atomic.
//
// Ends and the reports they post to the queue:
// - finished: the output closed after at least one line of it carried
//   "time=" in its first 100 characters, and the transcoder exited with 0.
// - failed: the output closed without progress, the transcoder ended with
//   an error or a signal, or it could not be started. The partial output stays.
// - stopped: RequestStop. Kills its own child only, deletes the partial
//   output, and reports unless the exit flag is set.
// While it runs it reports progress each time the percentage changes.
class TranscodeJob {
public:
    enum class Outcome { Running, Finished, Failed, Stopped };

    explicit TranscodeJob(JobSetup setup);
    // Stops a job still running as at program exit (no event) and joins it.
    ~TranscodeJob();
    TranscodeJob(const TranscodeJob&) = delete;
    TranscodeJob& operator=(const TranscodeJob&) = delete;

    // Refuses (false, nothing started) when the format has a zero field.
    // Otherwise fixes the target path and starts the thread. Call once.
    bool Start();

    // The stop flag; with `exitFlag` the job sends no stopped event.
    void RequestStop(bool exitFlag = false);

    // Waits at most `timeoutMs` for the thread to end; true when it has, or
    // when Start refused the task.
    bool WaitFinished(int timeoutMs);

    const QString& targetPath() const { return targetPath_; }
    int progress() const { return progress_.load(); }
    Outcome outcome() const { return outcome_.load(); }

private:
    void Run();
    void End(Outcome outcome);

    const JobSetup setup_;
    QString targetPath_;
    bool targetExisted_ = false;  // a file already there is never deleted by a stop

    std::atomic<bool> stop_{false};
    std::atomic<bool> exit_{false};
    std::atomic<int> progress_{0};
    std::atomic<Outcome> outcome_{Outcome::Running};

    std::mutex mutex_;
    std::condition_variable ended_;
    bool threadDone_ = false;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace transcode
