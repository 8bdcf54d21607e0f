// The conversion list over a real queue, offscreen against a probe skin. The
// queue runs a stand-in for ffmpeg whose input file is a script, so a test
// decides when a task reports progress, finishes or fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <map>

#include "app/ConvertListGeometry.h"
#include "common/TestUtil.h"
#include "platform/AppFolders.h"
#include "platform/FfmpegLocator.h"
#include "support/AppSettings.h"
#include "transcode/ConversionQueue.h"
#include "ui/common/ProbeSkin.h"
#include "ui/controls/CKbcButton.h"
#include "ui/controls/CMyProgressBar.h"
#include "ui/convert/CConvertList.h"
#include "ui/convert/CConvertListItemDlg.h"

using transcode::ConversionQueue;
using uitest::ProbeSkin;

namespace {

// Seven 80-pixel rows (560) overflow this height; four (320) do not.
constexpr int kListWidth = 808;
constexpr int kListHeight = 526;

QColor Probe(const char* name, int row = 0) {
    return ProbeSkin::Colour(QString::fromLatin1(name), row);
}

// Runs the event loop until `done` holds or `timeoutMs` passed.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(5);
    }
    // One more pass lets work queued by the last change, such as repaints, run before the caller
    // checks.
    QCoreApplication::processEvents();
    return true;
}

QString Text(QWidget* widget, QAccessible::Text which) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    // Returns an empty string when the widget has no accessible interface.
    return face ? face->text(which) : QString();
}

// Records which widgets painted which regions.
class PaintLog : public QObject {
public:
    // Only the root and the widgets under it at this moment are watched; widgets created later are
    // not.
    void Watch(QWidget* root) {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>()) child->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted.push_back(
                {static_cast<QWidget*>(watched), static_cast<QPaintEvent*>(event)->region()});
        // Returning false lets every paint go ahead.
        return false;
    }
    struct Paint {
        QWidget* widget;
        QRegion region;
    };
    std::vector<Paint> painted;
};

class ConvertListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the data home, the convert folder and the ffmpeg program into the temporary home,
        // so conversions run the FAKE_FFMPEG program on scripts in home/src and write to home/out.
        platform::SetDataHome(home.path());
        support::Settings().ComSleepUnSleep = 0;
        support::Settings().VideoConvertRatio = 1;
        support::SetConvertPath(home / "out");
        platform::SetFfmpegProgram(FAKE_FFMPEG);
        ::mkdir((home / "src").c_str(), 0755);
        // Uses the default manifest, so every non-GIF skin picture exists as flat colours.
        skin_.AddAll();
        queue = std::make_unique<ConversionQueue>(home / "ConvertList.xml");
        // Replaces the keep-awake hook with one that does nothing.
        queue->SetKeepAwakeHook([](bool) {});
        // The list shows the queue's tasks and follows their changes.
        list = std::make_unique<CConvertList>(nullptr, *queue);
        list->resize(kListWidth, kListHeight);
        list->show();
        // Away from the rows: no hover comes in between.
        QCursor::setPos(list->mapToGlobal(QPoint(-100, -100)));
        list->activateWindow();
        // The keyboard tests need the list's window to be active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    }
    void TearDown() override {
        // The list was built over *queue, so it is destroyed first; then the globals are reset.
        list.reset();
        queue.reset();
        platform::SetFfmpegProgram("");
        support::SetConvertPath("");
        platform::SetDataHome("");
    }

    // home / ... yields a path string; sources are .mkv files under src, outputs .mp4 files under
    // out.
    std::string Src(const std::string& name) const { return home / ("src/" + name + ".mkv"); }
    std::string Out(const std::string& name) const { return home / ("out/" + name + ".mp4"); }
    std::string Gate(const std::string& name) const { return home / (name + ".go"); }
    // An empty gate file releases every script waiting on it; one gate may hold several tasks.
    void Go(const std::string& gate) { testutil::WriteFile(Gate(gate), ""); }
    // Converts until Go(gate), then finishes.
    std::string Holds(const std::string& gate) const {
        // progress:N reports N of the source's 10 s, shown as N x 10 %; write creates the output
        // file.
        return "progress:1\nwrite\nwaitfile:" + Gate(gate) + "\nexit:0\n";
    }
    std::string FailsOn(const std::string& gate) const {
        // Waits for the gate, prints an error line and exits with 1, so the task fails.
        return "waitfile:" + Gate(gate) + "\nout:Invalid data found\\n\nexit:1\n";
    }

    // A task of a 10 s, 100 MB source; the script is what the stand-in runs.
    QString Add(const std::string& name, const std::string& script,
                const QString& thumbnail = QStringLiteral("missing.png")) {
        testutil::WriteFile(Src(name), script);
        // 104857600 bytes is shown as 100.0M; the key is stored under the task's name for Row and
        // StateOf.
        keys[name] =
            queue->AddTask(QString::fromStdString(name + ".mkv"), QString::fromStdString(Src(name)),
                           "104857600", thumbnail, "10000", "1280", "720");
        return keys[name];
    }
    // keys.at throws for a name that was never added.
    CConvertListItemDlg* Row(const std::string& name) const { return list->RowOf(keys.at(name)); }
    // Gives -1 once the queue no longer has the task.
    int StateOf(const std::string& name) const {
        const auto t = queue->Task(keys.at(name));
        return t ? t->state : -1;
    }
    // Builds the first letter of each row's file name, top to bottom, e.g. "CDBA".
    std::string Order() const {
        std::string order;
        for (CConvertListItemDlg* row : list->Rows())
            order += row->task().name.section('.', 0, 0).toStdString();
        return order;
    }
    void MoveOver(QWidget* row, QPoint at) {
        // A move with no buttons, sent straight to the row and bypassing the window system and the
        // real cursor.
        QMouseEvent move(QEvent::MouseMove, at, row->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(row, &move);
    }

    // home is declared first, so it is removed last, after the list, queue and skin.
    testutil::TempDir home;
    ProbeSkin skin_;
    std::unique_ptr<ConversionQueue> queue;
    std::unique_ptr<CConvertList> list;
    std::map<std::string, QString> keys;
};

