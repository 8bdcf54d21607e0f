// 70 clips reach the library at once (35 dropped sources, 35 finished
// conversions: a catalogue list holds 35 records) and are timed until every
// one is probed, published and has its thumbnail.
//   library_bench [--clips N] [--slotCount S] [--size WxH] [--seconds T]
// --slotCount 0 bounds the ffmpeg children by the cores; --slotCount N with N equal
// to the number of clips runs one ffmpeg per file at once.
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ConService/Service.h"
#include "library/VideoLibrary.h"
#include "platform/AppFolders.h"
#include "platform/CodePage.h"
#include "support/AppSettings.h"

namespace {

// ru_maxrss is in KiB on Linux. With RUSAGE_CHILDREN it is the largest peak among waited-for
// children, which is why it prints as the largest child.
long PeakKiB(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return usage.ru_maxrss;
}

// The resident memory of all our children together, from /proc.
long ChildrenKiB() {
    // Walks each thread's children file under /proc/self/task and adds the second field of each
    // child's statm, its resident pages, times the page size in KiB. For example, 5000 pages of
    // 4096 bytes come to 20000 KiB. A child that has exited fails the statm read and is skipped.
    // ec keeps the directory walk from throwing.
    long total = 0;
    const long pageKiB = ::sysconf(_SC_PAGESIZE) / 1024;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream children(task.path() / "children");
        long pid = 0;
        while (children >> pid) {
            std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
            long size = 0, resident = 0;
            if (statm >> size >> resident) total += resident * pageKiB;
        }
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    int clips = 70;
    // Passed to the library as thumbnailSlots. The printed count comes from thumbnails().Slots(),
    // not from this option.
    int slotCount = 0;
    int seconds = 20;
    std::string size = "1280x720";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--clips") clips = std::atoi(argv[i + 1]);
        if (option == "--slots") slotCount = std::atoi(argv[i + 1]);
        if (option == "--size") size = argv[i + 1];
        if (option == "--seconds") seconds = std::atoi(argv[i + 1]);
    }
    QCoreApplication app(argc, argv);

    char pattern[] = "/tmp/zorvik-library-bench-XXXXXX";
    const std::string home = ::mkdtemp(pattern);
    platform::SetDataHome(home);
    platform::SetNarrowCodePage("CP1252");
    support::SetConvertPath(home + "/out");
    std::filesystem::create_directories(home + "/videos");
    std::filesystem::create_directories(home + "/out");

    const std::string source = home + "/source.mp4";
    // One clip with sine audio whose length and size come from the options; -shortest ends it with
    // the shorter stream.
    const std::string make =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=" +
        std::to_string(seconds) + ":size=" + size +
        ":rate=25 -f lavfi -i sine=duration=" + std::to_string(seconds) +
        " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest '" + source + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "cannot make the clip\n");
        return 1;
    }
    QStringList dropped;
    std::vector<std::pair<QString, QString>> finished;
    // An even i makes a source in videos. An odd i makes a converted file in out, paired with
    // source i − 1; for example, i = 3 pairs out/clip-3.mp4 with videos/clip-2.mp4. With an odd
    // clip count, the last source has no pair.
    for (int i = 0; i < clips; ++i) {
        const bool converted = i % 2 == 1;
        const std::string path =
            home + (converted ? "/out/" : "/videos/") + "clip-" + std::to_string(i) + ".mp4";
        std::filesystem::copy_file(source, path);
        if (converted)
            finished.emplace_back(
                QString::fromStdString(home + "/videos/clip-" + std::to_string(i - 1) + ".mp4"),
                QString::fromStdString(path));
        else
            dropped << QString::fromStdString(path);
    }

    // Peak RSS before the library is made, printed next to the final peak.
    const long baseKiB = PeakKiB(RUSAGE_SELF);
    int ready = 0, thumbnails = 0, list1 = 0, list2 = 0, peakChildren = 0, usedSlots = 0;
    qint64 ms = 0;
    long childrenKiB = 0;
    {
        conservice::Service service;
        library::VideoLibrary::Options options;
        options.service = &service;
        options.thumbnailSlots = slotCount;
        // The library lives in this scope, so it and its service are gone before the folder is
        // removed.
        library::VideoLibrary library(options);

        QElapsedTimer timer;
        // The timing covers queuing the drop and every Finished event, until the library is no
        // longer busy.
        timer.start();
        library.OnDropFiles(dropped);
        for (const auto& [src, out] : finished) {
            transcode::TaskEvent event;
            event.kind = transcode::TaskEvent::Kind::Finished;
            event.path = event.sourcePath = src;
            event.outputPath = out;
            library.OnTaskEvent(event);
        }
        QElapsedTimer sample;
        sample.start();
        while (library.Busy()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
            // Children are sampled at most every 20 ms and the largest total is kept.
            if (sample.elapsed() >= 20) {
                childrenKiB = std::max(childrenKiB, ChildrenKiB());
                sample.restart();
            }
        }
        ms = timer.elapsed();
        // ready and hasThumbnail add as 0 or 1. Each entry without a thumbnail is printed with its
        // path and state.
        for (int i = 0; i < library.count(); ++i) {
            ready += library.at(i).ready;
            thumbnails += library.at(i).hasThumbnail;
            if (!library.at(i).hasThumbnail)
                std::printf("no thumbnail: %s state %d\n", library.at(i).path.toUtf8().constData(),
                            library.at(i).state);
        }
        // The service's counts for its lists 1 and 2, read while the service still exists.
        list1 = service.FileCount(1);
        list2 = service.FileCount(2);
        // Both figures are read before the library is destroyed at the end of the scope.
        peakChildren = library.thumbnails().PeakChildren();
        usedSlots = library.thumbnails().Slots();
    }
    std::filesystem::remove_all(home);

    std::printf(
        "clips %d (%s, %d s) slotCount %d: %lld ms, entries ready %d, thumbnails %d, list 1 %d, "
        "list 2 %d, ffmpeg children at once %d, peak RSS program %ld KiB (%ld before the "
        "library), largest child %ld KiB, children together at most %ld KiB\n",
        clips, size.c_str(), seconds, usedSlots, static_cast<long long>(ms), ready, thumbnails,
        list1, list2, peakChildren, PeakKiB(RUSAGE_SELF), baseKiB, PeakKiB(RUSAGE_CHILDREN),
        childrenKiB);
    // Exits 2 unless the ready count and the thumbnail count each equal the requested number of
    // clips.
    return ready == clips && thumbnails == clips ? 0 : 2;
}
