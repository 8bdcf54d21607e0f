#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "messages/AppMessage.h"
#include "messages/Messages.h"
#include "transcode/ConvertEvents.h"

namespace transcodetest {

// Records the WM_CONVERT_EVENT messages it receives as "code:text"; the
// finished payload as "3:source>output", a progress report as "100:key:percent".
class Recorder : public QObject {
public:
    bool event(QEvent* e) override {
        if (static_cast<int>(e->type()) != messages::WM_CONVERT_EVENT) return QObject::event(e);
        const auto* m = static_cast<const messages::AppMessage*>(e);
        QString text = m->lText;
        if (const auto* p = m->payload<transcode::ConvertFinishedPayload>())
            text = p->sourcePath + ">" + p->outputPath;
        if (m->wParam() == transcode::kConvertProgress) text += ":" + QString::number(m->lParam());
        seen.push_back(std::to_string(m->wParam()) + ":" + text.toStdString());
        return true;
    }
    // The events without the progress reports.
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        const std::string progress = std::to_string(transcode::kConvertProgress) + ":";
        for (const std::string& s : seen)
            if (s.rfind(progress, 0) != 0) events.push_back(s);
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
