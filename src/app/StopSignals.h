#pragma once

#include <QObject>

class QSocketNotifier;

namespace app {

// SIGINT and SIGTERM as a Qt signal on the thread that made this: the
// handler only writes a byte into a socket pair, the event loop does the
// rest. One per process; the default handling comes back when it goes.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // Installs the handlers; false (with the cause on stderr) when it cannot.
    bool Watch();

signals:
    void stopRequested();

private:
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;  // child of this
};

}  // namespace app
