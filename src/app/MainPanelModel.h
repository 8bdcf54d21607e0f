#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "library/LibraryInterfaces.h"
#include "library/VideoLibrary.h"
#include "transcode/ConversionQueue.h"

namespace conservice {
class Service;
}

namespace app {

// What the main panel does apart from drawing: it owns the video library and
// the conversion list and carries the messages between them (a video handed
// over becomes a task, a task's events move its video's state, a removed
// video takes its task along). The panel window, or the headless program,
// watches it through an Observer.
class MainPanelModel : public QObject,
                       private library::ConversionTaskLookup,
                       private library::NameClashQuestion,
                       private library::LibraryView {
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        // A toast the panel shows: its code, the file concerned and why.
        virtual void Toast(int /*code*/, const QString& /*file*/, const QString& /*why*/) {}
        // An entry finished loading (published, probed) or changed state.
        virtual void EntryChanged(const library::VideoEntry& /*entry*/) {}
        // An unreadable file was taken out of the library.
        virtual void EntryRemoved(const QString& /*path*/) {}
        // A conversion task's percentage changed.
        virtual void TaskProgress(const transcode::ConvertTask& /*task*/, int /*percent*/) {}
        // A task's event (the codes of transcode::ConvertEventCode) for a source.
        virtual void TaskEvent(int /*code*/, const QString& /*sourcePath*/,
                               const QString& /*outputPath*/) {}
        // The name-clash question: 30 continue, 31 skip, 42 cancel.
        virtual int AskNameClash(const QString& /*shownName*/) {
            return library::NameClashQuestion::kContinue;
        }
    };

    MainPanelModel(conservice::Service& service, Observer& observer);
    // Stops the conversions as at program exit, saves the conversion list and
    // ends the library's workers.
    ~MainPanelModel() override;

    // The pages' start-up: the conversion list from its file, the library
    // from the published catalogue.
    void Start();

    // The Add command: the files go through the library's add rules.
    bool Add(const QStringList& paths);
    // The Convert command for the library entries of these paths; their other
    // selection is left alone. Returns ConvertSelected's answer.
    int Convert(const QStringList& paths);

    library::VideoLibrary& library() { return *library_; }
    transcode::ConversionQueue& queue() { return *queue_; }

protected:
    bool event(QEvent* event) override;

private:
    bool HasActiveTask(const QString& name, const QString& path) override;
    int Ask(const QString& shownName) override;
    void EntryChanged(std::uint64_t id) override;

    Observer& observer_;
    std::unique_ptr<transcode::ConversionQueue> queue_;
    std::unique_ptr<library::VideoLibrary> library_;
};

}  // namespace app
