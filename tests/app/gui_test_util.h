// A main window with its two dialogs on a workspace of its own, and seams
// that answer the dialogs and record what would have been shown.
#pragma once

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSpinBox>
#include <QUrl>
#include <QWheelEvent>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/about_dialog.h"
#include "app/main_window.h"
#include "app/picture_widgets.h"
#include "app/progress_dialog.h"
#include "app/ui_seams.h"

struct FakeSeams : ravix::gui::UiSeams {
    QStringList filesToOpen;   // answers to the open dialogs, empty = cancel
    QStringList filesToSave;
    QStringList openFilters;   // the filters the dialogs were given
    QStringList messages;      // "Warnung: text" / "Fehler: text"
    QStringList errorBoxes;
    int quits = 0;
    // Questions asked and the answers given, first first; with no answer
    // left, replacing is allowed and changes are discarded, as before the
    // questions existed.
    QStringList questions;
    QList<bool> replaceAnswers;
    QList<ravix::gui::SaveChangesAnswer> saveChangesAnswers;
    // What the save dialog showed for each name answered.
    QStringList filesShown;

    QString OpenFile(QWidget*, const QString& filter, const QString&) override {
        openFilters << filter;
        return filesToOpen.isEmpty() ? QString() : filesToOpen.takeFirst();
    }
    QString SaveFile(QWidget*, const QString&, const QString&) override {
        return filesToSave.isEmpty() ? QString() : filesToSave.takeFirst();
    }
    QStringList startFolders;  // where the dialogs were told to start
    QString chosenPattern;     // the type the save dialog reports ("*.tif")
    void StartIn(const QString& folder) override { startFolders << folder; }
    QString SaveFileAs(QWidget* parent, const QString& filter, QString* pattern) override {
        if (pattern) *pattern = chosenPattern;
        return SaveFile(parent, filter, QString());
    }
    QStringList saveFilters;  // the filters the save dialogs were given
    QStringList startNames;   // the names the save dialogs started with
    QStringList patternsOffered;  // the types they started in
    QString SaveFiles(QWidget* parent, const QString& filter, const ravix::gui::FilesWritten& filesFor,
                      QString* pattern, const QString& startName) override {
        saveFilters << filter;
        startNames << startName;
        patternsOffered << (pattern ? *pattern : QString());
        const QString typed = SaveFileAs(parent, filter, pattern);
        if (!typed.isEmpty()) filesShown << ravix::gui::FilesWrittenText(filesFor(typed, chosenPattern));
        return typed;
    }
    bool AskReplace(QWidget*, const QString& text) override {
        questions << text;
        return replaceAnswers.isEmpty() || replaceAnswers.takeFirst();
    }
    ravix::gui::SaveChangesAnswer AskSaveChanges(QWidget*, const QString& text) override {
        questions << text;
        return saveChangesAnswers.isEmpty() ? ravix::gui::SaveChangesAnswer::Discard
                                            : saveChangesAnswers.takeFirst();
    }
    void Message(QWidget*, ravix::gui::MessageType type, const QString& text) override {
        messages << (type == ravix::gui::MessageType::Warning ? QStringLiteral("Warnung: ")
                                                              : QStringLiteral("Fehler: ")) +
                        text;
    }
    void ErrorBox(QWidget*, const QString& text) override { errorBoxes << text; }
    void Quit() override { ++quits; }
    // The installed palette the next windows find; none unless a test says.
    static inline QString installedPalette;
    QString InstalledPalette() const override { return installedPalette; }
    QList<QUrl> urlsOpened;
    bool OpenUrl(const QUrl& url) override {
        urlsOpened << url;
        return true;
    }
    // While set, a load or save waits on its thread before it works, and the
    // test looks at the window meanwhile; ReleaseFileWork lets it go on.
    std::mutex fileWorkLock;
    std::condition_variable fileWorkGate;
    bool holdFileWork = false;
    void BeforeFileWork() override {
        std::unique_lock<std::mutex> lock(fileWorkLock);
        fileWorkGate.wait(lock, [this] { return !holdFileWork; });
    }
    void ReleaseFileWork() {
        std::lock_guard<std::mutex> lock(fileWorkLock);
        holdFileWork = false;
        fileWorkGate.notify_all();
    }
    // Answers to the step repeat count's question, first first; none left = cancel.
    QList<int> stepCounts;
    QStringList stepCountQuestions;  // "Blur 3 of 1000": the step, its count, the most allowed
    int AskStepCount(QWidget*, const QString& stepName, int value, int maximum) override {
        stepCountQuestions << QStringLiteral("%1 %2 of %3").arg(stepName).arg(value).arg(maximum);
        return stepCounts.isEmpty() ? 0 : stepCounts.takeFirst();
    }
    // The clock stands still unless a test moves it.
    double clock = 0;
    double Seconds() const override { return clock; }
};

