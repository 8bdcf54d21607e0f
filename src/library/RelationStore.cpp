/*
 * Holds the source/converted pairs in memory, reads them once at construction, and passes each
 * change's formatted text to a CoalescingWriter that writes the file in the background. When the
 * file cannot be read, the platform helper sets it aside and reports the problem, which is logged
 * and kept for loadProblem(). If the helper sets keepStoredFile_, every later write is suppressed.
 * Save pushes the current list and flushes it at once.
 */
#include "library/RelationStore.h"

#include <chrono>

#include "library/NativeText.h"
#include "platform/CoalescingWriter.h"
#include "platform/FileSystem.h"
#include "support/LogRecorder.h"

namespace library {
namespace {

constexpr std::chrono::milliseconds kSaveDelay{250};

}  // namespace

RelationStore::RelationStore(const std::string& file) {
    // An empty argument falls back to VideoRelationFilePath().
    const std::string path = file.empty() ? VideoRelationFilePath() : file;
    std::string why;
    if (!LoadRelations(path, &relations_, &why)) {
        loadProblem_ = platform::SetAsideUnreadable(path, "the list of converted videos", why,
                                                    &keepStoredFile_);
        support::LogPost(loadProblem_, kLibraryLogTag);
    }
    // The writer is made even after a failed load; its error callback captures the path by value.
    writer_ = std::make_unique<platform::CoalescingWriter>(
        path, kSaveDelay, [path](const std::string& error) {
            support::LogPost("cannot write " + path + ": " + error, kLibraryLogTag);
        });
}

RelationStore::~RelationStore() = default;

bool RelationStore::IsConverted(const QString& sourcePath) const {
    for (const VideoRelation& relation : relations_)
        if (relation.sourcePath == sourcePath) return true;
    return false;
}

void RelationStore::Add(VideoRelation relation) {
    relations_.push_back(std::move(relation));
    ScheduleSave();
}

void RelationStore::RemoveFirstTo(const QString& targetPath) {
    for (auto it = relations_.begin(); it != relations_.end(); ++it) {
        if (it->targetPath == targetPath) {
            relations_.erase(it);
            break;
        }
    }
    // A save is scheduled even when no pair matched.
    ScheduleSave();
}

void RelationStore::ScheduleSave() {
    if (!keepStoredFile_) writer_->Write(FormatRelations(relations_));
}

bool RelationStore::Save(std::string* error) {
    if (keepStoredFile_) {
        if (error) *error = "the unreadable " + writer_->path() + " is kept as it is";
        return false;
    }
    // Write comes before Flush so that the flushed text is the current list.
    writer_->Write(FormatRelations(relations_));
    return writer_->Flush(error);
}

}  // namespace library
