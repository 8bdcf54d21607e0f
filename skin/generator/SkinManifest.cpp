/*
 * Reads the picture list line by line into ManifestEntry records, stopping at the first bad line
 * with a message prefixed by path:line. It also turns picture names into relative output paths and
 * their @2x names.
 */
#include "SkinManifest.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTextStream>

namespace skin {

bool ReadManifest(const QString& path, std::vector<ManifestEntry>* entries, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = path + ": " + file.errorString();
        return false;
    }
    QTextStream in(&file);
    QSet<QString> seen;
    int lineNumber = 0;
    while (!in.atEnd()) {
        ++lineNumber;
        QString line = in.readLine();
        // Anything from '#' on is a comment; a line left with no fields is skipped.
        const int hash = line.indexOf('#');
        if (hash >= 0) line.truncate(hash);
        // Only spaces separate fields, so a tab stays inside a field.
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        if (fields.isEmpty()) continue;
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(lineNumber);
        if (fields.size() != 5) {
            *error = where + "expected <name> <width> <height> <rows> <columns>";
            return false;
        }
        ManifestEntry entry;
        entry.name = fields[0];
        // Pointers let one loop parse fields 1 to 4 into width, height, rows and columns in that
        // order.
        int* numbers[] = {&entry.width, &entry.height, &entry.rows, &entry.columns};
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            *numbers[i] = fields[i + 1].toInt(&ok);
            if (!ok || *numbers[i] <= 0) {
                *error = where + "not a positive number: " + fields[i + 1];
                return false;
            }
        }
        // Each cell must be whole: 100 wide with 3 columns fails, since 100 % 3 = 1.
        if (entry.width % entry.columns != 0 || entry.height % entry.rows != 0) {
            *error = where + "size does not divide into its cells";
            return false;
        }
        // Entries read before a failing line stay in *entries.
        if (seen.contains(entry.name)) {
            *error = where + "listed twice: " + entry.name;
            return false;
        }
        seen.insert(entry.name);
        entries->push_back(entry);
    }
    return true;
}

QString RelativePath(const QString& name) {
    QString relative = name;
    relative.replace('\\', '/');
    return relative;
}

QString DoubleSizePath(const QString& relativePath) {
    // Splits at the last dot, so only the extension follows @2x.
    const int dot = relativePath.lastIndexOf('.');
    return relativePath.left(dot) + "@2x" + relativePath.mid(dot);
}

}  // namespace skin
