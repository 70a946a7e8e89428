#include "app/progressform.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/forms_common.h"
#include "workspace/workspace.h"

namespace {
constexpr int kLabelLeft = 8;
constexpr int kLabelTop = 8;
constexpr int kBarTop = 32;
}  // namespace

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
    FitLabel();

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

// The sentence is about as wide as the dialog in the stand-in face: it keeps
// its place when it fits there, moves towards the edges when that is enough,
// and wraps above the progress bar only when one line cannot hold it.
void TProgressForm::FitLabel() {
    Label1->setWordWrap(false);  // measured as one line
    const QFontMetrics fm(Label1->font());
    const int textWidth = std::max(fm.horizontalAdvance(Label1->text()), Label1->sizeHint().width());
    const int lineHeight = Label1->sizeHint().height();
    if (kLabelLeft + textWidth + kLabelLeft <= width()) {
        Label1->setGeometry(kLabelLeft, kLabelTop, textWidth, lineHeight);
    } else if (textWidth + 2 <= width()) {
        Label1->setGeometry((width() - textWidth) / 2, kLabelTop, textWidth, lineHeight);
    } else {
        Label1->setWordWrap(true);
        const int wrapWidth = width() - 2 * kLabelLeft;
        const int height = Label1->heightForWidth(wrapWidth);
        Label1->setGeometry(kLabelLeft, std::max(0, std::min(kLabelTop, kBarTop - height)), wrapWidth, height);
    }
}

void TProgressForm::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() == QEvent::FontChange && Label1) FitLabel();
}
