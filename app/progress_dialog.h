// The modal dialog shown while a calculation runs.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ravix {
struct Document;
}

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAbortResult = 3;

    // Abort reaches the worker through the document's flag.
    explicit ProgressDialog(ravix::Document& document, QWidget* parent = nullptr);

    // Closes the dialog because the worker has ended (not an Abort).
    void CloseForFinish();
    // The bar at `position`, `text` ("Pass 3 of 10, about 5 s left") on it.
    void ShowProgress(int position, const QString& text);

    QLabel* messageLabel = nullptr;
    QProgressBar* progressBar;
    QPushButton* abortButton;

public slots:
    void abortCalculation();
    // Escape, the close box and the system menu count as Abort.
    void reject() override;

protected:
    void changeEvent(QEvent* e) override;

private:
    // Places messageLabel so its whole text shows in the fixed client area.
    void FitLabel();

    ravix::Document& document_;
};
