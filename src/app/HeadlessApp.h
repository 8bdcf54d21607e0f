#pragma once

#include <QObject>

#include <memory>

#include "app/AppCore.h"
#include "app/CommandLine.h"

class QSocketNotifier;

namespace app {

// The program without windows: the same core as the main window, reporting
// on standard output, until SIGINT or SIGTERM.
class HeadlessApp : public QObject {
public:
    explicit HeadlessApp(const CommandLine& options);
    ~HeadlessApp() override;

    // Start-up; returns false when the program cannot run at all.
    bool Start();

protected:
    bool event(QEvent* event) override;

private:
    void Publish(const std::string& file);
    void WatchSignals();

    CommandLine options_;
    std::unique_ptr<AppCore> core_;
    QSocketNotifier* signalNotifier_ = nullptr;
};

}  // namespace app
