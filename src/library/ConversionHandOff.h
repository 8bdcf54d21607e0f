#pragma once

#include <QString>
#include <cstdint>

#include "transcode/ConvertEvents.h"

namespace library {

class ConversionPort;
class EntryList;
class NameClashQuestion;
class RelationStore;
struct VideoEntry;

// The library's side of conversions: handing the selected entries to the
// conversion list, and following what the list reports about its tasks.
class ConversionHandOff {
public:
    // What the hand-off needs of the library around it.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void EntryChanged(const VideoEntry& entry) = 0;
        virtual void StartLoad(VideoEntry& entry) = 0;
        virtual void ConversionFinished(const QString& name) = 0;
        virtual void ListChanged() = 0;
    };

    ConversionHandOff(EntryList& entries, RelationStore& relations, Host& host)
        : entries_(entries), relations_(relations), host_(host) {}

    void SetPort(ConversionPort* port) { port_ = port; }
    void SetClashQuestion(NameClashQuestion* question) { question_ = question; }
    ConversionPort* port() const { return port_; }

    // The Convert command: 1 when at least one entry was handed over.
    int ConvertSelected();
    // A free output name "name(n).ext" for n = 1 ... 999; empty when all are taken.
    QString MakeUniqueName(const QString& name) const;
    // True when the entry's output name already exists in the output folder.
    bool OutputExists(const VideoEntry& entry) const;
    // A task event of the conversion list.
    void OnTaskEvent(const transcode::TaskEvent& event);

private:
    void OnFinished(const QString& sourcePath, const QString& outputPath);
    void Deselect(std::uint64_t id);

    EntryList& entries_;
    RelationStore& relations_;
    Host& host_;
    ConversionPort* port_ = nullptr;
    NameClashQuestion* question_ = nullptr;
};

}  // namespace library
