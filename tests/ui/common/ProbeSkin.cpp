/*
 * Builds a temporary skin of flat-coloured PNG pictures whose cell colours a test can recompute
 * from the picture's name and cell. The constructor points the global skin folder at a temporary
 * directory and the destructor restores the folder it found, so skin pictures must be loaded while
 * the probe lives. Add paints and saves one picture, then clears the skin cache; AddAll runs Add
 * over the entries of a manifest.
 */
#include "ui/common/ProbeSkin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include "SkinManifest.h"
#include "ui/skin/SkinFolder.h"

namespace uitest {

namespace {

// Mixes in each UTF-16 unit of the name as a whole 32-bit value, then the salt.
quint32 NameHash(const QString& name, int salt) {
    quint32 hash = 2166136261u;  // FNV-1a
    auto mix = [&hash](quint32 value) {
        hash ^= value;
        hash *= 16777619u;
    };
    for (const QChar unit : name) mix(unit.unicode());
    mix(quint32(salt));
    return hash;
}

}  // namespace

ProbeSkin::ProbeSkin() : previous_(ui::SkinFolder()) {
    EXPECT_TRUE(dir_.isValid());
    ui::SetSkinFolder(dir_.path());
}

ProbeSkin::~ProbeSkin() { ui::SetSkinFolder(previous_); }

QString ProbeSkin::Folder() const { return dir_.path(); }

QColor ProbeSkin::Colour(const QString& name, int row, int column) {
    // Row and column own the top two bits of green and blue, so the cells of
    // one picture always differ and rows stand apart to the eye; the name
    // fills the rest.
    const quint32 hash = NameHash(name, (row >> 2) * 31 + (column >> 2));
    const int red = int(hash & 0xFF);
    const int green = ((row & 3) << 6) | int((hash >> 8) & 0x3F);
    const int blue = ((column & 3) << 6) | int((hash >> 14) & 0x3F);
    return QColor(red, green, blue);
}

void ProbeSkin::Add(const QString& name, QSize size, int rows, int columns) {
    ASSERT_TRUE(rows > 0 && columns > 0 && !size.isEmpty()) << name.toStdString();
    QImage picture(size, QImage::Format_ARGB32);
    QPainter painter(&picture);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Integer division tiles the picture with no gaps, so no unfilled pixel of the ARGB32
            // buffer is left: 50 pixels in 3 columns give x 0..15, 16..32 and 33..49.
            const QRect cell(
                QPoint(c * size.width() / columns, r * size.height() / rows),
                QPoint((c + 1) * size.width() / columns - 1, (r + 1) * size.height() / rows - 1));
            painter.fillRect(cell, Colour(name, r, c));
        }
    }
    painter.end();
    const QString path = ui::SkinPath(name);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    // A lookup before this picture existed may have remembered it as missing.
    ui::ClearSkinCache();
}

void ProbeSkin::AddAll(const QString& manifest) {
    const QString path = manifest.isEmpty() ? QStringLiteral(ZORVIK_SKIN_MANIFEST) : manifest;
    std::vector<skin::ManifestEntry> entries;
    QString error;
    ASSERT_TRUE(skin::ReadManifest(path, &entries, &error)) << error.toStdString();
    for (const skin::ManifestEntry& entry : entries) {
        if (entry.name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) continue;
        Add(entry.name, QSize(entry.width, entry.height), entry.rows, entry.columns);
    }
}

}  // namespace uitest
