#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/StopSignals.h"

namespace app {

// The program without windows: the same composition as the window front end,
// reporting on standard output, until SIGINT or SIGTERM.
class HeadlessApp : public QObject {
public:
    explicit HeadlessApp(const CommandLine& options);
    ~HeadlessApp() override;

    // Start-up; returns false when the program cannot run at all.
    bool Start();

    // Files a later copy of the program was started with: added as --add
    // files are.
    void AddHandedOver(const QStringList& paths);

protected:
    bool event(QEvent* event) override;

private:
    void Connect(library::VideoLibrary& library, transcode::ConversionQueue& queue);
    void OnToast(int code, const QString& file, const QString& why);
    void OnEntryChanged(quint64 id);
    void OnUnreadable(const QString& path);
    void OnTaskEvent(const transcode::TaskEvent& event);
    void ConvertWhenReady();

    CommandLine options_;
    std::unique_ptr<Program> program_;
    QStringList pendingConversions_;  // --convert files waiting for their entry to load
    QSet<quint64> reported_;          // entries whose loading was printed
    QString playPageShown_;           // the address whose play page was printed
    StopSignals stopSignals_;
};

}  // namespace app
