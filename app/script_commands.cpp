// The script panel's editing: steps dragged or moved with Alt+Up and
// Alt+Down, a step's repeat count, and Ctrl+Z in the panel for the script's
// own undo. The steps and their undo are the core's ScriptEditor.
#include <QAbstractItemModel>
#include <QAction>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListWidget>

#include "app/command_text.h"
#include "app/main_window.h"
#include "core/engine/catalogue.h"

using namespace ravix;
using namespace ravix::gui;

void MainWindow::ConnectScriptPanel() {
    QListWidget* list = ui_.scriptList;
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDropIndicatorShown(true);
    // After the window's keys filter, so this one sees the keys first.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list, &QListWidget::itemSelectionChanged, this, &MainWindow::UpdateCommandStates);
}

int MainWindow::ChosenScriptStep() const {
    const QList<QListWidgetItem*> selected = ui_.scriptList->selectedItems();
    return selected.isEmpty() ? -1 : ui_.scriptList->row(selected.constFirst());
}

void MainWindow::ShowScript(int chosen) {
    // Rows are written over in place, so the list keeps its scroll and, for
    // an appended step, its selection.
    QListWidget* list = ui_.scriptList;
    const std::vector<ScriptStep> steps = script_.Steps();
    const int n = static_cast<int>(steps.size());
    while (list->count() > n) delete list->takeItem(list->count() - 1);
    for (int k = 0; k < n; ++k) {
        if (k == list->count()) list->addItem(new QListWidgetItem);
        const ScriptStep& step = steps[static_cast<std::size_t>(k)];
        list->item(k)->setText(Qs(ScriptStepText(step)));
        list->item(k)->setToolTip(step.index < kFilterCount ? Qs(CatalogueRow(step.index).summary) : QString());
    }
    if (chosen < 0 || chosen >= n)
        list->selectionModel()->clear();
    else if (ChosenScriptStep() != chosen)
        list->setCurrentRow(chosen);
    UpdateCommandStates();
}

void MainWindow::moveScriptStep(int by) {
    const int from = ChosenScriptStep();
    if (Busy() || from < 0) return;
    if (script_.Move(from, from + by)) ShowScript(from + by);
}

void MainWindow::setStepCount() {
    const int row = ChosenScriptStep();
    if (Busy() || row < 0) return;
    const ScriptStep step = script_.Steps()[static_cast<std::size_t>(row)];
    const int others = ws_.ScriptLength - step.count;
    const int count = seams_->AskStepCount(this, Qs(FilterName(step.index)), step.count, kScriptCapacity - others);
    if (count > 0 && script_.SetCount(row, count)) ShowScript(row);
}

void MainWindow::undoScriptEdit() {
    if (!Busy() && script_.Undo()) ShowScript(ChosenScriptStep());
}

void MainWindow::redoScriptEdit() {
    if (!Busy() && script_.Redo()) ShowScript(ChosenScriptStep());
}

bool MainWindow::ScriptPanelEvent(QObject* watched, QEvent* e) {
    QListWidget* list = ui_.scriptList;
    if (!list) return false;
    // In the script list the undo keys are the script's while it has an edit
    // to take back (or redo); then, and everywhere else, the runs' (the Edit
    // menu's Undo and Redo), as they always were.
    if (watched == list && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(e)->keyCombination());
        const bool undo = ui_.undoItem->shortcuts().contains(pressed) && script_.CanUndo();
        const bool redo = ui_.redoItem->shortcuts().contains(pressed) && script_.CanRedo();
        if (!undo && !redo) return false;
        e->accept();
        if (e->type() == QEvent::KeyPress) undo ? undoScriptEdit() : redoScriptEdit();
        return true;
    }
    // A step dragged within the list (Qt lets no other drag in) moves where
    // it is dropped. Qt would move the row itself; the script moves instead
    // and the list is made again from it.
    if (watched == list->viewport() && e->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(e);
        if (drop->source() != list) return false;
        // Not a move for Qt, or it would take the dragged rows out of the new list.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        DropScriptStep(drop->position().toPoint());
        return true;
    }
    return false;
}

bool MainWindow::DropScriptStep(QPoint at) {
    QListWidget* list = ui_.scriptList;
    const int from = ChosenScriptStep();
    if (Busy() || from < 0) return false;
    // Above the middle of a row: before it; below: after it; below the rows: last.
    const QModelIndex over = list->indexAt(at);
    const int before =
        over.isValid() ? over.row() + (at.y() > list->visualRect(over).center().y() ? 1 : 0) : list->count();
    const int to = before > from ? before - 1 : before;
    if (!script_.Move(from, to)) return false;
    ShowScript(to);
    return true;
}
