// Renders the skin: every picture of pictures.txt into SkinRes/ (PNGs also as
// name@2x.png), and the program icon into a hicolor icon tree.
//
//   zorvik_skin_generator <skin source folder> <SkinRes folder> <icons folder>
//
// Fails when a drawn picture and the list disagree in name or size, or when an
// SVG source cannot be read, so the list, the sources and the output stay one.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <map>

#include "Catalogue.h"
#include "GifWriter.h"
#include "GlyphBook.h"
#include "SkinManifest.h"

namespace {

using namespace skin;

// Pixel sizes rendered, each into hicolor/<n>x<n>/apps.
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
const char kIconName[] = "ZorvikVRClient";

// Collects failures without stopping. Each fail prints to stderr and marks the run, so every
// problem is reported and main exits 1 at the end.
class Run {
public:
    void fail(const QString& message) {
        std::fprintf(stderr, "zorvik_skin_generator: %s\n", qPrintable(message));
        failed_ = true;
    }
    bool failed() const { return failed_; }

    bool makeParent(const QString& path) {
        if (QDir().mkpath(QFileInfo(path).absolutePath())) return true;
        fail("cannot make the folder of " + path);
        return false;
    }

    void save(const QImage& image, const QString& path) {
        // A folder that cannot be made is reported by makeParent, and the write is skipped.
        if (makeParent(path) && !image.save(path, "PNG")) fail("cannot write " + path);
    }

private:
    bool failed_ = false;
};

void RenderIcons(Run& run, const QString& source, const QString& iconsFolder) {
    const QString svgPath = source + "/icon/" + kIconName + ".svg";
    QSvgRenderer svg(svgPath);
    if (!svg.isValid()) {
        run.fail("cannot read " + svgPath);
        return;
    }
    for (int size : kIconSizes) {
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        {
            QPainter p(&icon);
            p.setRenderHint(QPainter::Antialiasing);
            svg.render(&p, QRectF(0, 0, size, size));
        }
        run.save(icon, QStringLiteral("%1/hicolor/%2x%2/apps/%3.png")
                           .arg(iconsFolder)
                           .arg(size)
                           .arg(kIconName));
    }
    const QString scalable = iconsFolder + "/hicolor/scalable/apps/" + kIconName + ".svg";
    if (run.makeParent(scalable)) {
        // QFile::copy does not overwrite an existing file, so the earlier copy is removed first.
        QFile::remove(scalable);
        if (!QFile::copy(svgPath, scalable)) run.fail("cannot write " + scalable);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 means wrong usage; 1 means the run found failures.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <skin source folder> <SkinRes folder> <icons folder>\n",
                     argv[0]);
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString icons = QString::fromLocal8Bit(argv[3]);
    Run run;

    std::vector<ManifestEntry> manifest;
    QString error;
    // A bad list ends the run at once, since nothing can be checked against it.
    if (!ReadManifest(source + "/pictures.txt", &manifest, &error)) {
        run.fail(error);
        return 1;
    }
    // listed maps each name to its entry. written marks the names already output, so pictures
    // drawn twice, drawn but unlisted, or listed but never drawn are all found.
    std::map<QString, ManifestEntry> listed;
    for (const ManifestEntry& entry : manifest) listed[entry.name] = entry;
    std::map<QString, bool> written;

    // Accepts a drawn picture only if it is listed, has its listed size and is not drawn yet. Any
    // other case is reported, and the caller skips the picture.
    auto expected = [&](const QString& name, QSize size) -> bool {
        const auto found = listed.find(name);
        if (found == listed.end()) {
            run.fail(name + " is drawn but not listed in pictures.txt");
            return false;
        }
        const QSize listedSize(found->second.width, found->second.height);
        if (size != listedSize) {
            run.fail(QStringLiteral("%1 is drawn %2x%3, listed %4x%5")
                         .arg(name)
                         .arg(size.width())
                         .arg(size.height())
                         .arg(listedSize.width())
                         .arg(listedSize.height()));
            return false;
        }
        if (written[name]) {
            run.fail(name + " is drawn twice");
            return false;
        }
        written[name] = true;
        return true;
    };

    GlyphBook glyphs(source);
    Catalogue catalogue;
    AddCommon(catalogue, glyphs);
    AddPanel(catalogue, glyphs);
    AddRail(catalogue, glyphs);
    AddConversions(catalogue, glyphs);
    AddDialogs(catalogue, glyphs);

    for (const Catalogue::Picture& picture : catalogue.pictures) {
        const QImage single = picture.paint(1);
        // The 1x paint is what gets checked; the 2x must then be exactly double, e.g. a listed
        // 160x48 must paint 320x96.
        if (!expected(picture.name, single.size())) continue;
        const QString path = out + '/' + RelativePath(picture.name);
        run.save(single, path);
        const QImage twice = picture.paint(2);
        // The 1x file is already saved when this fails.
        if (twice.size() != single.size() * 2) {
            run.fail(picture.name + ": the @2x picture is not twice the size");
            continue;
        }
        run.save(twice, out + '/' + DoubleSizePath(RelativePath(picture.name)));
    }
    for (const Catalogue::Movie& movie : catalogue.movies) {
        const Animation animation = movie.make();
        // An animation is checked by its first frame's size. One with no frames is skipped here
        // and, if listed, reported below as listed but not drawn.
        if (animation.frames.empty() || !expected(movie.name, animation.frames.front().size()))
            continue;
        const QString path = out + '/' + RelativePath(movie.name);
        if (run.makeParent(path) && !WriteGif(path, animation, &error)) run.fail(error);
    }
    // Runs after both loops, so names marked by either pictures or movies count.
    for (const ManifestEntry& entry : manifest) {
        if (!written[entry.name]) run.fail(entry.name + " is listed but not drawn");
    }
    // Unreadable SVGs are reported only after every picture has been painted.
    for (const QString& missing : glyphs.missing()) run.fail("cannot read the SVG " + missing);

    // Icons are rendered even after earlier failures; the exit status still reflects all of them.
    RenderIcons(run, source, icons);
    if (run.failed()) return 1;
    std::printf("skin: %zu pictures and %zu animations in %s, icons in %s (%lld ms)\n",
                catalogue.pictures.size(), catalogue.movies.size(), qPrintable(out),
                qPrintable(icons), static_cast<long long>(clock.elapsed()));
    return 0;
}
