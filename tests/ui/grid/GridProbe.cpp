/*
 * Writes the probe skin's converting GIF and flat thumbnail pictures to disk, and checks a
 * widget's grab for dark pixels, for use by the grid and tile tests. WriteConingGif reports
 * failure through fatal gtest assertions, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
 * their set-up.
 */
#include "GridProbe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include "GifWriter.h"
#include "ui/skin/SkinFolder.h"

namespace gridtest {

void WriteConingGif() {
    skin::Animation animation;
    // One 50 x 16 frame per colour in kConingFrames, each with a delay of 10, so the frame count
    // follows that array.
    for (const QColor& colour : kConingFrames) {
        QImage frame(50, 16, QImage::Format_ARGB32);
        frame.fill(colour);
        animation.frames.push_back(frame);
        animation.delays.push_back(10);
    }
    const QString path = ui::SkinPath(QStringLiteral("FP\\Coning.gif"));
    // Creates the file's parent folder first so the write below does not fail on a skin tree
    // without that sub-folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QString error;
    ASSERT_TRUE(skin::WriteGif(path, animation, &error)) << error.toStdString();
}

QString WriteThumbnail(const QString& folder, const QColor& colour) {
    QImage picture(128, 72, QImage::Format_RGB32);
    picture.fill(colour);
    // The file is named after the colour's hex without its leading '#': QColor(0x80, 0x20, 0x60)
    // gives thumb-802060.png, so different colours never share a file.
    const QString path = folder + QStringLiteral("/thumb-%1.png").arg(colour.name().mid(1));
    EXPECT_TRUE(picture.save(path, "PNG"));
    return path;
}

bool HasDarkPixels(QWidget& widget, const QRect& rect) {
    const QImage image = widget.grab().toImage();
    // Bounds are inclusive because QRect::bottom() and right() are the last row and column, so a
    // rect one pixel wide scans exactly one column.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < 128) return true;
    return false;
}

}  // namespace gridtest
