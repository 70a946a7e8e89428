// Program start: the three forms, created once in this order, then the
// event loop. Nothing is saved on the way out.
#include <QApplication>

#include "app/aboutform.h"
#include "app/mainform.h"
#include "app/progressform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravix"));

    ravix::Workspace& ws = ravix::TheWorkspace();
    TMainForm mainForm(ws);
    TAboutForm aboutForm;
    TProgressForm progressForm(ws);
    mainForm.AttachForms(&aboutForm, &progressForm);

    mainForm.show();
    return app.exec();
}
