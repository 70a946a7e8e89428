#include "app/about_dialog.h"

#include <QLabel>
#include <algorithm>
#include <QPushButton>

#include "app/forms_common.h"

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About..."));
    setFont(ravix::gui::FormFont());
    setFixedSize(234, 154);
    move(190, 101);

    auto label = [this](const char* name, const QString& text, QRect geometry) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return l;
    };
    titleLabel = label("Label1", ravix::gui::VersionTitle(), QRect(33, 8, 162, 37));
    QFont big = ravix::gui::FormFont();
    big.setPixelSize(32);
    titleLabel->setFont(big);
    // The version may be longer than the box was drawn for: shrink the face
    // until it fits rather than clip it.
    while (big.pixelSize() > 11 && titleLabel->fontMetrics().horizontalAdvance(titleLabel->text()) > width() - 4) {
        big.setPixelSize(big.pixelSize() - 1);
        titleLabel->setFont(big);
    }
    if (titleLabel->fontMetrics().horizontalAdvance(titleLabel->text()) > titleLabel->width())
        titleLabel->setGeometry(2, 8, width() - 4, 37);
    writtenByLabel = label("Label2", QStringLiteral("Written by"), QRect(90, 48, 48, 13));
    firstAuthorLabel = label("Label3", QStringLiteral("Anna Lindner"), QRect(68, 72, 92, 13));
    secondAuthorLabel = label("Label4", QStringLiteral("Kai Ebert"), QRect(79, 88, 69, 13));
    thirdAuthorLabel = label("Label5", QStringLiteral("Moritz Reuter"), QRect(63, 104, 101, 13));
    // The fixed label boxes are sized for the original face; let wider
    // fallback faces overflow sideways rather than clip.
    for (QLabel* l : {writtenByLabel, firstAuthorLabel, secondAuthorLabel, thirdAuthorLabel}) {
        const int w = std::max(l->width(), l->sizeHint().width());
        l->setGeometry(l->x() + l->width() / 2 - w / 2, l->y(), w, l->height());
    }

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setGeometry(76, 128, 82, 22);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}
