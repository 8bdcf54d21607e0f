// The rendered skin against its picture list: every picture where the windows
// look for it, at the size and slicing they cut it by.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "SkinManifest.h"

namespace {

const QString kBuildRoot = QStringLiteral(ZORVIK_BUILD_ROOT);
const QString kSkin = kBuildRoot + "/SkinRes/";

std::vector<skin::ManifestEntry> Manifest() {
    std::vector<skin::ManifestEntry> entries;
    QString error;
    EXPECT_TRUE(skin::ReadManifest(ZORVIK_SKIN_MANIFEST, &entries, &error)) << qPrintable(error);
    return entries;
}

QImage Load(const QString& relativePath) {
    return QImage(kSkin + relativePath).convertToFormat(QImage::Format_ARGB32);
}

TEST(SkinPictures, EveryListedPictureIsWrittenAtItsSize) {
    const auto manifest = Manifest();
    ASSERT_GT(manifest.size(), 50u);
    for (const auto& entry : manifest) {
        SCOPED_TRACE(entry.name.toStdString());
        const QString path = skin::RelativePath(entry.name);
        QImageReader reader(kSkin + path);
        ASSERT_TRUE(reader.canRead()) << qPrintable(reader.errorString());
        EXPECT_EQ(reader.size(), QSize(entry.width, entry.height));
        if (path.endsWith(".png")) {
            EXPECT_EQ(QImageReader(kSkin + skin::DoubleSizePath(path)).size(),
                      QSize(entry.width, entry.height) * 2);
        }
    }
}

TEST(SkinPictures, AnimationsLoopForeverWithPlayableDelays) {
    for (const auto& entry : Manifest()) {
        if (!entry.name.endsWith(".gif")) continue;
        SCOPED_TRACE(entry.name.toStdString());
        QImageReader reader(kSkin + skin::RelativePath(entry.name));
        ASSERT_TRUE(reader.supportsAnimation());
        EXPECT_EQ(reader.loopCount(), -1);
        int frames = 0;
        QImage frame;
        while (reader.read(&frame)) {
            ++frames;
            EXPECT_GE(reader.nextImageDelay(), 20);  // at least 2/100 s
            EXPECT_EQ(frame.size(), QSize(entry.width, entry.height));
        }
        EXPECT_GE(frames, 2);
    }
}

// The GIF written by the generator's own encoder decodes to the same pixels
// as the still drawn beside it (its first frame).
TEST(SkinPictures, ConvertingBadgeAnimationStartsWithItsStill) {
    QImageReader reader(kSkin + "FP/Coning.gif");
    QImage first;
    ASSERT_TRUE(reader.read(&first));
    first = first.convertToFormat(QImage::Format_ARGB32);
    const QImage still = Load("FP/Coning.png");
    ASSERT_EQ(first.size(), still.size());
    for (int y = 0; y < still.height(); ++y) {
        for (int x = 0; x < still.width(); ++x) {
            const QRgb a = first.pixel(x, y), b = still.pixel(x, y);
            ASSERT_EQ(qAlpha(a) == 0, qAlpha(b) == 0) << x << "," << y;
            if (qAlpha(b) != 0) {
                ASSERT_EQ(a, b) << x << "," << y;
            }
        }
    }
}

// A shadow strip is clear at its outer edge and darkest where it meets the
// window, so the window seems to float with no visible seam.
TEST(SkinPictures, FrameShadowsFadeOutwardsFromTheWindowEdge) {
    struct Strip {
        const char* path;
        QPoint outer;  // a pixel on the edge away from the window
        QPoint inner;  // the pixel beside the window's edge
    };
    const Strip strips[] = {
        {"Comm/Frame_Left.png", {0, 315}, {15, 315}},
        {"Comm/Frame_Right.png", {15, 315}, {0, 315}},
        {"Comm/Frame_Top.png", {502, 0}, {502, 15}},
        {"Comm/Frame_Bottom.png", {502, 15}, {502, 0}},
    };
    for (const Strip& strip : strips) {
        SCOPED_TRACE(strip.path);
        const QImage image = Load(strip.path);
        ASSERT_FALSE(image.isNull());
        const bool vertical = image.width() < image.height();
        // The whole outer edge is clear, corners included.
        for (int i = 0; i < (vertical ? image.height() : image.width()); ++i) {
            const QPoint p = vertical ? QPoint(strip.outer.x(), i) : QPoint(i, strip.outer.y());
            ASSERT_EQ(qAlpha(image.pixel(p)), 0) << p.x() << "," << p.y();
        }
        const int inner = qAlpha(image.pixel(strip.inner));
        EXPECT_GE(inner, 40);
        EXPECT_LE(inner, 120);
        EXPECT_EQ(qRed(image.pixel(strip.inner)), 0);  // a black shadow
    }
}

TEST(SkinPictures, ProgramIconIsRenderedForEveryThemeSize) {
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral("%1/icons/hicolor/%2x%2/apps/ZorvikVRClient.png")
                                 .arg(kBuildRoot)
                                 .arg(size);
        EXPECT_EQ(QImageReader(path).size(), QSize(size, size)) << qPrintable(path);
    }
    EXPECT_TRUE(QFileInfo(kBuildRoot + "/icons/hicolor/scalable/apps/ZorvikVRClient.svg").isFile());
}

}  // namespace
