#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "library/ConversionPort.h"
#include "library/VideoLibrary.h"
#include "transcode/ConversionQueue.h"

namespace conservice {
class Service;
}

namespace app {

// What the main panel does apart from drawing: it owns the video library and
// the conversion list and joins them. It is the library's conversion port (a
// video handed over becomes a task) and passes the list's task events to the
// library. Windows and the headless program connect to the signals of
// library() and queue().
class MainPanelModel : public QObject, private library::ConversionPort {
public:
    // `listFile` and `relationFile` empty: ConvertList.xml and
    // VideoRelation.xml in the data home.
    explicit MainPanelModel(conservice::Service& service, const std::string& listFile = {},
                            const std::string& relationFile = {});
    // Stops the conversions as at program exit, writes the conversion list and
    // ends the library's workers.
    ~MainPanelModel() override;

    // The pages' start-up: the conversion list from its file, the library
    // from the published catalogue. Returns what the user must be told about
    // files that could not be read.
    std::vector<std::string> Start();

    // The Add command: the files go through the library's add rules.
    bool Add(const QStringList& paths);
    // The Convert command for the library entries of these paths; their other
    // selection is left alone. Returns ConvertSelected's answer.
    int Convert(const QStringList& paths);

    library::VideoLibrary& library() { return *library_; }
    transcode::ConversionQueue& queue() { return *queue_; }

private:
    // library::ConversionPort
    void Enqueue(const library::ConversionRequest& request) override;
    bool RemoveTask(const QString& name, const QString& path) override;
    bool HasActiveTask(const QString& name, const QString& path) override;

    std::unique_ptr<transcode::ConversionQueue> queue_;
    std::unique_ptr<library::VideoLibrary> library_;
};

}  // namespace app
