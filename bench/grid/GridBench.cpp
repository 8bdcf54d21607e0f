// The video grid with a full library: 35 sources and their 35 converted
// files, thumbnails made by ffmpeg, some converting and waiting. Times the
// painting of a whole page and of every step of scrolling through the 70
// tiles line by line, and measures the memory the grid and its tiles take.
//   grid_bench [--frames N] [--shots DIR]
// --shots writes what the grid shows (top, scrolled, empty library) as PNG.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConService/Service.h"
#include "library/VideoLibrary.h"
#include "platform/AppFolders.h"
#include "platform/CodePage.h"
#include "support/AppSettings.h"
#include "ui/grid/CVideoWndList.h"
#include "ui/skin/SkinFont.h"

namespace {

// Reads the "VmRSS:" line of /proc/self/status. atol skips the spaces after the 6-character prefix
// and stops at " kB". Returns 0 when no such line is found.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Keeps delivering queued events while the library reports work in progress, so finished work
// reaches it, then runs one more pass for anything the last completion posted.
void WaitIdle(library::VideoLibrary& library) {
    while (library.Busy()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
}

// Sends one synthetic wheel event at (100, 100) with a vertical angle delta. sendEvent delivers it
// synchronously, so the scroll position can be compared right after. Here -120 is used to go
// toward the end and +120 to come back.
void Wheel(QWidget& grid, int delta) {
    QWheelEvent event(QPointF(100, 100), grid.mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&grid, &event);
}

struct Figures {
    double mean = 0, p95 = 0, max = 0;
    int frames = 0;
};

// Sorts its own copy. The p95 index is floor(0.95 × (frames − 1)); with 300 frames that is 0.95 ×
// 299 = 284.05, so index 284. Empty input returns all zeros.
Figures Summarise(std::vector<double> ms) {
    Figures f;
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    for (double m : ms) f.mean += m;
    f.frames = int(ms.size());
    f.mean /= f.frames;
    f.p95 = ms[std::size_t(0.95 * (f.frames - 1))];
    f.max = ms.back();
    return f;
}

// The names a library of this program tends to hold: Chinese titles, long
// English ones, short ones.
QString NameFor(int i) {
    // Cycles through four name forms. Case 0 pads the number to two digits, so i = 4 gives 第04集.
    // Every name carries i, so the 35 copies never collide.
    switch (i % 4) {
        case 0:
            return QStringLiteral("客厅全景漫游第%1集.mp4").arg(i, 2, 10, QLatin1Char('0'));
        case 1:
            return QStringLiteral("holiday-in-the-mountains-%1.mp4").arg(i);
        case 2:
            return QStringLiteral("演示%1.mkv").arg(i);
        default:
            return QStringLiteral("vr%1.mov").arg(i);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    QString shots;
    // Options are read in pairs. Unknown options and a trailing option without a value are
    // ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--frames") frames = std::atoi(argv[i + 1]);
        if (option == "--shots") shots = QString::fromLocal8Bit(argv[i + 1]);
    }
    QApplication app(argc, argv);
    ui::InstallFontSubstitutes();

    char pattern[] = "/tmp/zorvik-grid-bench-XXXXXX";
    const std::string home = ::mkdtemp(pattern);
    platform::SetDataHome(home);
    platform::SetNarrowCodePage("GBK");
    support::SetConvertPath(home + "/out");
    std::filesystem::create_directories(home + "/videos");
    std::filesystem::create_directories(home + "/out");
    const std::string source = home + "/source.mp4";
    // One 4-second clip is made and then copied 35 times as sources and 35 times as converted
    // files.
    const std::string make =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=4:size=640x360:rate=25 "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" +
        source + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "cannot make the clip\n");
        return 1;
    }

