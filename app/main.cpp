// Program start: the three windows, created once in this order, then the
// event loop. Nothing is saved on the way out unless the user says so.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <memory>

#include "app/about_dialog.h"
#include "app/actions.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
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
    const QCommandLineOption keysOption(QStringLiteral("keys"),
                                        QStringLiteral("Print every command's keys, menu and name, and leave."));
    parser.addOption(keysOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Picture to open."), QStringLiteral("[FILE]"));
    parser.process(app);
    if (parser.isSet(keysOption)) {
        std::fputs(ravix::gui::KeysPlainText().toUtf8().constData(), stdout);
        return 0;
    }
    // A bad RAVIX_THREADS or RAVIX_CPU is said where it was set.
    for (const std::string& warning : ravix::ReadEnvironmentSettings()) std::fprintf(stderr, "%s\n", warning.c_str());

    // The open document and its view, for as long as the window lives.
    const auto ws = std::make_unique<ravix::Workspace>();
    MainWindow mainWindow(*ws);
    AboutDialog aboutDialog;
    ProgressDialog progressDialog(*ws);
    mainWindow.AttachDialogs(&aboutDialog, &progressDialog);

    mainWindow.show();
    // A picture named on the command line opens as a dropped one does.
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty())
        mainWindow.OpenPictureFile(files.constFirst());
    return app.exec();
}
