/*
 * Joins the conversion queue and the video library. The queue is made first; the library is then
 * built with the service and with this object as its conversion port. The queue's taskEvent is
 * relayed to the library, which then refreshes its selection state. Start loads the list and the
 * relations and rebuilds the library from the catalogue. The destructor shuts the library down,
 * stops and saves the queue, and destroys the library before the queue.
 */
#include "app/MainPanelModel.h"

namespace app {

MainPanelModel::MainPanelModel(conservice::Service& service, const std::string& listFile,
                               const std::string& relationFile)
    : queue_(std::make_unique<transcode::ConversionQueue>(listFile)) {
    library::VideoLibrary::Options options;
    options.service = &service;
    options.port = this;
    options.relationFile = relationFile;
    // Built after queue_ exists, because the port methods below call into queue_.
    library_ = std::make_unique<library::VideoLibrary>(options);
    // The one place the list's task events reach the library.
    connect(queue_.get(), &transcode::ConversionQueue::taskEvent, library_.get(),
            [this](const transcode::TaskEvent& event) {
                library_->OnTaskEvent(event);
                library_->UpdateSelectionState();
            });
}

MainPanelModel::~MainPanelModel() {
    library_->Shutdown();
    queue_->StopAll(true);
    queue_->SaveList();
    // The library goes first: it holds this object as its port.
    library_.reset();
    queue_.reset();
}

std::vector<std::string> MainPanelModel::Start() {
    // The vector is empty when the list and the relations both loaded cleanly.
    std::vector<std::string> problems;
    if (std::string problem = queue_->LoadList(); !problem.empty())
        problems.push_back(std::move(problem));
    if (!library_->relationsProblem().empty()) problems.push_back(library_->relationsProblem());
    library_->RebuildFromCatalogue();
    return problems;
}

bool MainPanelModel::Add(const QStringList& paths) { return library_->AddFromDialog(paths); }

int MainPanelModel::Convert(const QStringList& paths) {
    for (int i = 0; i < library_->count(); ++i) {
        const library::VideoEntry& entry = library_->at(i);
        // Paths with no entry are ignored; entries that were already selected stay selected, so
        // ConvertSelected acts on them too.
        if (paths.contains(entry.path)) library_->SetSelected(entry.id, true);
    }
    const int handed = library_->ConvertSelected();
    library_->UpdateSelectionState();
    return handed;
}

void MainPanelModel::Enqueue(const library::ConversionRequest& r) {
    queue_->AddTask(r.name, r.path, r.fileSize, r.thumbnailPath, r.duration, r.width, r.height);
}

bool MainPanelModel::RemoveTask(const QString& name, const QString& path) {
    return queue_->RemoveTask(name, path);
}

bool MainPanelModel::HasActiveTask(const QString& name, const QString& path) {
    // FindTask passes over stopped tasks already.
    return queue_->FindTask(name, path).found;
}

}  // namespace app
