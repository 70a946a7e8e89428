// Loading and saving off the window's thread: the window answers while a
// save or load waits (held on its thread by the seams), Cancel keeps the
// old file or the old picture, a full disk says so and keeps the picture.
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "app/gui_test_util.h"

namespace {

// Runs `during` once the window shows the held job, then lets the job go.
void WhileHeld(Workbench& wb, bool* sawJob, const std::function<void()>& during) {
    wb.seams.holdFileWork = true;
    QTimer::singleShot(0, &wb.main, [&wb, sawJob, during] {
        *sawJob = QTest::qWaitFor([&] { return wb.main.FileJobRunning(); });
        if (*sawJob) during();
        wb.seams.ReleaseFileWork();
    });
}

}  // namespace

class FileJobsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }

    void theWindowAnswersDuringASave() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        wb.main.resize(1600, 1000);
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        RunFilter(wb, QStringLiteral("Lighten"), 2);
        QVERIFY(wb.main.HasUnsavedChanges());
        wb.main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wb.main));
        const QString path = dir.filePath(QStringLiteral("p.png"));
        wb.seams.filesToSave << path;
        wb.seams.chosenPattern = QStringLiteral("*.png");
        bool saw = false, zoomed = false, runBlocked = false;
        QString status;
        bool cancelShown = false;
        WhileHeld(wb, &saw, [&] {
            status = wb.main.Controls().statusLine->text();
            cancelShown = wb.main.Controls().cancelFileJobButton->isVisible();
            // The view's keys zoom meanwhile; the picture's commands wait.
            QTest::keyClick(wb.main.Controls().filterTree, Qt::Key_Plus);
            zoomed = !wb.ws->View.Fitted();
            runBlocked = !wb.main.Controls().useFilterItem->isEnabled();
            wb.main.Controls().undoItem->trigger();
        });
        wb.main.Controls().savePictureAsItem->trigger();
        QVERIFY(saw);
        QCOMPARE(status, QStringLiteral("Saving p.png ..."));
        QVERIFY(cancelShown);
        QVERIFY(zoomed);
        QVERIFY(runBlocked);
        QVERIFY(!wb.main.FileJobRunning());
        QVERIFY(!wb.main.Controls().cancelFileJobButton->isVisible());
        QVERIFY(QFileInfo::exists(path));
        // The undo asked for during the save did not change the picture saved.
        QVERIFY(!wb.main.HasUnsavedChanges());
        QVERIFY(wb.main.Controls().useFilterItem->isEnabled());
    }

    void aCancelledSaveLeavesTheOldFile() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        RunFilter(wb, QStringLiteral("Lighten"), 1);
        const QString path = dir.filePath(QStringLiteral("p.png"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        wb.seams.filesToSave << path;
        wb.seams.chosenPattern = QStringLiteral("*.png");
        bool saw = false;
        WhileHeld(wb, &saw, [&] { wb.main.Controls().cancelFileJobButton->click(); });
        wb.main.Controls().savePictureAsItem->trigger();
        QVERIFY(saw);
        QCOMPARE(FileBytes(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p.png")});
        QVERIFY(wb.main.HasUnsavedChanges());
        QVERIFY(wb.seams.errorBoxes.isEmpty());
    }

    void aFullDiskSaysSoAndKeepsThePicture() {
        Workbench wb;
        wb.Show();
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        RunFilter(wb, QStringLiteral("Lighten"), 1);
        const ravix::Picture before = wb.ws->CurrentPicture;
        wb.seams.filesToSave << QStringLiteral("/dev/full");
        wb.seams.chosenPattern = QStringLiteral("*.tif");
        wb.main.Controls().savePictureAsItem->trigger();
        QCOMPARE(wb.seams.errorBoxes, QStringList{QStringLiteral("Zu wenig Speicherplatz.\n/dev/full")});
        QVERIFY(wb.ws->CurrentPicture == before);
        QVERIFY(wb.main.HasUnsavedChanges());
    }

    // A cancelled load leaves the picture that was open.
    void aCancelledLoadKeepsThePicture() {
        Workbench wb;
        wb.Show();
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        const ravix::Picture before = wb.ws->CurrentPicture;
        const QString name = wb.main.Controls().loadedNameLabel->text();
        bool saw = false;
        QString status;
        WhileHeld(wb, &saw, [&] {
            status = wb.main.Controls().statusLine->text();
            wb.main.Controls().cancelFileJobButton->click();
        });
        QVERIFY(!wb.main.OpenPictureFile(SamplePath("TEXTURE.VGA")));
        QVERIFY(saw);
        QCOMPARE(status, QStringLiteral("Loading TEXTURE.VGA ..."));
        QVERIFY(wb.ws->CurrentPicture == before);
        QCOMPARE(wb.main.Controls().loadedNameLabel->text(), name);
        QVERIFY(wb.seams.messages.isEmpty());
    }
};

QTEST_MAIN(FileJobsTest)
#include "test_file_jobs.moc"
