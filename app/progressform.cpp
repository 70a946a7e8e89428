#include "app/progressform.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/forms_common.h"
#include "workspace/workspace.h"

TProgressForm::TProgressForm(ravix::Workspace& ws, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ws_(ws) {
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Calculation in progress..."));
    setFont(ravix::gui::FormFont());
    setFixedSize(352, 85);
    move(317, 243);
    setModal(true);

    Label1 = new QLabel(
        QStringLiteral("Calculation in progress - please wait or click abort to abort calculation."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 8);
    Label1->resize(Label1->sizeHint());

    CalcProgress = new QProgressBar(this);
    CalcProgress->setObjectName(QStringLiteral("CalcProgress"));
    CalcProgress->setGeometry(8, 32, 337, 16);
    CalcProgress->setTextVisible(false);
    CalcProgress->setRange(0, 0);

    AbortBtn = new QPushButton(QStringLiteral("&Abort"), this);
    AbortBtn->setObjectName(QStringLiteral("AbortBtn"));
    AbortBtn->setGeometry(123, 56, 105, 25);
    connect(AbortBtn, &QPushButton::clicked, this, &TProgressForm::AbortBtnClick);
}

void TProgressForm::AbortBtnClick() {
    ws_.AbortRequested = true;
    done(kAbortResult);
}

void TProgressForm::reject() { AbortBtnClick(); }

void TProgressForm::CloseForFinish() {
    if (isVisible()) done(QDialog::Accepted);
}
