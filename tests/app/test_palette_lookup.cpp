// Start-up palette: the working folder's GRAY2.PAL wins; the installed copy
// under <bin>/../share/ravix serves only when the working folder has none.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/palette_lookup.h"
#include "core/files/io_error.h"

namespace {

// A palette of one colour; 767 bytes make it one byte short.
void WritePalette(const QString& path, char r, char g, char b, int size = 768) {
    QByteArray bytes;
    // 256 entries of three bytes make 768; a size of 767 cuts off the last blue value.
    for (int i = 0; i < 256; ++i) bytes.append(r).append(g).append(b);
    QFile f(path);
    // Creates the parent folders first, since opening a file for writing does not, and share/ravix
    // does not exist yet in the test's root.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes.left(size));
}

}  // namespace

class PaletteLookupTest : public QObject {
    Q_OBJECT

private slots:
    void installedPathIsBesideTheProgram() {
        QCOMPARE(ravix::gui::InstalledPalettePath(QStringLiteral("/opt/x/bin")),
                 QStringLiteral("/opt/x/share/ravix/GRAY2.PAL"));
    }

    void lookup_data() {
        QTest::addColumn<QString>("inWorkingFolder");  // "", "white", "short"
        QTest::addColumn<bool>("installed");           // a red palette under share/ravix
        QTest::addColumn<int>("firstLutEntry");        // -1: load fails
        QTest::addColumn<QString>("error");
        // Components go up to 63 and are packed to five bits each: white 63, 63, 63 becomes
        // 0x7FFF, and red 63, 0, 0 becomes 0x7C00.
        QTest::newRow("working folder wins") << "white" << true << 0x7FFF << "";
        QTest::newRow("installed copy when none here") << "" << true << 0x7C00 << "";
        QTest::newRow("neither: not found as before") << "" << false << -1 << "Datei nicht gefunden.";
        QTest::newRow("short file here is reported, no fallback")
            << "short" << true << -1 << "Versuch hinter dem Dateiende zu lesen.";
    }

    void lookup() {
        QFETCH(QString, inWorkingFolder);
        QFETCH(bool, installed);
        QFETCH(int, firstLutEntry);
        QFETCH(QString, error);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString work = root.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(work));
        if (inWorkingFolder == QLatin1String("white")) WritePalette(work + "/GRAY2.PAL", 63, 63, 63);
        if (inWorkingFolder == QLatin1String("short")) WritePalette(work + "/GRAY2.PAL", 63, 63, 63, 767);
        const QString copy = ravix::gui::InstalledPalettePath(root.filePath(QStringLiteral("bin")));
        if (installed) WritePalette(copy, 63, 0, 0);

        auto ws = std::make_unique<ravix::Workspace>();
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        QString got;
        try {
            ravix::gui::LoadStartupPalette(*ws, copy);
        } catch (const ravix::IoError& e) {
            got = QString::fromStdString(ravix::ErrorBoxText(e));
        }
        QString message;
        if (!got.isEmpty()) {
            try {
                ravix::gui::LoadStartupPalette(*ws, copy);
            } catch (const ravix::IoError& e) {
                message = ravix::gui::StartupPaletteMessage(e, copy);
            }
        }
        const QString workShown = QDir::currentPath();
        QDir::setCurrent(previous);

        QCOMPARE(got, error);
        // The box names what it looked for and where, or the file that failed.
        if (inWorkingFolder.isEmpty() && !installed)
            QCOMPARE(message, error + QStringLiteral("\nGRAY2.PAL was looked for in %1 and in %2.")
                                          .arg(workShown, root.filePath(QStringLiteral("share/ravix"))));
        if (inWorkingFolder == QLatin1String("short")) QCOMPARE(message, error + "\n" + workShown + "/GRAY2.PAL");
        const int expected = firstLutEntry < 0 ? 0 : firstLutEntry;  // a failed load leaves the table zero
        QCOMPARE(int(ws->GreyLut[0]), expected);
        QCOMPARE(int(ws->GreyLut[255]), expected);
    }
};

// A core application is enough here, as the test creates no widgets.
QTEST_GUILESS_MAIN(PaletteLookupTest)
#include "test_palette_lookup.moc"
