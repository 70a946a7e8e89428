// The script panel's editing: Alt+Up / Alt+Down and drops reorder, a step's
// repeat count runs and saves as that many entries, Ctrl+Z in the panel
// undoes script edits (elsewhere it still undoes runs), and a step's tooltip.
#include <QHelpEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QToolTip>

#include "app/gui_test_util.h"
#include "core/engine/catalogue.h"
#include "core/workbench/document.h"

namespace {

QStringList Items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

std::vector<std::uint16_t> Entries(const ravix::Workspace& ws) {
    return {ws.ScriptSteps, ws.ScriptSteps + ws.ScriptLength};
}

void AddSteps(Workbench& wb, std::initializer_list<const char*> nodes) {
    for (const char* node : nodes) DoubleClickTreeItem(wb.main.Controls().filterTree, QString::fromLatin1(node));
}

QByteArray Bytes(const ravix::Picture& p) {
    return QByteArray(reinterpret_cast<const char*>(p.data()), static_cast<qsizetype>(p.size()));
}

// The tip the list shows for a row, asked for as the mouse asks for it.
QString ShownTip(QListWidget* list, int row) {
    QToolTip::hideText();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class ScriptEditorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    void altUpAndAltDownMoveTheChosenStep() {
        Workbench wb;
        wb.Show();
        ActivateMain(wb);
        QListWidget* list = wb.main.Controls().scriptList;
        AddSteps(wb, {"Normal Blur", "Laplace", "Lighten"});
        list->setFocus();
        list->setCurrentRow(2);
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(Items(list), (QStringList{"Blur", "Lighten", "Laplace"}));
        QCOMPARE(Entries(*wb.ws), (std::vector<std::uint16_t>{0, 5, 1}));
        QCOMPARE(list->currentRow(), 1);  // the moved step stays chosen
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);  // at the top: stays
        QCOMPARE(Items(list), (QStringList{"Lighten", "Blur", "Laplace"}));
        QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(Items(list), (QStringList{"Blur", "Lighten", "Laplace"}));
        QCOMPARE(list->currentRow(), 1);
        // Ctrl+Z in the list takes the moves back one by one.
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Items(list), (QStringList{"Lighten", "Blur", "Laplace"}));
    }

    void aDropMovesTheDraggedStep() {
        Workbench wb;
        wb.Show();
        QListWidget* list = wb.main.Controls().scriptList;
        AddSteps(wb, {"Normal Blur", "Laplace", "Lighten"});
        QVERIFY(list->dragEnabled());
        QCOMPARE(list->dragDropMode(), QAbstractItemView::InternalMove);
        list->setCurrentRow(0);
        const QRect last = list->visualItemRect(list->item(2));
        // The lower half of Lighten: after it.
        QVERIFY(wb.main.DropScriptStep(QPoint(last.center().x(), last.bottom() - 1)));
        QCOMPARE(Items(list), (QStringList{"Laplace", "Lighten", "Blur"}));
        QCOMPARE(Entries(*wb.ws), (std::vector<std::uint16_t>{1, 5, 0}));
        QCOMPARE(list->currentRow(), 2);
        // The upper half of Laplace: before it.
        const QRect first = list->visualItemRect(list->item(0));
        QVERIFY(wb.main.DropScriptStep(QPoint(first.center().x(), first.top() + 1)));
        QCOMPARE(Items(list), (QStringList{"Blur", "Laplace", "Lighten"}));
        // Dropped where it is: no edit.
        QVERIFY(!wb.main.DropScriptStep(list->visualItemRect(list->item(0)).center()));
    }

    void ctrlZInThePanelRestoresADeletedStepAndAClearedScript() {
        Workbench wb;
        wb.Show();
        ActivateMain(wb);
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        RunFilter(wb, QStringLiteral("Lighten"), 1);
        const QByteArray lightened = Bytes(wb.ws->CurrentPicture);
        QListWidget* list = wb.main.Controls().scriptList;
        AddSteps(wb, {"Normal Blur", "Laplace", "Lighten"});
        list->setCurrentRow(0);
        wb.main.Controls().deleteStepButton->click();
        QCOMPARE(Items(list), (QStringList{"Laplace", "Lighten"}));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Items(list), (QStringList{"Blur", "Laplace", "Lighten"}));
        QCOMPARE(Entries(*wb.ws), (std::vector<std::uint16_t>{0, 1, 5}));
        QCOMPARE(Bytes(wb.ws->CurrentPicture), lightened);  // the run is not undone

        wb.main.Controls().clearScriptButton->click();
        QCOMPARE(list->count(), 0);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Items(list), (QStringList{"Blur", "Laplace", "Lighten"}));
        QCOMPARE(wb.ws->ScriptLength, 3);
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // redo: cleared again
        QCOMPARE(list->count(), 0);
        QTest::keyClick(list, Qt::Key_Y, Qt::ControlModifier);  // no script edit left to redo
        QCOMPARE(wb.ws->ScriptLength, 0);
        QCOMPARE(Bytes(wb.ws->CurrentPicture), lightened);

        // Outside the panel Ctrl+Z still undoes the run, and leaves the script.
        wb.main.Controls().filterTree->setFocus();
        QTest::keyClick(wb.main.Controls().filterTree, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Bytes(wb.ws->CurrentPicture), Bytes(wb.ws->LoadedPicture));
        QCOMPARE(wb.ws->ScriptLength, 0);
    }

    void aStepsTooltipIsItsFiltersSummary() {
        Workbench wb;
        wb.Show();
        QListWidget* list = wb.main.Controls().scriptList;
        AddSteps(wb, {"Normal Blur", "Laplace"});
        for (int row : {0, 1}) {
            const unsigned index = wb.ws->ScriptSteps[row];
            QCOMPARE(ShownTip(list, row), QString::fromUtf8(ravix::CatalogueRow(index).summary));
        }
        QVERIFY(ShownTip(list, 0) != ShownTip(list, 1));
    }

    // Blur x 3 is three passes of Blur when it runs and three entries when saved;
    // read back, the three entries are a step each, as the list always showed a file.
    void blurTimesThreeRunsThreePassesAndSavesThreeEntries() {
        Workbench wb;
        wb.Show();
        ActivateMain(wb);
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QListWidget* list = wb.main.Controls().scriptList;
        AddSteps(wb, {"Normal Blur", "Laplace"});
        list->setCurrentRow(0);
        wb.seams.stepCounts << 3;
        QTest::keyClick(list, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(wb.seams.stepCountQuestions, QStringList{QStringLiteral("Blur 1 of 999")});
        QCOMPARE(Items(list), (QStringList{"Blur x 3", "Laplace"}));
        wb.main.Controls().scriptList->setCurrentRow(1);
        wb.main.Controls().deleteStepButton->click();
        QCOMPARE(Items(list), QStringList{"Blur x 3"});

        auto expected = std::make_unique<ravix::Workspace>();
        expected->CurrentPicture = wb.ws->LoadedPicture;
        for (int pass = 0; pass < 3; ++pass) ravix::DispatchFilter(*expected, 0);
        wb.main.Controls().runScriptButton->click();
        QTRY_VERIFY(!wb.main.CalculationRunning());
        QCOMPARE(Bytes(wb.ws->CurrentPicture), Bytes(expected->CurrentPicture));
        QCOMPARE(wb.progress.progressBar->maximum(), 2);
        QCOMPARE(wb.main.Controls().historyList->item(0)->text(),
                 QStringLiteral("Script (3 steps): Blur, Blur, Blur"));

        const QString path = tmp_.filePath(QStringLiteral("BLUR3.OMS"));
        wb.seams.filesToSave << path;
        wb.main.Controls().saveScriptButton->click();
        QCOMPARE(FileBytes(path), QByteArray("\x03\x00\x00\x00\x00\x00\x00\x00", 8));
        wb.seams.filesToOpen << path;
        wb.main.Controls().loadScriptButton->click();
        QCOMPARE(Items(list), (QStringList{"Blur", "Blur", "Blur"}));
        const QString again = tmp_.filePath(QStringLiteral("AGAIN.OMS"));
        wb.seams.filesToSave << again;
        wb.main.Controls().saveScriptButton->click();
        QCOMPARE(FileBytes(again), FileBytes(path));
        // Cancelling the question changes nothing.
        list->setCurrentRow(0);
        wb.main.Controls().actions["StepCountItem"]->trigger();
        QCOMPARE(Items(list), (QStringList{"Blur", "Blur", "Blur"}));
    }

private:
    QTemporaryDir tmp_;
};

QTEST_MAIN(ScriptEditorTest)
#include "test_script_editor.moc"