TEST_F(ConvertListTest, RowsShowEachTaskState) {
    const QColor thumbColour(0x80, 0x20, 0x60);
    QImage thumb(128, 72, QImage::Format_RGB32);
    thumb.fill(thumbColour);
    const QString thumbPath = QString::fromStdString(home / "thumb.png");
    ASSERT_TRUE(thumb.save(thumbPath, "PNG"));

    Add("A", Holds("A"), thumbPath);
    Add("B", FailsOn("B"));
    Add("C", "progress:4\nwrite\nwaitfile:" + Gate("C") + "\nexit:0\n");
    Add("D", Holds("D"));
    // A finishes at once, and B starts only after that; B's gate then makes it fail while C
    // reaches 40 %.
    Go("A");
    ASSERT_TRUE(WaitFor([&] { return StateOf("B") == transcode::TS_CONVERTING; }));
    Go("B");
    ASSERT_TRUE(WaitFor([&] { return queue->Task(keys["C"])->progress == 40; }));
    // The converting task comes first, then the waiting one, the failed one and the finished one.
    ASSERT_EQ(Order(), "CDBA");

    const struct {
        const char* name;
        const char* status;
        const char* caption;
        bool bar;
    } rows[] = {
        {"C", "已转码：40 %", "取消", true},
        {"D", "任务等待", "取消", true},
        {"B", "任务失败", "取消", true},
        {"A", "转码完成", "删除", false},
    };
    const int rowWidth = list->RowWidth();
    EXPECT_EQ(rowWidth, kListWidth);  // four rows: no scroll bar
    const QImage image = list->grab().toImage();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        CConvertListItemDlg* row = list->Rows().at(i);
        // Rows stack 80 pixels apart at full row width and are numbered from 1.
        EXPECT_EQ(row->geometry(), QRect(0, 80 * i, rowWidth, 80));
        EXPECT_EQ(row->RowIndex(), i + 1);
        EXPECT_EQ(row->SizeText(), QStringLiteral("100.0M"));
        // Screen readers find the row by its file name and hear its status;
        // its buttons by their captions.
        EXPECT_EQ(Text(row, QAccessible::Name), QString::fromUtf8(rows[i].name) + ".mkv");
        EXPECT_EQ(Text(row, QAccessible::Description), QString::fromUtf8(rows[i].status));
        EXPECT_EQ(Text(&row->removeButton(), QAccessible::Name),
                  QString::fromUtf8(rows[i].caption));
        EXPECT_EQ(row->progressBar().isVisible(), rows[i].bar);
        EXPECT_TRUE(row->removeButton().isVisible());
        EXPECT_FALSE(row->pinButton().isVisible());

        const int top = 80 * i;
        // The thumbnail, or the placeholder for a source without one.
        EXPECT_EQ(image.pixelColor(30, top + 22),
                  i == 3 ? thumbColour : Probe("Convert\\NoVideoSrc.png"));
        EXPECT_EQ(image.pixelColor(720, top + 27), Probe("Convert\\Close.png"));
        // This is the row's bottom line at y 79.
        EXPECT_EQ(image.pixelColor(20, top + 79), QColor::fromRgba(0xFFE8E9ED));
    }
    // The converted icon; the failed task's tip and badge.
    EXPECT_EQ(image.pixelColor(460, 240 + 30), Probe("Convert\\Converted.png"));
    EXPECT_EQ(image.pixelColor(510, 160 + 44), Probe("Convert\\Tip.png"));
    EXPECT_EQ(image.pixelColor(99, 160 + 58), Probe("Convert\\Error.png"));
    // D's waiting row has no error badge.
    EXPECT_NE(image.pixelColor(99, 80 + 58), Probe("Convert\\Error.png"));
    // The converting bar is 40 % full.
    const QColor accent(0xEE, 0x8E, 0x31);
    // Row 0's bar starts at x 452 and is read at y 28.
    EXPECT_EQ(image.pixelColor(452 + 50, 28), accent);
    EXPECT_NE(image.pixelColor(452 + 60, 28), accent);

    // C and D are released so the queue ends idle.
    Go("C");
    Go("D");
    ASSERT_TRUE(WaitFor([&] { return StateOf("D") == transcode::TS_DONE; }));
}

