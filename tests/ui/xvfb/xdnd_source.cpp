// A tiny drag source for the X desktop tests: a small window that, on a mouse
// press, drags the files named on its command line as text/uri-list (what a
// file manager offers), the way a person drags files onto the program.
//
//     xdnd_source --at X,Y FILE...
//
// Prints "ready X Y W H" (its window on the screen) once shown, then
// "dropped <action>" when the drag ends (Qt::DropAction: 0 nobody took it,
// 1 copied). It runs on until it is ended: the target asks this process for
// the dragged data after the drop.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("xdnd_source"));
        setFixedSize(120, 80);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x30, 0x70, 0xC0));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("drag %1").arg(urls_.size()));
        if (!announced_) {
            announced_ = true;
            // After the first paint the window is on the screen where it was put.
            const QPoint at = mapToGlobal(QPoint(0, 0));
            std::printf("ready %d %d %d %d\n", at.x(), at.y(), width(), height());
            std::fflush(stdout);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        auto* mime = new QMimeData;
        mime->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("dropped %d\n", int(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
    bool announced_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QPoint at(0, 0);
    if (args.size() >= 2 && args[0] == QLatin1String("--at")) {
        const QStringList xy = args[1].split(',');
        if (xy.size() == 2) at = QPoint(xy[0].toInt(), xy[1].toInt());
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: xdnd_source --at X,Y FILE...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (const QString& path : args) urls << QUrl::fromLocalFile(path);

    DragSource source(urls);
    source.move(at);
    source.show();
    return app.exec();
}
