#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library/EntryLoader.h"
#include "library/LibraryInterfaces.h"
#include "library/ThumbnailMaker.h"
#include "library/VideoEntry.h"
#include "library/VideoRelations.h"
#include "library/WorkerPool.h"

class QSocketNotifier;

namespace conservice {
class Service;
}

namespace library {

// The video library: the ordered entries the grid shows, the relations
// between sources and their converted files, and the work that loads an
// entry (publish into the catalogue, media probe, thumbnail).
//
// Everything here runs on the thread that owns the object (the user-interface
// thread). Loading and thumbnails run on worker threads of a bounded pool;
// they work on copies and report back by entry id, so a worker never touches
// an entry, and a report for an entry that was removed meanwhile is dropped
// (a catalogue record it made is taken back).
//
// Messages go to the panel (the main panel, or whatever stands in for it):
// posted WM_SHOW_TOAST (wParam code, wText why, lText the file),
// WM_VIDEO_TILE_NOTICE (wText name, lText path: the panel answers with
// RemoveUnreadable) and WM_VIDEO_REMOVED (lText path); sent WM_SELECTION_STATE,
// WM_VIDEO_INFO (payload ConversionRequest) and WM_DELETE_TASK (wText name,
// lText path; the result 1 means removed). Without a panel nothing is sent
// and an unreadable file is removed at once.
class VideoLibrary : public QObject {
public:
    static constexpr int kMaxEntries = 70;     // tested when an add starts
    static constexpr int kMaxNameLength = 60;  // UTF-16 code units, with the extension

    struct Options {
        conservice::Service* service = nullptr;  // required; outlives the library
        QObject* panel = nullptr;
        // ffmpeg children at once; 0 takes the number of cores.
        int thumbnailSlots = 0;
        // Entries loading at once; 0 takes the number of cores.
        int loadThreads = 0;
        // VideoRelation.xml; empty takes the one in the program's folder.
        std::string relationFile;
    };

    // Loads the relations from VideoRelation.xml.
    explicit VideoLibrary(const Options& options);
    // Shutdown(), then everything goes.
    ~VideoLibrary() override;
    VideoLibrary(const VideoLibrary&) = delete;
    VideoLibrary& operator=(const VideoLibrary&) = delete;

    void SetPanel(QObject* panel) { panel_ = panel; }
    void SetView(LibraryView* view) { view_ = view; }
    void SetClashQuestion(NameClashQuestion* question) { clashQuestion_ = question; }
    void SetTaskLookup(ConversionTaskLookup* lookup) { taskLookup_ = lookup; }

    // Adding. The dialog's paths are added in order and loaded; with 70 or
    // more entries toast 6 is shown and false returned (the window calls it
    // with no paths before opening its dialog to learn that). A drop onto
    // more than 69 entries is ignored without a message; otherwise each path
    // needs an accepted extension (toast 4) and is loaded at once.
    bool AddFromDialog(const QStringList& paths);
    void OnDropFiles(const QStringList& paths);
    static bool HasVideoExtension(const QString& path);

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
    // 1 when any entry is selected; tells the panel whether Convert applies.
    int UpdateSelectionState();

    // Conversion hand-off.
    int ConvertSelected();
    QString MakeUniqueName(const QString& name) const;
    bool IsConverted(const QString& path) const;
    bool OutputExists(const VideoEntry& entry) const;
    // A WM_CONVERT_EVENT of the conversion list: the code and the source path;
    // for code 3 also the output path.
    void OnQueueStatus(int code, const QString& sourcePath, const QString& outputPath = {});
    // The file name the transcoder writes for a task name: ".mp4" in place of
    // any other extension.
    static QString OutputFileName(const QString& taskName);
    // The folder conversions are written to (ConvertPath, else ConvertedDir).
    static QString OutputFolder();

    // Tile input: toggles the tick; false (nothing changes) while loading.
    bool ToggleSelected(std::uint64_t id);
    void SetSelected(std::uint64_t id, bool selected);

    int count() const { return static_cast<int>(entries_.size()); }
    const VideoEntry& at(int index) const { return *entries_[static_cast<std::size_t>(index)]; }
    const VideoEntry* Find(std::uint64_t id) const;
    const std::vector<VideoRelation>& relations() const { return relations_; }
    bool SaveRelations();

    // True while entries load or thumbnails are being made.
    bool Busy() const;
    const ThumbnailMaker& thumbnails() const { return *thumbnails_; }

    // Refuses further work, kills the thumbnail children and waits for the
    // workers. The entries stay as they are.
    void Shutdown();

private:
    VideoEntry* FindMutable(std::uint64_t id);
    int IndexOf(std::uint64_t id) const;
    std::vector<std::uint64_t> SelectedIds() const;
    // Checks one added path (name length, duplicate) and appends its entry.
    VideoEntry* AddEntry(const QString& path);
    VideoEntry& NewEntry(int state);
    void StartLoad(VideoEntry& entry);
    void OnLoaded(const LoadResult& result);
    void StartThumbnail(VideoEntry& entry);
    void OnThumbnail(const ThumbnailMaker::Outcome& outcome);
    // Workers hand their reports over here (any thread); the library's
    // thread takes them when the wake-up descriptor fires.
    void Report(LoadResult result);
    void Report(ThumbnailMaker::Outcome outcome);
    void Wake();
    void TakeReports();
    void Unpublish(const VideoEntry& entry, int list);
    void RemoveFirstRelationTo(const QString& targetPath);
    void RemoveAt(int index);
    bool IsPublishedElsewhere(const QString& path, int list) const;
    QString ThumbnailPathFor(const QString& digest) const;

    void PostToast(int code, const QString& path, const QString& why = {});
    qint64 SendToPanel(int message, qint64 wParam, qint64 lParam, const QString& wText = {},
                       const QString& lText = {});
    void Changed(const VideoEntry& entry);
    void ListChanged();

    conservice::Service* service_;
    QObject* panel_;
    LibraryView* view_ = nullptr;
    NameClashQuestion* clashQuestion_ = nullptr;
    ConversionTaskLookup* taskLookup_ = nullptr;
    std::string relationFile_;

    std::vector<std::unique_ptr<VideoEntry>> entries_;
    std::vector<VideoRelation> relations_;
    std::uint64_t nextId_ = 1;
    int loadsInFlight_ = 0;       // loads whose report has not been handled
    int thumbnailsInFlight_ = 0;  // thumbnail requests likewise
    bool shutdown_ = false;

    std::mutex reportsMutex_;
    std::vector<LoadResult> loadReports_;                    // guarded by reportsMutex_
    std::vector<ThumbnailMaker::Outcome> thumbnailReports_;  // guarded by reportsMutex_
    int wakeFd_ = -1;                                        // eventfd
    QSocketNotifier* wakeNotifier_ = nullptr;

    std::unique_ptr<WorkerPool> loadPool_;
    std::unique_ptr<ThumbnailMaker> thumbnails_;
};

}  // namespace library
