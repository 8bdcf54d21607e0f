#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/AddRules.h"
#include "library/CatalogueSync.h"
#include "library/ConversionHandOff.h"
#include "library/ConversionPort.h"
#include "library/EntryList.h"
#include "library/LoadWorkers.h"
#include "library/RelationStore.h"
#include "library/VideoEntry.h"
#include "transcode/ConvertEvents.h"

namespace conservice {
class Service;
}

namespace library {

// The video library: the ordered entries the grid shows, the relations
// between sources and their converted files, and the work that loads an
// entry (publish into the catalogue, media probe, thumbnail). It joins the
// pieces that do each part (EntryList, AddRules, LoadWorkers, CatalogueSync,
// RelationStore, ConversionHandOff) and keeps the operations the windows call.
//
// Everything here runs on the thread that owns the object (the user-interface
// thread); loading and thumbnails run on workers that report back by entry id,
// so a report for an entry removed meanwhile is dropped (and a catalogue
// record it made is taken back).
//
// The queue is reached only through the ConversionPort; listeners (the grid,
// the panel, the tray, the headless program) connect to the signals.
class VideoLibrary : public QObject, private ConversionHandOff::Host {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = library::kMaxEntries;
    static constexpr int kMaxNameLength = library::kMaxNameLength;

    struct Options {
        conservice::Service* service = nullptr;  // required; outlives the library
        ConversionPort* port = nullptr;          // the conversion list; may be set later
        // ffmpeg children at once; 0 takes the number of cores.
        int thumbnailSlots = 0;
        // Entries loading at once; 0 takes the number of cores.
        int loadThreads = 0;
        // VideoRelation.xml; empty takes the one in the data home.
        std::string relationFile;
    };

    // Loads the relations from VideoRelation.xml.
    explicit VideoLibrary(const Options& options);
    // Shutdown(), then everything goes; pending relation changes are written.
    ~VideoLibrary() override;
    VideoLibrary(const VideoLibrary&) = delete;
    VideoLibrary& operator=(const VideoLibrary&) = delete;

    void SetPort(ConversionPort* port) { handOff_.SetPort(port); }
    void SetClashQuestion(NameClashQuestion* question) { handOff_.SetClashQuestion(question); }

    // Adding. The dialog's paths are added in order and loaded; with 70 or
    // more entries toast 6 is shown and false returned (the window calls it
    // with no paths before opening its dialog to learn that). A drop onto
    // more than 69 entries is ignored without a message; otherwise each path
    // needs an accepted extension (toast 4) and is loaded at once.
    bool AddFromDialog(const QStringList& paths);
    void OnDropFiles(const QStringList& paths);
    static bool HasVideoExtension(const QString& path) { return library::HasVideoExtension(path); }

    // Start-up: one entry per catalogue record, sources with the converted
    // files of the same name behind them, then the remaining converted files;
    // all of them are loaded without being published again.
    void RebuildFromCatalogue();

    // Removes the entries of this name and path if they are plain or
    // converted entries, with their catalogue records (and relation).
    void RemoveUnreadable(const QString& name, const QString& path);
    // Removes the selected entries and their catalogue records; converting
    // ones only when the conversion list lets their task go.
    void DeleteSelected();
    // 1 when any entry is selected; tells the listeners whether Convert applies.
    int UpdateSelectionState();

    // Conversion hand-off.
    int ConvertSelected() { return handOff_.ConvertSelected(); }
    QString MakeUniqueName(const QString& name) const { return handOff_.MakeUniqueName(name); }
    bool IsConverted(const QString& path) const { return relations_.IsConverted(path); }
    bool OutputExists(const VideoEntry& entry) const { return handOff_.OutputExists(entry); }
    // What the conversion list reports about a task.
    void OnTaskEvent(const transcode::TaskEvent& event) { handOff_.OnTaskEvent(event); }

    // Tile input: toggles the tick; false (nothing changes) while loading.
    bool ToggleSelected(std::uint64_t id);
    void SetSelected(std::uint64_t id, bool selected);

    int count() const { return entries_.count(); }
    const VideoEntry& at(int index) const { return entries_.at(index); }
    const VideoEntry* Find(std::uint64_t id) const { return entries_.Find(id); }
    // The published entry of this digest (its VR layout, size, ...), or null.
    const VideoEntry* FindByDigest(const QString& digest) const {
        return entries_.FindByDigest(digest);
    }
    const std::vector<VideoRelation>& relations() const { return relations_.all(); }
    // Why VideoRelation.xml could not be read at start (empty when it was).
    const std::string& relationsProblem() const { return relations_.loadProblem(); }
    // Writes VideoRelation.xml now (changes are otherwise saved in the
    // background); false when it could not be written.
    bool SaveRelations() { return relations_.Save(); }

    // True while entries load or thumbnails are being made.
    bool Busy() const { return workers_.Busy(); }
    const ThumbnailMaker& thumbnails() const { return workers_.thumbnails(); }

    // Refuses further work, kills the thumbnail children and waits for the
    // workers. The entries stay as they are.
    void Shutdown() { workers_.Shutdown(); }

signals:
    // Entries were added, removed or reordered: relayout.
    void listChanged();
    // One entry's fields changed: redraw its tile.
    void entryChanged(quint64 id);
    // An entry was taken out of the library (any reason).
    void entryRemoved(const QString& path);
    // A file that held no readable video was taken out.
    void unreadableRemoved(const QString& name, const QString& path);
    // A toast: its code (LibraryToasts.h), the file concerned and why.
    void toast(int code, const QString& file, const QString& why);
    // A conversion finished: the notification-area balloon ("转码已完成").
    void conversionFinished(const QString& name);
    // Whether Convert applies: (2, 0) nothing selected, (1, 1) something to
    // convert, (1, 0) a selected entry that cannot be converted.
    void selectionState(int selection, int convertible);

private:
    // ConversionHandOff::Host
    void EntryChanged(const VideoEntry& entry) override;
    void StartLoad(VideoEntry& entry) override;
    void ConversionFinished(const QString& name) override;
    void ListChanged() override;

    VideoEntry* AddEntry(const QString& path);
    void OnLoaded(const LoadResult& result);
    void StartThumbnail(VideoEntry& entry);
    void OnThumbnail(const ThumbnailMaker::Outcome& outcome);
    void RemoveAt(int index);
    void Toast(int code, const QString& path, const QString& why = {});

    EntryList entries_;
    CatalogueSync catalogue_;
    RelationStore relations_;
    ConversionHandOff handOff_;
    LoadWorkers workers_;  // last: its threads end before the rest goes
};

}  // namespace library