TEST_F(ConvertListTest, ProgressRepaintsOnlyItsRowsBarAndStatus) {
    // A's script steps through 10, 40 and 70 % on gates a2, a3 and A.
    Add("A", "progress:1\nwaitfile:" + Gate("a2") + "\nprogress:4\nwaitfile:" + Gate("a3") +
                 "\nprogress:7\nwaitfile:" + Gate("A") + "\nwrite\nexit:0\n");
    Add("B", Holds("B"));
    Add("C", Holds("C"));
    ASSERT_TRUE(WaitFor([&] { return queue->Task(keys["A"])->progress == 10; }));
    // Lets pending repaints finish before geometry is recorded and paints are logged.
    QTest::qWait(50);
    const QList<CConvertListItemDlg*> rows = list->Rows();
    std::vector<QRect> places;
    for (CConvertListItemDlg* row : rows) places.push_back(row->geometry());

    PaintLog log;
    log.Watch(list.get());
    Go("a2");
    ASSERT_TRUE(WaitFor([&] {
        // Waits for at least one logged paint as well as the new status, so the checks below have
        // paints to inspect.
        return !log.painted.empty() && Row("A")->StatusText() == QStringLiteral("已转码：40 %");
    }));
    QTest::qWait(50);
    const QRect status = app::ConvertListGeometry::StatusArea();
    for (const PaintLog::Paint& paint : log.painted) {
        // Row A may repaint only inside its status area; any other paint must be A's progress bar.
        if (paint.widget == Row("A")) {
            EXPECT_TRUE(status.contains(paint.region.boundingRect()))
                << paint.region.boundingRect().x() << "," << paint.region.boundingRect().y();
        } else {
            EXPECT_EQ(paint.widget, &Row("A")->progressBar())
                << paint.widget->metaObject()->className() << " in "
                << qPrintable(paint.widget->parentWidget()->accessibleName()) << " at "
                << paint.region.boundingRect().x() << "," << paint.region.boundingRect().y();
        }
    }
    // No row moved.
    for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->geometry(), places[i]);
    EXPECT_EQ(Row("A")->progressBar().Pos(), 40);
    EXPECT_EQ(Text(Row("A"), QAccessible::Description), QStringLiteral("已转码：40 %"));

    // Hidden, the list draws nothing, yet shows the latest percentage again.
    list->hide();
    log.painted.clear();
    Go("a3");
    ASSERT_TRUE(WaitFor([&] { return queue->Task(keys["A"])->progress == 70; }));
    QTest::qWait(50);
    EXPECT_TRUE(log.painted.empty());
    list->show();
    EXPECT_EQ(Row("A")->StatusText(), QStringLiteral("已转码：70 %"));
    // The bar drawn after showing again is 70 % full.
    EXPECT_EQ(list->grab().toImage().pixelColor(452 + 98, 28), QColor(0xEE, 0x8E, 0x31));

    Go("A");
    Go("B");
    Go("C");
    ASSERT_TRUE(WaitFor([&] { return StateOf("C") == transcode::TS_DONE; }));
}

