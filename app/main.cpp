// Program start: the three forms, created once in this order, then the
// event loop. Nothing is saved on the way out unless the user says so.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <memory>

#include "app/aboutform.h"
#include "app/mainform.h"
#include "app/progressform.h"
#include "core/engine/passes.h"
#include "core/version.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravix"));
    QApplication::setApplicationVersion(QString::fromLatin1(ravix::kVersion));

    // --help and --version print and leave before any window exists.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Desktop workbench for grey-level picture filters."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Picture to open."), QStringLiteral("[FILE]"));
    parser.process(app);
    // A bad RAVIX_THREADS or RAVIX_CPU is said where it was set.
    for (const std::string& warning : ravix::ReadEnvironmentSettings()) std::fprintf(stderr, "%s\n", warning.c_str());

    // The open document and its view, for as long as the window lives.
    const auto ws = std::make_unique<ravix::Workspace>();
    TMainForm mainForm(*ws);
    TAboutForm aboutForm;
    TProgressForm progressForm(*ws);
    mainForm.AttachForms(&aboutForm, &progressForm);

    mainForm.show();
    // A picture named on the command line opens as a dropped one does.
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty())
        mainForm.OpenPictureFile(files.constFirst());
    return app.exec();
}
