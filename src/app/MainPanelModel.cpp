#include "app/MainPanelModel.h"

#include "messages/AppMessage.h"
#include "messages/Messages.h"
#include "library/ConversionRequest.h"
#include "transcode/ConvertEvents.h"

namespace app {

MainPanelModel::MainPanelModel(conservice::Service& service, Observer& observer)
    : observer_(observer), queue_(std::make_unique<transcode::ConversionQueue>(this)) {
    library::VideoLibrary::Options options;
    options.service = &service;
    options.panel = this;
    library_ = std::make_unique<library::VideoLibrary>(options);
    library_->SetView(this);
    library_->SetClashQuestion(this);
    library_->SetTaskLookup(this);
    queue_->SetProgressHandler([this](const QString& key, int percent) {
        if (const auto task = queue_->Task(key)) observer_.TaskProgress(*task, percent);
    });
}

MainPanelModel::~MainPanelModel() {
    library_->Shutdown();
    queue_->StopAll(true);
    queue_->SaveList();
    // The library goes first: its last messages may still name the queue.
    library_.reset();
    queue_.reset();
}

void MainPanelModel::Start() {
    queue_->LoadList();
    library_->RebuildFromCatalogue();
}

bool MainPanelModel::Add(const QStringList& paths) { return library_->AddFromDialog(paths); }

int MainPanelModel::Convert(const QStringList& paths) {
    for (int i = 0; i < library_->count(); ++i) {
        const library::VideoEntry& entry = library_->at(i);
        if (paths.contains(entry.path)) library_->SetSelected(entry.id, true);
    }
    const int handed = library_->ConvertSelected();
    if (handed == 1) queue_->SaveList();
    library_->UpdateSelectionState();
    return handed;
}

bool MainPanelModel::HasActiveTask(const QString& name, const QString& path) {
    const auto found = queue_->FindTask(name, path);
    return found.found && found.state != transcode::TS_STOPPED;
}

int MainPanelModel::Ask(const QString& shownName) { return observer_.AskNameClash(shownName); }

void MainPanelModel::EntryChanged(std::uint64_t id) {
    if (const library::VideoEntry* entry = library_->Find(id)) observer_.EntryChanged(*entry);
}

bool MainPanelModel::event(QEvent* event) {
    auto* message = dynamic_cast<messages::AppMessage*>(event);
    if (!message) return QObject::event(event);
    switch (message->message()) {
        case messages::WM_VIDEO_INFO:
            if (const auto* request = message->payload<library::ConversionRequest>()) {
                queue_->AddTask(request->name, request->path, request->fileSize,
                                request->thumbnailPath, request->duration, request->width,
                                request->height);
            }
            message->result = 1;
            return true;
        case messages::WM_DELETE_TASK:
            message->result = queue_->RemoveTask(message->wText, message->lText) ? 1 : 0;
            return true;
        case messages::WM_SELECTION_STATE:
            message->result = 1;
            return true;
        case messages::WM_VIDEO_TILE_NOTICE:
            library_->RemoveUnreadable(message->wText, message->lText);
            observer_.EntryRemoved(message->lText);
            return true;
        case messages::WM_SHOW_TOAST:
            observer_.Toast(static_cast<int>(message->wParam()), message->lText, message->wText);
            return true;
        case messages::WM_VIDEO_REMOVED:
            return true;
        case messages::WM_CONVERT_EVENT: {
            const int code = static_cast<int>(message->wParam());
            if (const auto* done = message->payload<transcode::ConvertFinishedPayload>()) {
                library_->OnQueueStatus(code, done->sourcePath, done->outputPath);
                observer_.TaskEvent(code, done->sourcePath, done->outputPath);
            } else {
                library_->OnQueueStatus(code, message->lText);
                observer_.TaskEvent(code, message->lText, QString());
            }
            library_->UpdateSelectionState();
            return true;
        }
        default:
            return QObject::event(event);
    }
}

}  // namespace app
