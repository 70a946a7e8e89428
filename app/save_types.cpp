#include "app/save_types.h"

#include <QFileInfo>
#include <QStringList>

namespace ravix::gui {

QString SavePicturePath(const QString& typed, const QString& chosenPattern) {
    static const QStringList known = {QStringLiteral("png"), QStringLiteral("tif"),  QStringLiteral("tiff"),
                                      QStringLiteral("pgm"), QStringLiteral("webp"), QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("raw")};
    const QString suffix = QFileInfo(typed).suffix().toLower();
    if (known.contains(suffix)) return typed;
    // An existing file or device the user chose to replace keeps its name.
    if (QFileInfo::exists(typed)) return typed;
    QString ext = chosenPattern.startsWith(QStringLiteral("*.")) ? chosenPattern.mid(2).toLower() : QString();
    if (!known.contains(ext)) ext = QStringLiteral("png");
    return typed + QLatin1Char('.') + ext;
}

QString SavePictureTypeName(const QString& path, const QString& chosenPattern) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (SavePicturePath(QStringLiteral("x.") + suffix, QString()) == QStringLiteral("x.") + suffix) return path;
    return SavePicturePath(QStringLiteral("x"), chosenPattern);
}

QString GraphPathBeside(const QString& csvPath) {
    const QFileInfo info(csvPath);
    const QString base = info.suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0
                             ? csvPath.chopped(info.suffix().size() + 1)
                             : csvPath;
    return base + QStringLiteral(".png");
}

}  // namespace ravix::gui