    // Stays 0 unless the library does not end with 70 entries, in which case it becomes 2.
    int status = 0;
    {
        // The scope destroys the grid, library and service before the empty-library shot and
        // before the folder is removed.
        conservice::Service service;
        library::VideoLibrary::Options options;
        options.service = &service;
        library::VideoLibrary library(options);
        QObject::connect(&library, &library::VideoLibrary::toast,
                         [](int code, const QString& file, const QString& why) {
                             std::printf("toast %d: %s %s\n", code, qPrintable(file),
                                         qPrintable(why));
                         });
        QObject::connect(&library, &library::VideoLibrary::unreadableRemoved,
                         [](const QString&, const QString& path) {
                             std::printf("removed as unreadable: %s\n", qPrintable(path));
                         });

        QStringList dropped;
        std::vector<std::pair<QString, QString>> finished;
        // Each source in videos gets a same-named copy in out; the pair feeds the Finished events
        // below.
        for (int i = 0; i < 35; ++i) {
            const QString name = NameFor(i);
            const QString src = QString::fromStdString(home + "/videos/") + name;
            const QString out = QString::fromStdString(home + "/out/") + name;
            std::filesystem::copy_file(source, src.toStdString());
            std::filesystem::copy_file(source, out.toStdString());
            dropped << src;
            finished.emplace_back(src, out);
        }
        // Sources are dropped and processed before the finished conversions are reported; the 35
        // sources plus 35 outputs give the 70 tiles checked at the end.
        library.OnDropFiles(dropped);
        WaitIdle(library);
        for (const auto& [src, out] : finished) {
            transcode::TaskEvent event;
            event.kind = transcode::TaskEvent::Kind::Finished;
            event.path = event.sourcePath = src;
            event.outputPath = out;
            library.OnTaskEvent(event);
        }
        WaitIdle(library);
        // A few sources in the conversion list again.
        const auto notice = [&](transcode::TaskEvent::Kind kind, const QString& path) {
            transcode::TaskEvent event;
            event.kind = kind;
            event.path = event.sourcePath = path;
            library.OnTaskEvent(event);
        };
        // Only paths are given here, with no output path: the first source is marked as
        // converting, the next two as waiting.
        notice(transcode::TaskEvent::Kind::Started, dropped[0]);
        notice(transcode::TaskEvent::Kind::Waiting, dropped[1]);
        notice(transcode::TaskEvent::Kind::Waiting, dropped[2]);
        // Entries 0 and 3 are selected, so selected tiles are part of what is painted.
        library.SetSelected(library.at(0).id, true);
        library.SetSelected(library.at(3).id, true);
        int thumbnails = 0;
        // hasThumbnail adds as 0 or 1.
        for (int i = 0; i < library.count(); ++i) thumbnails += library.at(i).hasThumbnail;

        QCoreApplication::processEvents();
        // The baseline is taken after the library loaded and before anything was drawn.
        const long bareKiB = ResidentKiB();
        // The rest of the window has drawn text in the skin's font before the
        // grid shows: the font database and the CJK font are not the grid's.
        {
            QImage scratch(200, 40, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&scratch);
            painter.setFont(ui::SkinFont(12));
            painter.drawText(QPoint(0, 20), QStringLiteral("添加 转码 删除 全选 abc.mp4"));
        }
        const long beforeKiB = ResidentKiB();
        CVideoWndList grid(nullptr, library);
        grid.resize(808, 526);
        grid.show();
        // About 100 ms of event processing lets the show and layout settle. repaint then paints
        // synchronously before the shown memory is read.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        grid.repaint();
        // The grid's own memory is shownKiB − beforeKiB, which leaves out the font work done just
        // above.
        const long shownKiB = ResidentKiB();

        // A whole page, repainted from scratch.
        std::vector<double> page;
        QElapsedTimer timer;
        // repaint paints synchronously, so each timing covers one whole page paint.
        for (int i = 0; i < frames; ++i) {
            timer.start();
            grid.repaint();
            page.push_back(timer.nsecsElapsed() / 1e6);
        }
        if (!shots.isEmpty()) grid.grab().save(shots + "/grid-top.png");

        // Line by line to the bottom and back: a wheel notch, then the paint.
        std::vector<double> scroll;
        const int end = grid.scroll().End();
        for (int pass = 0; pass < 2; ++pass) {
            const int delta = pass == 0 ? -120 : 120;
            // The guard caps each pass at 1000 steps. A step that leaves the position unchanged
            // means the end was reached; it ends the pass and is not recorded.
            for (int guard = 0; guard < 1000; ++guard) {
                const int before = grid.ScrollPosition();
                timer.start();
                Wheel(grid, delta);
                grid.repaint();
                const double ms = timer.nsecsElapsed() / 1e6;
                if (grid.ScrollPosition() == before) break;
                scroll.push_back(ms);
                // The scrolled shot is saved only when a step lands exactly on 501. If no step
                // does, no file is written.
                if (pass == 0 && shots.size() && grid.ScrollPosition() == 25 * 20 + 1)
                    grid.grab().save(shots + "/grid-scrolled.png");
            }
        }
        if (!shots.isEmpty()) {
            // The top-left 330 × 270 region is saved at twice its size.
            grid.grab(QRect(0, 0, 330, 270)).scaled(660, 540).save(shots + "/tiles-zoomed.png");
            // After the second pass has returned to the top, 200 notches toward the end are sent
            // before the bottom shot.
            for (int i = 0; i < 200; ++i) Wheel(grid, -120);
            grid.grab().save(shots + "/grid-bottom.png");
        }

        const Figures p = Summarise(page);
        const Figures s = Summarise(scroll);
        std::printf(
            "platform %s, %d tiles (%d with a thumbnail), client 808 x 526, scroll end %d\n",
            qPrintable(QGuiApplication::platformName()), library.count(), thumbnails, end);
        std::printf("page paint:   %d frames, mean %.3f ms, p95 %.3f ms, max %.3f ms\n", p.frames,
                    p.mean, p.p95, p.max);
        std::printf("scroll steps: %d frames, mean %.3f ms, p95 %.3f ms, max %.3f ms\n", s.frames,
                    s.mean, s.p95, s.max);
        std::printf(
            "memory: %ld KiB resident with the library loaded, %ld KiB once text was drawn in "
            "the skin's font, %ld KiB with the 70 tiles shown: the grid takes %ld KiB\n",
            bareKiB, beforeKiB, shownKiB, shownKiB - beforeKiB);
        // The result counts as met only when both means are under 4 ms; p95 and max are not
        // considered.
        std::printf("aim of under 4 ms a frame: %s\n",
                    p.mean < 4.0 && s.mean < 4.0 ? "met" : "missed");
        if (library.count() != 70) status = 2;
    }
    // Only with --shots: a fresh service and an empty library, drawn once for the empty-grid shot.
    if (!shots.isEmpty()) {
        conservice::Service service;
        library::VideoLibrary::Options options;
        options.service = &service;
        library::VideoLibrary empty(options);
        CVideoWndList grid(nullptr, empty);
        grid.resize(808, 526);
        grid.show();
        QCoreApplication::processEvents();
        grid.grab().save(shots + "/grid-empty.png");
    }
    // The folder is removed only after both scopes have destroyed everything that uses it.
    std::filesystem::remove_all(home);
    return status;
}
