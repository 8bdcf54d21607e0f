// The skin's GIF encoder, read back by Qt's decoder: long runs of varied
// pixels fill the LZW table and force it to start over, which the skin's own
// small animations never reach.

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include "GifWriter.h"

namespace {

// A frame of pseudo-random pixels drawn from `colours` distinct colours, with
// every 7th pixel transparent.
QImage Noise(QSize size, int colours, uint32_t seed) {
    QImage frame(size, QImage::Format_ARGB32);
    uint32_t state = seed;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int pick = static_cast<int>((state >> 8) % static_cast<uint32_t>(colours));
            const QRgb colour = qRgb(pick * 37 % 256, pick * 11 % 256, pick * 53 % 256);
            frame.setPixel(x, y, (x + y * size.width()) % 7 == 0 ? 0 : colour);
        }
    }
    return frame;
}

TEST(GifWriter, FramesReadBackAsWritten) {
    struct Case {
        const char* name;
        QSize size;
        int colours;
        int tolerance;  // per channel, once more than 255 colours were reduced
    };
    const Case cases[] = {
        {"two colours", {33, 17}, 2, 0},
        {"full table, many restarts of the code table", {181, 97}, 255, 0},
        {"too many colours, reduced", {64, 64}, 4000, 32},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skin::Animation animation;
        for (uint32_t i = 0; i < 3; ++i) {
            animation.frames.push_back(Noise(c.size, c.colours, i + 1));
            animation.delays.push_back(static_cast<int>(i) * 5);  // 0 is raised to 2
        }
        const QString path = folder.filePath("noise.gif");
        QString error;
        ASSERT_TRUE(skin::WriteGif(path, animation, &error)) << qPrintable(error);

        QImageReader reader(path);
        EXPECT_EQ(reader.loopCount(), -1);
        for (size_t f = 0; f < animation.frames.size(); ++f) {
            QImage read;
            ASSERT_TRUE(reader.read(&read)) << f;
            EXPECT_EQ(reader.nextImageDelay(), std::max(2, animation.delays[f]) * 10);
            read = read.convertToFormat(QImage::Format_ARGB32);
            const QImage& written = animation.frames[f];
            ASSERT_EQ(read.size(), written.size());
            for (int y = 0; y < written.height(); ++y) {
                for (int x = 0; x < written.width(); ++x) {
                    const QRgb w = written.pixel(x, y), r = read.pixel(x, y);
                    ASSERT_EQ(qAlpha(r), qAlpha(w)) << f << ": " << x << "," << y;
                    if (qAlpha(w) == 0) continue;
                    ASSERT_LE(std::abs(qRed(r) - qRed(w)), c.tolerance) << x << "," << y;
                    ASSERT_LE(std::abs(qGreen(r) - qGreen(w)), c.tolerance) << x << "," << y;
                    ASSERT_LE(std::abs(qBlue(r) - qBlue(w)), c.tolerance) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