TEST_F(ConvertListTest, RemoveButtonDeletesAFinishedRowAndStopsAConvertingOne) {
    Add("A", Holds("A"));
    // B's gate is never opened, so B can end only by being cancelled.
    Add("B", "progress:1\nwrite\nwaitfile:" + Gate("never") + "\nexit:0\n");
    Add("C", Holds("C"));
    Go("A");
    ASSERT_TRUE(WaitFor([&] { return StateOf("A") == transcode::TS_DONE; }));
    // B has now written part of its output, which cancelling must delete.
    ASSERT_TRUE(WaitFor([&] { return testutil::FileExists(Out("B")); }));
    ASSERT_EQ(Order(), "BCA");

    // "删除" takes the finished row away; the converted file stays.
    CKbcButton& remove = Row("A")->removeButton();
    ASSERT_EQ(remove.text(), QStringLiteral("删除"));
    QTest::mouseClick(&remove, Qt::LeftButton);
    // Removing deletes the task from the queue, not just its row.
    ASSERT_TRUE(WaitFor([&] { return StateOf("A") == -1; }));
    EXPECT_EQ(Order(), "BC");
    EXPECT_TRUE(testutil::FileExists(Out("A")));

    // "取消" on the converting row stops it: its partial output goes, and the
    // next task starts in its row.
    ASSERT_EQ(Row("B")->removeButton().text(), QStringLiteral("取消"));
    QTest::mouseClick(&Row("B")->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return StateOf("B") == -1; }));
    EXPECT_FALSE(testutil::FileExists(Out("B")));
    EXPECT_EQ(Order(), "C");
    EXPECT_EQ(Row("C")->geometry().topLeft(), QPoint(0, 0));
    // The row follows the start and the first progress of the task.
    EXPECT_TRUE(WaitFor([&] { return Row("C")->StatusText() == QStringLiteral("已转码：10 %"); }));
    Go("C");
    ASSERT_TRUE(WaitFor([&] { return StateOf("C") == transcode::TS_DONE; }));
}

