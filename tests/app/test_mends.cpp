// Faults a user's walk through the workbench found, each with what it does
// now: maximise and restore, the recent list after a picture is gone, Save
// As's type, name and labels, the split divider, the progress dialog's
// place, a new picture fitted, the unsaved question's keys, history lines.
#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/gui_test_util.h"
#include "app/history_view.h"
#include "app/recent_pictures.h"

class MendsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }

    void maximiseAndRestoreKeepTheSizeBefore() {
        OwnSettings own;
        const QSize normal(700, 520);
        {
            Workbench wb;
            wb.Show();
            wb.main.resize(normal);
            ActivateMain(wb);
            QTest::keyClick(&wb.main, Qt::Key_F11);
            QTRY_VERIFY(wb.main.isMaximized());
            QTest::keyClick(&wb.main, Qt::Key_F11);
            QTRY_VERIFY(!wb.main.isMaximized());
            QTRY_COMPARE(wb.main.size(), normal);
            // The window manager's button, then the program closed maximised.
            wb.main.setWindowState(Qt::WindowMaximized);
            QTRY_VERIFY(wb.main.isMaximized());
            QVERIFY(wb.main.close());
        }
        Workbench wb;
        wb.Show();
        QTRY_VERIFY(wb.main.isMaximized());
        QTest::mouseDClick(wb.main.Controls().skinImage, Qt::LeftButton, {}, QPoint(300, 15));
        QTRY_VERIFY(!wb.main.isMaximized());
        QTRY_COMPARE(wb.main.size(), normal);
    }

    void aGonePictureLeavesTheRecentListWhateverItsKind_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("classic") << "GONE.VGA";
        QTest::newRow("PNG") << "gone.png";
        QTest::newRow("TIFF") << "gone.tif";
        QTest::newRow("PGM") << "gone.pgm";
    }

    void aGonePictureLeavesTheRecentListWhateverItsKind() {
        QFETCH(QString, name);
        OwnSettings own;
        QVERIFY(QSettings(QStringLiteral("Ravix"), QStringLiteral("Ravix")).fileName().startsWith(own.folder.path()));
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        ravix::gui::RememberRecentPicture(path);
        Workbench wb;
        QVERIFY(ravix::gui::RecentPictures().contains(path));
        QVERIFY(!wb.main.OpenPictureFile(path));
        QVERIFY(!ravix::gui::RecentPictures().contains(path));
        // Through the load dialog too.
        ravix::gui::RememberRecentPicture(path);
        LoadPicture(wb, path);
        QVERIFY(!ravix::gui::RecentPictures().contains(path));
    }

    void saveAsRemembersTheTypeAndNamesTheNewFile() {
        OwnSettings own;
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        wb.main.resize(1280, 1024);
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        const QString path = dir.filePath(QStringLiteral("portrait.tif"));
        wb.seams.filesToSave << path;
        wb.seams.chosenPattern = QStringLiteral("*.tif");
        wb.main.Controls().savePictureAsItem->trigger();
        // The first time: the picture's own name, no type yet.
        QCOMPARE(wb.seams.startNames.value(0), QStringLiteral("PORTRAIT"));
        QVERIFY(QFileInfo::exists(path));
        QVERIFY2(wb.main.Controls().loadedNameLabel->text().endsWith(QStringLiteral("portrait.tif")),
                 qPrintable(wb.main.Controls().loadedNameLabel->text()));
        QVERIFY2(wb.main.Controls().statusLine->text().startsWith(QStringLiteral("portrait.tif  ")),
                 qPrintable(wb.main.Controls().statusLine->text()));
        // The next Save As starts in that type, with the name in it.
        wb.seams.filesToSave << dir.filePath(QStringLiteral("again.tif"));
        wb.main.Controls().savePictureAsItem->trigger();
        QCOMPARE(wb.seams.patternsOffered.value(1), QStringLiteral("*.tif"));
        QCOMPARE(wb.seams.startNames.value(1), QStringLiteral("portrait.tif"));
    }

    void theSplitDividerStartsInTheMiddle() {
        Workbench wb;
        wb.Show();
        wb.main.resize(1280, 1024);
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        wb.main.ShowCompare(ravix::CompareMode::Split);
        const QRect view = wb.main.Controls().skinImage->PictureViewArea();
        QCOMPARE(wb.ws->View.SplitX(), view.left() + view.width() / 2);
        // Moved, it stays where the user put it when the window changes.
        wb.ws->View.SetSplitX(view.left() + 100);
        wb.main.resize(1400, 1000);
        QCOMPARE(wb.ws->View.SplitX(), view.left() + 100);
    }

    void theProgressDialogIsCentredOnTheWindow() {
        Workbench wb;
        wb.Show();
        wb.main.resize(1000, 700);
        wb.main.move(wb.main.pos() + QPoint(37, 21));
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QPoint centre;
        QTimer::singleShot(0, &wb.progress, [&] {
            centre = wb.progress.geometry().center();
            wb.progress.abortButton->click();
        });
        RunFilter(wb, QStringLiteral("Lighten"), 1000);
        QCOMPARE(centre, wb.main.geometry().center());
    }

    void aNewPictureOpensFitted() {
        Workbench wb;
        wb.Show();
        wb.main.resize(1280, 1024);
        QVERIFY(wb.main.OpenPictureFile(SamplePath("PORTRAIT.VGA")));
        wb.main.Controls().actions["ZoomInItem"]->trigger();
        QVERIFY(!wb.ws->View.Fitted());
        QVERIFY(wb.main.OpenPictureFile(SamplePath("TEXTURE.VGA")));  // 320 x 200 as well
        QVERIFY(wb.ws->View.Fitted());
        wb.main.Controls().actions["ZoomInItem"]->trigger();
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QVERIFY(wb.ws->View.Fitted());
    }

    void theUnsavedQuestionHasKeysOnItsButtons() {
        ravix::gui::QtUiSeams seams;
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons()) texts << b->text();
            box->button(QMessageBox::Cancel)->click();
        });
        QCOMPARE(seams.AskSaveChanges(nullptr, QStringLiteral("Save changes?")), ravix::gui::SaveChangesAnswer::Cancel);
        texts.sort();
        QCOMPARE(texts, (QStringList{"&Cancel", "&Don't save", "&Save"}));
    }

    void longHistoryLinesShowWholeWhereThereIsRoom() {
        Workbench wb;
        wb.Show();
        wb.main.resize(1600, 1000);
        const QString line = QStringLiteral("Marr-Hildreth x 267 of 1000");
        wb.ws->History.Append(line.toStdString());
        QListWidget* history = wb.main.Controls().historyList;
        auto* lines = static_cast<ravix::gui::HistoryLineDelegate*>(history->itemDelegate());
        QCOMPARE(lines->ShownText(history->model()->index(0, 0)), line);
    }
};

QTEST_MAIN(MendsTest)
#include "test_mends.moc"
