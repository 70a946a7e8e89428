#include "app/palette_lookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/files/io_error.h"

namespace ravix::gui {

QString InstalledPalettePath(const QString& applicationDir) {
    return QDir::cleanPath(applicationDir + QStringLiteral("/../share/ravix/GRAY2.PAL"));
}

void LoadStartupPalette(Workspace& ws, const QString& installedPalette) {
    try {
        LoadGreyLut(ws);
    } catch (const IoError& e) {
        if (e.kind() != IoKind::NotFound || !QFileInfo::exists(installedPalette)) throw;
        LoadGreyLut(ws, QFile::encodeName(installedPalette).constData());
    }
}

void LoadStartupPalette(Workspace& ws) {
    LoadStartupPalette(ws, InstalledPalettePath(QCoreApplication::applicationDirPath()));
}

}  // namespace ravix::gui
