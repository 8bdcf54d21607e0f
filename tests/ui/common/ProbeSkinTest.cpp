/*
 * Checks that ProbeSkin turns a manifest into correctly celled pictures in the active skin folder,
 * and that Colour keeps every cell of the skin's real manifest distinct and opaque.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include "SkinManifest.h"
#include "ui/common/ProbeSkin.h"
#include "ui/skin/SkinFolder.h"

namespace {

TEST(ProbeSkin, AddAllWritesEveryPictureOfTheManifestInCells) {
    QTemporaryDir work;
    const QString manifest = work.filePath("pictures.txt");
    {
        QFile file(manifest);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        // Covers a comment line, a blank line, extra spaces with a trailing comment, and a GIF
        // entry that must be skipped.
        file.write(
            "# name width height rows columns\n"
            "Comm\\Min.png 18 72 4 1\n"
            "\n"
            "FP\\IPState.png   36 18 1 2   # two cells side by side\n"
            "FP\\Coning.gif 50 16 1 1\n");
    }
    uitest::ProbeSkin skin;
    skin.AddAll(manifest);

    const QImage min(ui::SkinPath("Comm\\Min.png"));
    ASSERT_EQ(min.size(), QSize(18, 72));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(min.pixelColor(9, row * 18 + 9), uitest::ProbeSkin::Colour("Comm\\Min.png", row));
    // These pixels sit on the boundary of the 18-pixel cells: y 17 is the last row of cell 0 and y
    // 18 the first row of cell 1.
    EXPECT_EQ(min.pixelColor(0, 17), uitest::ProbeSkin::Colour("Comm\\Min.png", 0));
    EXPECT_EQ(min.pixelColor(17, 18), uitest::ProbeSkin::Colour("Comm\\Min.png", 1));

    const QImage state(ui::SkinPath("FP\\IPState.png"));
    // 36 pixels in 2 columns split between x 17 and x 18.
    EXPECT_EQ(state.pixelColor(17, 9), uitest::ProbeSkin::Colour("FP\\IPState.png", 0, 0));
    EXPECT_EQ(state.pixelColor(18, 9), uitest::ProbeSkin::Colour("FP\\IPState.png", 0, 1));

    EXPECT_FALSE(QFileInfo::exists(ui::SkinPath("FP\\Coning.gif")));
    EXPECT_TRUE(ui::SkinPath("Comm\\Min.png").startsWith(skin.Folder()));
    // The picture loads through the skin cache, which Add cleared.
    EXPECT_FALSE(ui::SkinPixmap("Comm\\Min.png").isNull());
}

// Every cell of the skin's own pictures must be told apart from every other.
TEST(ProbeSkin, ColoursOfTheSkinManifestAreDistinct) {
    std::vector<skin::ManifestEntry> entries;
    QString error;
    ASSERT_TRUE(skin::ReadManifest(QStringLiteral(ZORVIK_SKIN_MANIFEST), &entries, &error))
        << error.toStdString();
    // One set serves all pictures, so cells of different pictures must differ too.
    QSet<QRgb> seen;
    int cells = 0;
    for (const skin::ManifestEntry& entry : entries) {
        for (int row = 0; row < entry.rows; ++row) {
            for (int column = 0; column < entry.columns; ++column) {
                const QColor colour = uitest::ProbeSkin::Colour(entry.name, row, column);
                EXPECT_EQ(colour.alpha(), 255);
                EXPECT_FALSE(seen.contains(colour.rgb()))
                    << entry.name.toStdString() << " " << row << "," << column;
                seen.insert(colour.rgb());
                ++cells;
            }
        }
    }
    EXPECT_GT(cells, 0);
}

}  // namespace
