// Loading and saving off the window's thread: the work runs on a thread of
// its own while the window goes on answering (repaint, zoom, pan); the
// status line says what is done and offers Cancel. Commands that would
// change the picture wait meanwhile (Busy).
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <exception>
#include <thread>

#include "app/main_layout.h"
#include "app/main_window.h"

using namespace ravix::gui;

bool MainWindow::RunFileJob(const QString& text, const std::function<void(const std::atomic<bool>& cancelled)>& work,
                            bool cancellable) {
    EndNotice();
    DropPreview();  // a load replaces the picture it reads
    fileBusy_ = true;
    fileJobCancelled_ = false;
    UpdateCommandStates();
    ShowFileJob(text);
    ui_.cancelFileJobButton->setVisible(cancellable);
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        seams_->BeforeFileWork();
        try {
            work(fileJobCancelled_);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    fileBusy_ = false;
    ShowFileJob(QString());
    UpdateCommandStates();
    UpdateStatusLine();
    if (failure) std::rethrow_exception(failure);
    return !fileJobCancelled_;
}

void MainWindow::cancelFileJob() {
    if (fileBusy_) fileJobCancelled_ = true;
}

// At 640 x 480 the line shows over the loaded file's name only meanwhile.
void MainWindow::ShowFileJob(const QString& text) {
    const bool on = !text.isEmpty();
    ui_.fileJobBar->setVisible(on);
    ui_.cancelFileJobButton->setVisible(on);
    ui_.showLoadedButton->setVisible(!on);
    ui_.splitViewButton->setVisible(!on);
    if (on) {
        if (size() == QSize(640, 480)) ui_.statusLine->setGeometry(ui_.loadedNameLabel->geometry());
        ui_.statusLine->setText(text);
        ui_.statusLine->setVisible(true);
        ui_.statusLine->raise();
    } else {
        ArrangeControls();
    }
}
