#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "library/VideoRelations.h"

namespace platform {
class CoalescingWriter;
}

namespace library {

// The source/converted pairs of VideoRelation.xml, kept in memory and saved
// in the background after each change.
class RelationStore {
public:
    // Loads `file` (empty: VideoRelation.xml in the data home). A file that
    // cannot be read is set aside and loadProblem() tells the user.
    explicit RelationStore(const std::string& file);
    // Writes what is pending.
    ~RelationStore();
    RelationStore(const RelationStore&) = delete;
    RelationStore& operator=(const RelationStore&) = delete;

    const std::vector<VideoRelation>& all() const { return relations_; }
    // Empty when the file was read (or there was none).
    const std::string& loadProblem() const { return loadProblem_; }
    bool IsConverted(const QString& sourcePath) const;
    void Add(VideoRelation relation);
    // Drops the first pair whose converted file is `targetPath`.
    void RemoveFirstTo(const QString& targetPath);
    // Writes the file now; false (logged) when it could not be written.
    bool Save(std::string* error = nullptr);

private:
    void ScheduleSave();

    std::vector<VideoRelation> relations_;
    std::string loadProblem_;
    // The stored file could not be read nor set aside: it is not overwritten.
    bool keepStoredFile_ = false;
    std::unique_ptr<platform::CoalescingWriter> writer_;
};

}  // namespace library