TEST_F(ConvertListTest, PinShowsOnHoverFromTheThirdRowAndMovesTheTaskUp) {
    for (const char* name : {"A", "B", "C", "D"}) Add(name, Holds(name));
    ASSERT_EQ(Order(), "ABCD");
    // The cursor sits in the list below the four rows, which are 320 pixels tall.
    QCursor::setPos(list->mapToGlobal(QPoint(10, 500)));

    // Over the converting first row and the waiting second: no pin.
    for (const char* name : {"A", "B"}) {
        MoveOver(Row(name), QPoint(300, 40));
        // Hover is tracked on both rows, yet neither offers a pin.
        EXPECT_TRUE(Row(name)->IsHovered());
        EXPECT_FALSE(Row(name)->pinButton().isVisible()) << name;
    }
    // Over the fourth: the pin shows until the mouse leaves the row.
    CConvertListItemDlg* d = Row("D");
    MoveOver(d, QPoint(300, 40));
    ASSERT_TRUE(d->pinButton().isVisible());
    EXPECT_EQ(d->pinButton().geometry(), QRect(632, 30, 35, 20));
    EXPECT_EQ(Text(&d->pinButton(), QAccessible::Name), QStringLiteral("置顶"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(d, &leave);
    EXPECT_FALSE(d->pinButton().isVisible());

    MoveOver(d, QPoint(300, 40));
    // Clicking the pin hides it and moves D to just behind the converting task.
    QTest::mouseClick(&d->pinButton(), Qt::LeftButton);
    EXPECT_FALSE(d->pinButton().isVisible());
    ASSERT_TRUE(WaitFor([&] { return Order() == "ADBC"; }));
    EXPECT_EQ(d->RowIndex(), 2);
    EXPECT_EQ(d->geometry().topLeft(), QPoint(0, 80));

    // Keyboard users reach the pin too: it shows while the focus is in the row.
    CConvertListItemDlg* c = Row("C");
    // C is now the fourth row.
    c->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(c->pinButton().isVisible());
    // Tab from the row moves focus to its pin, which stays visible.
    QTest::keyClick(c, Qt::Key_Tab);
    EXPECT_TRUE(c->pinButton().hasFocus());
    QTest::keyClick(&c->pinButton(), Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return Order() == "ACDB"; }));

    for (const char* name : {"A", "B", "C", "D"}) Go(name);
    ASSERT_TRUE(WaitFor([&] { return !queue->IsConverting(); }));
}

TEST_F(ConvertListTest, WheelOverARowScrollsTheListAfterAClickIntoIt) {
    // All seven tasks wait on the one gate T.
    for (int i = 0; i < 7; ++i) Add("T" + std::to_string(i), Holds("T"));
    QScrollBar* bar = list->findChild<QScrollBar*>();
    ASSERT_TRUE(bar->isVisible());
    // 560 pixels of rows in a 526-pixel list give positions 1..35; position p puts the first row
    // at y 1 - p.
    EXPECT_EQ(list->scroll().End(), 7 * 80 - kListHeight + 1);
    EXPECT_EQ(list->RowWidth(), kListWidth - bar->width());
    EXPECT_EQ(list->Rows().front()->width(), list->RowWidth());

    CConvertListItemDlg* first = list->Rows().front();
    // Clicking a row hands keyboard focus to the list, so the wheel and the keys act on the list.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(200, 40));
    EXPECT_TRUE(list->hasFocus());
    const QPoint at(200, 40);
    QWheelEvent wheel(at, first->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(first, &wheel);
    // One notch (-120) scrolls 25 pixels: position 1 becomes 26, and the first row moves to y -25.
    EXPECT_EQ(list->ScrollPosition(), 26);
    EXPECT_EQ(first->y(), -25);
    EXPECT_EQ(bar->value(), 26);

    // Down moves the keyboard through the rows and scrolls the focused one
    // into view.
    QTest::keyClick(list.get(), Qt::Key_Home);
    // From Home, seven Downs leave focus on the last row, which is scrolled so that it ends at y
    // 525.
    for (int i = 0; i < 7; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(list->Rows().back()->hasFocus());
    EXPECT_EQ(list->Rows().back()->geometry().bottom(), kListHeight - 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_TRUE(list->Rows().at(5)->hasFocus());

    // A shorter list clamps the position: the last row ends at the bottom or
    // the rows start at the top.
    QTest::keyClick(list.get(), Qt::Key_End);
    // At position 35 the last row ends at 6 x 80 - 34 + 79 = 525.
    EXPECT_EQ(list->Rows().back()->geometry().bottom(), kListHeight - 1);
    Go("T");
    ASSERT_TRUE(WaitFor([&] { return !queue->IsConverting(); }));
    // With every row gone, the position returns to 1 and the scroll bar hides.
    list->ClearCompleted();
    EXPECT_TRUE(list->Rows().isEmpty());
    EXPECT_EQ(list->ScrollPosition(), 1);
    EXPECT_FALSE(bar->isVisible());
}

}  // namespace
