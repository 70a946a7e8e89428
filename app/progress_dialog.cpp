#include "app/progress_dialog.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/forms_common.h"
#include "core/workbench/workspace.h"

namespace {
constexpr int kLabelLeft = 8;
constexpr int kLabelTop = 8;
constexpr int kBarTop = 32;
}  // namespace

ProgressDialog::ProgressDialog(ravix::Document& document, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      document_(document) {
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Calculation in progress..."));
    setFont(ravix::gui::FormFont());
    setFixedSize(352, 85);
    move(317, 243);
    setModal(true);

    messageLabel = new QLabel(
        QStringLiteral("Calculation in progress - please wait or click abort to abort calculation."), this);
    messageLabel->setObjectName(QStringLiteral("Label1"));
    FitLabel();

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("CalcProgress"));
    progressBar->setGeometry(8, 32, 337, 16);
    // The bar carries the pass and the time left as its text.
    progressBar->setTextVisible(true);
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setRange(0, 0);

    abortButton = new QPushButton(QStringLiteral("&Abort"), this);
    abortButton->setObjectName(QStringLiteral("AbortBtn"));
    abortButton->setGeometry(123, 56, 105, 25);
    connect(abortButton, &QPushButton::clicked, this, &ProgressDialog::abortCalculation);
}

void ProgressDialog::abortCalculation() {
    document_.AbortRequested = true;
    done(kAbortResult);
}

void ProgressDialog::reject() { abortCalculation(); }

void ProgressDialog::ShowProgress(int position, const QString& text) {
    progressBar->setValue(position);
    progressBar->setFormat(text);
}

void ProgressDialog::CloseForFinish() {
    if (isVisible()) done(QDialog::Accepted);
}

// The sentence is about as wide as the dialog in the stand-in face: it keeps
// its place when it fits there, moves towards the edges when that is enough,
// and wraps above the progress bar only when one line cannot hold it.
void ProgressDialog::FitLabel() {
    messageLabel->setWordWrap(false);  // measured as one line
    const QFontMetrics fm(messageLabel->font());
    const int textWidth = std::max(fm.horizontalAdvance(messageLabel->text()), messageLabel->sizeHint().width());
    const int lineHeight = messageLabel->sizeHint().height();
    if (kLabelLeft + textWidth + kLabelLeft <= width()) {
        messageLabel->setGeometry(kLabelLeft, kLabelTop, textWidth, lineHeight);
    } else if (textWidth + 2 <= width()) {
        messageLabel->setGeometry((width() - textWidth) / 2, kLabelTop, textWidth, lineHeight);
    } else {
        messageLabel->setWordWrap(true);
        const int wrapWidth = width() - 2 * kLabelLeft;
        const int height = messageLabel->heightForWidth(wrapWidth);
        messageLabel->setGeometry(kLabelLeft, std::max(0, std::min(kLabelTop, kBarTop - height)), wrapWidth, height);
    }
}

void ProgressDialog::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() == QEvent::FontChange && messageLabel) FitLabel();
}
