// Settings shared by the three forms.
#pragma once

#include <QFont>
#include <QStringList>

#include "core/version.h"

namespace ravix::gui {

// "MS Sans Serif" 8 pt (11 pixels). Where it is missing, a condensed face
// keeps the captions inside controls sized for it.
inline QFont FormFont() {
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(11);
    return f;
}

// "Ravix v0.2.0": the window's title label and the About box name the
// version --version prints, the one the build was made as.
inline QString VersionTitle() { return QStringLiteral("Ravix v") + QString::fromLatin1(kVersion); }

}  // namespace ravix::gui
