// The help window: a page at a time (a filter's description, the keys),
// beside the workbench and not in its way.
#pragma once

#include <QDialog>

class QTextBrowser;

class HelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit HelpDialog(QWidget* parent = nullptr);
    // Shows `html` under the caption `title` and brings the window up.
    void ShowPage(const QString& title, const QString& html);
    QString PageText() const;

private:
    QTextBrowser* page_;
};
