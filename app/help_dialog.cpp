#include "app/help_dialog.h"

#include <QTextBrowser>
#include <QVBoxLayout>

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    page_ = new QTextBrowser(this);
    page_->setObjectName(QStringLiteral("HelpPage"));
    page_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(page_);
    resize(640, 520);
}

void HelpDialog::ShowPage(const QString& title, const QString& html) {
    setWindowTitle(title);
    page_->setHtml(html);
    show();
    raise();
    activateWindow();
}

QString HelpDialog::PageText() const { return page_->toPlainText(); }
