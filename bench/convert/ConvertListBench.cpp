// The conversion list while a real conversion reports its progress: how much
// of the UI thread the list takes. A clip made by ffmpeg is converted twice,
// once with no list and once with the list shown (six rows: converting,
// waiting, failed); each time the UI thread's CPU time over the conversion
// (after the tasks were added and drawn) is measured, and with the list, the part spent in the list
// itself: its handlers of the queue's signals and every event its widgets receive (painting
// included).
//   convert_list_bench [--seconds N] [--shots DIR]
// --shots writes what the list shows (a converting row, the pin on a hovered
// row) as PNG.
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/AppFolders.h"
#include "support/AppSettings.h"
#include "transcode/ConversionQueue.h"
#include "ui/convert/CConvertList.h"
#include "ui/convert/CConvertListItemDlg.h"
#include "ui/skin/SkinFont.h"

namespace {

using transcode::ConversionQueue;
using transcode::TaskEvent;

qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

qint64 WallNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Counts the UI thread's CPU time in events delivered to the watched widget
// tree (and its window), outside the time already counted by a handler.
class MeteredApplication : public QApplication {
public:
    using QApplication::QApplication;

    QWidget* watched = nullptr;
    int inside = 0;  // > 0 while a measured span runs
    qint64 eventNs = 0;
    qint64 events = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        if (inside > 0 || !InTree(receiver)) return QApplication::notify(receiver, event);
        ++inside;
        const qint64 start = ThreadCpuNs();
        const bool result = QApplication::notify(receiver, event);
        eventNs += ThreadCpuNs() - start;
        ++events;
        --inside;
        return result;
    }

private:
    bool InTree(QObject* receiver) const {
        if (!watched) return false;
        if (receiver == static_cast<QObject*>(watched->windowHandle())) return true;
        if (!receiver->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(receiver);
        return widget == watched || watched->isAncestorOf(widget);
    }
};

MeteredApplication* App() { return static_cast<MeteredApplication*>(qApp); }

// The handlers the list connects to the queue, timed by a connection made
// before the list's (start) and one made after it (stop): slots run in the
// order they were connected.
struct HandlerMeter {
    qint64 ns = 0;
    qint64 calls = 0;
    qint64 start = 0;
    void Start() {
        ++App()->inside;
        start = ThreadCpuNs();
    }
    void Stop() {
        ns += ThreadCpuNs() - start;
        ++calls;
        --App()->inside;
    }
};

struct Run {
    double wallS = 0;
    double uiCpuMs = 0;
    double listMs = 0;  // handlers + events of the list
    double progressMs = 0, changesMs = 0, taskEventsMs = 0, eventsMs = 0;  // its parts
    double repaintUs = 0;  // one progress step of a row, repainted
    double setupMs = 0;    // the UI thread while the tasks were added and first drawn
    qint64 progressReports = 0;
    qint64 listEvents = 0;
};

QString NameFor(int i) {
    switch (i % 3) {
        case 0:
            return QStringLiteral("客厅全景漫游第%1集.mp4").arg(i, 2, 10, QLatin1Char('0'));
        case 1:
            return QStringLiteral("a-very-long-holiday-in-the-mountains-with-friends-%1.mp4")
                .arg(i);
        default:
            return QStringLiteral("clip%1.mkv").arg(i);
    }
}

void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void HoverRow(CConvertListItemDlg* row) {
    const QPoint at(300, 40);
    QMouseEvent move(QEvent::MouseMove, at, row->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(row, &move);
}

// The UI thread's time for one progress step of the converting row: the
// handler and the repaint of its bar and status that follows.
double ProgressRepaintUs(CConvertList& list) {
    CConvertListItemDlg* row = list.Rows().isEmpty() ? nullptr : list.Rows().front();
    if (!row || row->task().state != transcode::TS_CONVERTING) return 0;
    constexpr int kSteps = 300;
    QCoreApplication::processEvents();
    const qint64 start = ThreadCpuNs();
    for (int i = 0; i < kSteps; ++i) {
        row->SetProgress(1 + i % 99);
        QCoreApplication::processEvents();
    }
    return double(ThreadCpuNs() - start) / 1e3 / kSteps;
}

// Converts the clip once: a missing source first (it fails at once), then
// five copies of the clip, of which the first converts while the others
// wait. Ends when the first copy has converted.
Run Convert(const std::string& clip, int seconds, const std::string& thumbnail, bool withList,
            const QString& shots) {
    Run run;
    ConversionQueue queue;
    queue.SetKeepAwakeHook([](bool) {});
    HandlerMeter progress, changes, taskEvents;
    if (withList) {
        QObject::connect(&queue, &ConversionQueue::listChanged, [&] { changes.Start(); });
        QObject::connect(&queue, &ConversionQueue::taskEvent, [&] { taskEvents.Start(); });
        QObject::connect(&queue, &ConversionQueue::progressChanged, [&] { progress.Start(); });
    }
    std::unique_ptr<CConvertList> list;
    if (withList) {
        list = std::make_unique<CConvertList>(nullptr, queue);
        list->resize(808, 526);
        list->show();
        QObject::connect(&queue, &ConversionQueue::listChanged, [&] { changes.Stop(); });
        QObject::connect(&queue, &ConversionQueue::taskEvent, [&] { taskEvents.Stop(); });
        QObject::connect(&queue, &ConversionQueue::progressChanged, [&] { progress.Stop(); });
        Settle(100);
        App()->watched = list.get();
    }
    QObject::connect(&queue, &ConversionQueue::progressChanged, [&] { ++run.progressReports; });

    const QString size = QString::number(std::filesystem::file_size(clip));
    const QString missing = QString::fromStdString(clip + ".missing");
    const qint64 setupCpu = ThreadCpuNs();
    const QString duration = QString::number(seconds * 1000);
    queue.AddTask(NameFor(0), missing, size, QString(), duration, "640", "360");
    QString first;
    for (int i = 1; i <= 5; ++i) {
        const QString key =
            queue.AddTask(NameFor(i), QString::fromStdString(clip), size,
                          QString::fromStdString(thumbnail), duration, "640", "360");
        if (first.isEmpty()) first = key;
    }
    // The rows are made, the missing source has failed and the list has
    // drawn all that: from here on only progress comes.
    Settle(300);
    run.setupMs = double(ThreadCpuNs() - setupCpu) / 1e6;
    progress = changes = taskEvents = HandlerMeter();
    App()->eventNs = 0;
    App()->events = 0;
    run.progressReports = 0;
    const qint64 wall0 = WallNs();
    const qint64 cpu0 = ThreadCpuNs();
    QEventLoop loop;
    QObject::connect(&queue, &ConversionQueue::taskEvent, &loop, [&](const TaskEvent& event) {
        if (event.key == first && event.kind == TaskEvent::Kind::Finished) loop.quit();
    });
    loop.exec();
    run.wallS = double(WallNs() - wall0) / 1e9;
    run.uiCpuMs = double(ThreadCpuNs() - cpu0) / 1e6;
    if (withList) {
        App()->watched = nullptr;
        run.progressMs = double(progress.ns) / 1e6;
        run.changesMs = double(changes.ns) / 1e6;
        run.taskEventsMs = double(taskEvents.ns) / 1e6;
        run.eventsMs = double(App()->eventNs) / 1e6;
        run.listMs = run.progressMs + run.changesMs + run.taskEventsMs + run.eventsMs;
        run.listEvents = App()->events;
        run.repaintUs = ProgressRepaintUs(*list);
        if (!shots.isEmpty()) {
            Settle(1500);  // the next copy converts a little
            list->grab().save(shots + "/convert-list.png");
            HoverRow(list->Rows().at(3));
            list->grab().save(shots + "/convert-list-pin.png");
        }
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 30;
    QString shots;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds") seconds = std::atoi(argv[i + 1]);
        if (option == "--shots") shots = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    MeteredApplication app(argc, argv);
    ui::InstallFontSubstitutes();

    char pattern[] = "/tmp/zorvik-convert-bench-XXXXXX";
    const std::string home = ::mkdtemp(pattern);
    platform::SetDataHome(home);
    support::Settings().VideoConvertRatio = 1;
    support::Settings().ComSleepUnSleep = 0;
    const std::string clip = home + "/clip.mp4";
    const std::string thumbnail = home + "/thumb.jpg";
    const std::string make =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=" +
        std::to_string(seconds) +
        ":size=640x360:rate=25 -f lavfi -i sine=duration=" + std::to_string(seconds) +
        " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" + clip +
        "' && ffmpeg -nostdin -loglevel error -y -i '" + clip + "' -frames:v 1 -s 128x72 '" +
        thumbnail + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "cannot make the clip\n");
        return 1;
    }

    support::SetConvertPath(home + "/bare");
    const Run bare = Convert(clip, seconds, thumbnail, false, shots);
    support::SetConvertPath(home + "/list");
    const Run shown = Convert(clip, seconds, thumbnail, true, shots);
    std::filesystem::remove_all(home);

    const auto percent = [](double ms, double s) { return s > 0 ? ms / (s * 1000) * 100 : 0; };
    std::printf("platform %s, a %d s clip (640 x 360) converted; six tasks, one failed\n",
                qPrintable(QGuiApplication::platformName()), seconds);
    std::printf("adding the six tasks: UI thread %.1f ms CPU without the list, %.1f ms with it\n",
                bare.setupMs, shown.setupMs);
    std::printf("then over the conversion:\n");
    std::printf(
        "without the list: %.1f s, UI thread %.1f ms CPU (%.3f %% of a core), %lld "
        "progress reports\n",
        bare.wallS, bare.uiCpuMs, percent(bare.uiCpuMs, bare.wallS),
        static_cast<long long>(bare.progressReports));
    std::printf(
        "with the list:    %.1f s, UI thread %.1f ms CPU (%.3f %% of a core), %lld "
        "progress reports\n",
        shown.wallS, shown.uiCpuMs, percent(shown.uiCpuMs, shown.wallS),
        static_cast<long long>(shown.progressReports));
    std::printf(
        "in the list:      %.2f ms CPU (%.3f %% of a core): progress handlers %.2f ms, "
        "list changes %.2f ms, task events %.2f ms, %lld events to its widgets "
        "(painting) %.2f ms\n",
        shown.listMs, percent(shown.listMs, shown.wallS), shown.progressMs, shown.changesMs,
        shown.taskEventsMs, static_cast<long long>(shown.listEvents), shown.eventsMs);
    std::printf("one progress step of a row, handled and repainted: %.1f us\n", shown.repaintUs);
    const bool met = percent(shown.listMs, shown.wallS) < 1.0;
    std::printf("aim of under 1 %% of a core: %s\n", met ? "met" : "missed");
    return 0;
}
