// Settings shared by the three forms.
#pragma once

#include <QFont>
#include <QStringList>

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

}  // namespace ravix::gui
