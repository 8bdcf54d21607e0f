/*
 * Turns dropped URLs into the paths to add. URLs that are not local files, or that give empty
 * paths, are skipped, and files are passed on as given. A folder is expanded to the video files
 * directly inside it, in the natural order set by NaturalLess.
 */
#include "app/DroppedFiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "library/AddRules.h"

namespace app {

namespace {

// The order a file manager lists names in: "clip2" before "clip10", letters
// without regard to case.
bool NaturalLess(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // When both names are at a digit, the whole digit runs are compared as numbers rather than
        // character by character.
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a[endA].isDigit()) ++endA;
            while (endB < b.size() && b[endB].isDigit()) ++endB;
            // Compared as numbers of any length: without leading zeros, the
            // longer run is the larger number.
            qsizetype zerosA = i, zerosB = j;
            while (zerosA + 1 < endA && a[zerosA] == QLatin1Char('0')) ++zerosA;
            while (zerosB + 1 < endB && b[zerosB] == QLatin1Char('0')) ++zerosB;
            const QStringView runA = QStringView(a).mid(zerosA, endA - zerosA);
            const QStringView runB = QStringView(b).mid(zerosB, endB - zerosB);
            // "clip2" against "clip10": the runs are "2" and "10", and the shorter run is smaller,
            // so clip2 comes first.
            if (runA.size() != runB.size()) return runA.size() < runB.size();
            if (const int c = runA.compare(runB)) return c < 0;
            i = endA;
            j = endB;
            continue;
        }
        // Non-digits are compared after case folding, so "A" and "a" are treated as equal here.
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y) return x < y;
        ++i;
        ++j;
    }
    // When one name is used up, the one with fewer characters left sorts first. If both end
    // together, as "a07" and "a7" or "A" and "a" do, plain comparison still gives the two names a
    // strict order.
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;
}

}  // namespace

QStringList DroppedFiles::Paths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty()) continue;
        const QFileInfo info(path);
        if (!info.isDir()) {
            paths << path;
            continue;
        }
        const QDir folder(path);
        // QDir::Files leaves subfolders out, so a folder is not searched recursively. NoSort is
        // used because the names are sorted below.
        QStringList names = folder.entryList(QDir::Files, QDir::NoSort);
        std::sort(names.begin(), names.end(), NaturalLess);
        for (const QString& name : names)
            if (library::HasVideoExtension(name)) paths << folder.filePath(name);
    }
    return paths;
}

}  // namespace app