struct Workbench {
    std::unique_ptr<ravix::Workspace> ws = std::make_unique<ravix::Workspace>();
    FakeSeams seams;
    MainWindow main{*ws, &seams};
    AboutDialog about;
    ProgressDialog progress{*ws};

    Workbench() { main.AttachDialogs(&about, &progress); }

    void Show() {
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }
};

// Keys reach the window's shortcuts only while it is the active one.
inline void ActivateMain(Workbench& wb) {
    wb.main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&wb.main));
}

// Settings of their own for a test: a size, splitter or list it leaves
// behind must not reach the other tests.
struct OwnSettings {
    QTemporaryDir folder;
    QString usual = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The settings file and the recent list's (the platform's own format).
    OwnSettings() {
        for (QSettings::Format f : {QSettings::IniFormat, QSettings::NativeFormat})
            QSettings::setPath(f, QSettings::UserScope, folder.path());
    }
    ~OwnSettings() {
        for (QSettings::Format f : {QSettings::IniFormat, QSettings::NativeFormat})
            QSettings::setPath(f, QSettings::UserScope, usual);
    }
};

// A picture opened through the load dialog.
inline void LoadPicture(Workbench& wb, const QString& path) {
    wb.seams.filesToOpen << path;
    wb.main.Controls().loadButton->click();
}

// A file's bytes, empty when it cannot be read.
inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString SamplePath(const char* name) {
    return QDir(QStringLiteral(RAVIX_SAMPLES_DIR)).filePath(QString::fromLatin1(name));
}

inline QTreeWidgetItem* TreeItem(QTreeWidget* tree, const QString& text) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text) return *it;
    return nullptr;
}

// Clicks a node as the user would: its category opened, the node in view.
inline QPoint ShowTreeItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    if (item->parent()) item->parent()->setExpanded(true);
    tree->scrollToItem(item);
    return tree->visualItemRect(item).center();
}

inline void ClickTreeItem(QTreeWidget* tree, const QString& text) {
    QTreeWidgetItem* item = TreeItem(tree, text);
    QVERIFY2(item, qPrintable(text));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ShowTreeItem(tree, item));
}

inline void DoubleClickTreeItem(QTreeWidget* tree, const QString& text) {
    QTreeWidgetItem* item = TreeItem(tree, text);
    QVERIFY2(item, qPrintable(text));
    const QPoint at = ShowTreeItem(tree, item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// A filter chosen in the tree and run `times` times, to its end.
inline void RunFilter(Workbench& wb, const QString& filter, int times) {
    ClickTreeItem(wb.main.Controls().filterTree, filter);
    wb.main.Controls().repeatCount->setValue(times);
    wb.main.Controls().useFilterButton->click();
    QTRY_VERIFY(!wb.main.CalculationRunning());
}

// A move with the left button held, as during a drag.
// Wheel steps (120 eighths of a degree each) at a point of a widget.
inline void Wheel(QWidget* w, QPoint at, int steps) {
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

inline void DragTo(QWidget* w, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// What the window answered to a drag of files and its drop.
struct DropReply {
    bool enterAccepted = false;
    Qt::DropAction enterAction = Qt::IgnoreAction;
    bool moveAccepted = false;
    Qt::DropAction moveAction = Qt::IgnoreAction;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Drags the files over the target and drops them, offering the actions a
// file manager offers; the modifiers decide the action Qt proposes. The
// drop's work, which the window leaves until the drop is over, is done
// before this returns.
inline DropReply DropFiles(QWidget* target, const QStringList& paths, Qt::DropActions offered = Qt::CopyAction,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    DropReply reply;
    QDragEnterEvent enter(QPoint(100, 100), offered, &mime, Qt::LeftButton, modifiers);
    enter.ignore();
    QApplication::sendEvent(target, &enter);
    reply.enterAccepted = enter.isAccepted();
    reply.enterAction = enter.dropAction();
    QDragMoveEvent move(QPoint(110, 100), offered, &mime, Qt::LeftButton, modifiers);
    move.ignore();
    QApplication::sendEvent(target, &move);
    reply.moveAccepted = move.isAccepted();
    reply.moveAction = move.dropAction();
    QDropEvent drop(QPointF(110, 100), offered, &mime, Qt::LeftButton, modifiers);
    drop.ignore();
    QApplication::sendEvent(target, &drop);
    reply.dropAccepted = drop.isAccepted();
    reply.dropAction = drop.dropAction();
    QCoreApplication::processEvents();
    return reply;
}
