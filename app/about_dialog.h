// The About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* titleLabel;
    QLabel* writtenByLabel;
    QLabel* firstAuthorLabel;
    QLabel* secondAuthorLabel;
    QLabel* thirdAuthorLabel;
    QPushButton* okButton;
};
