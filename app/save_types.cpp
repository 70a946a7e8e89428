#include "app/save_types.h"

#include <QFileInfo>

namespace ravix::gui {

QString FileNames(const QStringList& paths) {
    QStringList names;
    for (const QString& p : paths) names << QFileInfo(p).fileName();
    if (names.size() < 2) return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString SavePictureFilter(bool rawAllowed) { return QString::fromUtf8(PictureSaveFilter(rawAllowed)); }

QString SavePicturePath(const QString& typed, const QString& chosenPattern, bool rawAllowed) {
    QStringList known;
    for (const PictureKindRow& row : PictureKinds()) {
        if (row.kind == PictureKind::Raw && !rawAllowed) continue;
        for (std::string_view ext : row.writtenAs) known << QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size()));
    }
    // Compared in lower case, so "A.TIF" counts as tif, yet the name is returned as typed.
    const QString suffix = QFileInfo(typed).suffix().toLower();
    if (known.contains(suffix)) return typed;
    // An existing file or device the user chose to replace keeps its name,
    // unless the name promises raw levels that could not be read back.
    if (QFileInfo::exists(typed) && !(suffix == QStringLiteral("raw") && !rawAllowed)) return typed;
    QString ext = chosenPattern.startsWith(QStringLiteral("*.")) ? chosenPattern.mid(2).toLower() : QString();
    // An empty, unknown or barred pattern ends here too: "*.raw" without rawAllowed is not in
    // known, so the first written kind's extension is used.
    if (!known.contains(ext)) {
        const std::string_view first = WrittenKinds().front()->writtenAs.front();
        ext = QString::fromUtf8(first.data(), static_cast<qsizetype>(first.size()));
    }
    return typed + QLatin1Char('.') + ext;
}

QString SavePictureTypeName(const QString& path, const QString& chosenPattern, bool rawAllowed) {
    const QString typeName = QStringLiteral("x.") + QFileInfo(path).suffix().toLower();
    // For "a/b.TIF" the probe "x.tif" comes back unchanged, so the path itself is returned.
    if (SavePicturePath(typeName, QString(), rawAllowed) == typeName) return path;
    return SavePicturePath(QStringLiteral("x"), chosenPattern, rawAllowed);
}

QStringList ExportFiles(const QString& typed) {
    const QString suffix = QFileInfo(typed).suffix().toLower();
    // The extra 1 takes the dot as well: "b.csv" loses four characters.
    const QString base = suffix == QStringLiteral("csv") || suffix == QStringLiteral("png")
                             ? typed.chopped(suffix.size() + 1)
                             : typed;
    return {base + QStringLiteral(".csv"), base + QStringLiteral(".png")};
}

QStringList StatisticsFiles(const QString& typed) {
    if (QFileInfo(typed).suffix().toLower() == QStringLiteral("csv")) return {typed};
    return {typed + QStringLiteral(".csv")};
}

QString ReplaceQuestion(const QStringList& existingPaths) {
    return existingPaths.size() == 1
               ? QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(FileNames(existingPaths))
               : QStringLiteral("%1 already exist.\nDo you want to replace them?").arg(FileNames(existingPaths));
}

QString SaveChangesQuestion(const QString& pictureFile) {
    return QStringLiteral("%1 has changes that are not saved.\nSave them?").arg(QFileInfo(pictureFile).fileName());
}

}  // namespace ravix::gui
