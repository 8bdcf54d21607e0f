#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "transcode/ConversionQueue.h"
#include "transcode/ConvertEvents.h"

namespace transcodetest {

// Records what a job reports to it as "code:key" with the codes of the task
// states a report leads to (3 finished, 4 stopped, 9 failed) and progress as
// "100:key:percent"; and, once attached to a queue, the queue's task events
// as "code:path" ("3:source>output" for a finished task).
class Recorder : public QObject {
public:
    bool event(QEvent* e) override {
        const auto* job = dynamic_cast<const transcode::JobReportEvent*>(e);
        if (!job) return QObject::event(e);
        const transcode::JobReport& r = job->report;
        using Kind = transcode::JobReport::Kind;
        const int code = r.kind == Kind::Finished  ? 3
                         : r.kind == Kind::Stopped ? 4
                         : r.kind == Kind::Failed  ? 9
                                                   : 100;
        std::string text = std::to_string(code) + ":" + r.key.toStdString();
        if (r.kind == Kind::Progress) text += ":" + std::to_string(r.percent);
        seen.push_back(text);
        return true;
    }
    void Attach(transcode::ConversionQueue& queue) {
        QObject::connect(
            &queue, &transcode::ConversionQueue::taskEvent, this,
            [this](const transcode::TaskEvent& t) {
                QString text = t.path;
                if (t.kind == transcode::TaskEvent::Kind::Finished)
                    text = t.sourcePath + ">" + t.outputPath;
                seen.push_back(std::to_string(static_cast<int>(t.kind)) + ":" + text.toStdString());
            });
    }
    // The events without the progress reports.
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const std::string& s : seen)
            if (s.rfind("100:", 0) != 0) events.push_back(s);
        return events;
    }
    std::vector<std::string> seen;
};

// Runs the event loop until `done` holds or `timeoutMs` passed.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QCoreApplication::processEvents();
    return true;
}

// Runs the event loop for a while, for checks that something does not happen.
inline void Settle(int ms = 300) {
    WaitFor([] { return false; }, ms);
}

}  // namespace transcodetest
