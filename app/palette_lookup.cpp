#include "app/palette_lookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/files/io_error.h"

namespace ravix::gui {

QString InstalledPalettePath(const QString& applicationDir) {
    // cleanPath folds the ".." as text: /opt/x/bin gives /opt/x/share/ravix/GRAY2.PAL.
    return QDir::cleanPath(applicationDir + QStringLiteral("/../share/ravix/GRAY2.PAL"));
}

void LoadStartupPalette(Workspace& ws, const QString& installedPalette) {
    try {
        LoadGreyLut(ws);
    } catch (const IoError& e) {
        // Any error but NotFound is rethrown, so a GRAY2.PAL that exists but fails to load is not
        // silently replaced by the installed one.
        if (e.kind() != IoKind::NotFound || !QFileInfo::exists(installedPalette)) throw;
        LoadGreyLut(ws, QFile::encodeName(installedPalette).constData());
    }
}

void LoadStartupPalette(Workspace& ws) {
    LoadStartupPalette(ws, InstalledPalettePath(QCoreApplication::applicationDirPath()));
}

QString StartupPaletteMessage(const IoError& e, const QString& installedPalette) {
    const QString here = QDir::current().absoluteFilePath(QStringLiteral("GRAY2.PAL"));
    QString text = QString::fromStdString(ErrorBoxText(e)) + QLatin1Char('\n');
    if (e.kind() == IoKind::NotFound && installedPalette.isEmpty())
        return text + QStringLiteral("GRAY2.PAL was looked for in %1.").arg(QDir::toNativeSeparators(QDir::currentPath()));
    if (e.kind() == IoKind::NotFound)
        return text + QStringLiteral("GRAY2.PAL was looked for in %1 and in %2.")
                          .arg(QDir::toNativeSeparators(QDir::currentPath()),
                               QDir::toNativeSeparators(QFileInfo(installedPalette).absolutePath()));
    // The working folder's file is the one read unless there was none.
    return text + QDir::toNativeSeparators(QFileInfo::exists(here) ? here : installedPalette);
}

QString StartupPaletteMessage(const IoError& e) {
    return StartupPaletteMessage(e, InstalledPalettePath(QCoreApplication::applicationDirPath()));
}

}  // namespace ravix::gui
