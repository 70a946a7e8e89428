// Where the workbench finds GRAY2.PAL at start-up: in the working folder, as
// it always has; an installed program started elsewhere (from the desktop)
// falls back to the copy installed beside it.
#pragma once

#include <QString>

#include "core/files/io_error.h"
#include "core/workbench/workspace.h"

namespace ravix::gui {

// <applicationDir>/../share/ravix/GRAY2.PAL, cleaned.
QString InstalledPalettePath(const QString& applicationDir);

// Loads GRAY2.PAL from the working folder. Only when no such file is there
// and installedPalette exists is that copy loaded instead; otherwise the
// working folder's IoError is thrown, so the error box reads as before.
void LoadStartupPalette(Workspace& ws, const QString& installedPalette);
// The same, with the installed copy beside QCoreApplication's program.
void LoadStartupPalette(Workspace& ws);

// The error box's text when neither loaded: the error, then the file that
// failed, or, when there was none, the places GRAY2.PAL was looked for.
QString StartupPaletteMessage(const IoError& e, const QString& installedPalette);
QString StartupPaletteMessage(const IoError& e);

}  // namespace ravix::gui
