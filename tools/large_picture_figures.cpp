// Figures for a large picture in the workbench, run offscreen: a PGM of
// SIDE x SIDE (made when missing), loaded into the main window, Blur run as
// ten steps through the window's runner, each timed from the command to the
// view's paint that shows its result; the process's resident memory after
// the steps and at its peak; undo back over the steps; the view's render
// and the widget's paint at fit, at 1:1 and at 4x after a pan.
//
//   large_picture_figures PICTURE.pgm [SIDE [WIDTH HEIGHT [STEPS]]]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/about_dialog.h"
#include "app/main_window.h"
#include "app/main_layout.h"
#include "app/picture_widgets.h"
#include "app/progress_dialog.h"

namespace {

long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(k, 0) == 0) return std::strtol(line.c_str() + k.size(), nullptr, 10);
    return -1;
}

void MakePgm(const char* path, int side) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        std::exit(1);
    }
    std::fprintf(f, "P5\n%d %d\n255\n", side, side);
    std::vector<unsigned char> row(static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) row[x] = static_cast<unsigned char>(((x * 7) ^ (y * 13)) + ((x * y) >> 9));
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

// When the progress dialog went and the view's widget was first painted
// after that: the result of a run is on the screen then.
struct PaintClock : QObject {
    QElapsedTimer clock;
    QObject* dialog = nullptr;
    qint64 hidden = -1, shown = -1;
    void Restart() { hidden = shown = -1; }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == dialog && e->type() == QEvent::Hide && hidden < 0) hidden = clock.nsecsElapsed();
        if (o != dialog && e->type() == QEvent::Paint && hidden >= 0 && shown < 0) shown = clock.nsecsElapsed();
        return false;
    }
};

void Settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The best of five: the core's render of the view, and the widget's paint.
void TimeView(const char* what, ravix::Workspace& ws, SkinView* skin) {
    double render = 1e9, paint = 1e9;
    QImage target(skin->size(), QImage::Format_RGB32);
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        ravix::RenderPicture(ws, false);
        render = std::min(render, t.nsecsElapsed() / 1e6);
        Settle();
        t.start();
        skin->render(&target);
        paint = std::min(paint, t.nsecsElapsed() / 1e6);
    }
    std::printf("view %-22s %s  render %.1f ms  paint %.1f ms\n", what, ws.View.ZoomText().c_str(), render, paint);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PICTURE.pgm [SIDE [WIDTH HEIGHT [STEPS]]]\n", argv[0]);
        return 2;
    }
    const int side = argc > 2 ? std::atoi(argv[2]) : 16384;
    const int width = argc > 4 ? std::atoi(argv[3]) : 1600;
    const int height = argc > 4 ? std::atoi(argv[4]) : 1010;
    const int steps = argc > 5 ? std::atoi(argv[5]) : 10;
    if (!std::ifstream(argv[1])) MakePgm(argv[1], side);
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    auto ws = std::make_unique<ravix::Workspace>();
    MainWindow main(*ws);
    AboutDialog about;
    ProgressDialog progress(*ws);
    main.AttachDialogs(&about, &progress);
    main.show();
    main.resize(width, height);
    Settle();
    SkinView* skin = main.Controls().skinImage;
    PaintClock paints;
    paints.clock.start();
    skin->installEventFilter(&paints);
    paints.dialog = &progress;
    progress.installEventFilter(&paints);

    QElapsedTimer t;
    t.start();
    if (!main.OpenPictureFile(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    Settle();
    const auto area = ws->View.Area();
    std::printf("picture %d x %d, view %d x %d, loaded in %.0f ms, RSS %ld MiB\n", ws->CurrentPicture.width(),
                ws->CurrentPicture.height(), area.width, area.height, t.nsecsElapsed() / 1e6,
                StatusKiB("VmRSS") / 1024);

    QTreeWidget* tree = main.Controls().filterTree;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->parent() && (*it)->data(0, Qt::UserRole).toInt() == 0) tree->setCurrentItem(*it);
    main.Controls().repeatCount->setValue(1);
    if (main.SelectedFilterIndex() != 0) {
        std::fprintf(stderr, "Blur not selected\n");
        return 1;
    }

    std::vector<double> shown, returned;
    for (int i = 0; i < steps; ++i) {
        paints.Restart();
        const qint64 start = paints.clock.nsecsElapsed();
        main.useFilter();  // returns when the run's end has been handled
        const qint64 back = paints.clock.nsecsElapsed();
        Settle();
        if (paints.shown < 0) {
            std::fprintf(stderr, "step %d: no paint seen\n", i + 1);
            return 1;
        }
        shown.push_back((paints.shown - start) / 1e6);
        returned.push_back((back - start) / 1e6);
        std::printf("step %2d: shown after %.0f ms (dialog gone after %.0f ms, step recorded after %.0f ms), RSS %ld MiB\n",
                    i + 1, shown.back(), (paints.hidden - start) / 1e6, returned.back(), StatusKiB("VmRSS") / 1024);
    }
    std::vector<double> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    std::printf("one Blur step from command to shown: min %.0f ms, median %.0f ms, max %.0f ms\n", sorted.front(),
                sorted[sorted.size() / 2], sorted.back());
    std::printf("after %d steps: RSS %ld MiB, peak RSS (VmHWM) %ld MiB, undo steps kept %zu\n", steps,
                StatusKiB("VmRSS") / 1024, StatusKiB("VmHWM") / 1024, main.UndoSteps().StateCount());

    // Undo back over every step kept.
    int undone = 0;
    t.start();
    while (main.UndoSteps().CanUndo()) {
        main.undoStep();
        ++undone;
    }
    Settle();
    std::printf("undid %d steps in %.0f ms; picture %s the loaded one; RSS %ld MiB, peak %ld MiB\n", undone,
                t.nsecsElapsed() / 1e6, ws->CurrentPicture == ws->LoadedPicture ? "equals" : "differs from",
                StatusKiB("VmRSS") / 1024, StatusKiB("VmHWM") / 1024);

    TimeView("fit", *ws, skin);
    {
        std::lock_guard<std::mutex> lock(ws->FrameLock);
        ws->View.OneToOne();
        ws->View.Pan(-3001, -5003);
    }
    TimeView("1:1 after a pan", *ws, skin);
    {
        std::lock_guard<std::mutex> lock(ws->FrameLock);
        ws->View.ZoomAbout(area.left + area.width / 2, area.top + area.height / 2, 4);
        ws->View.Pan(-701, -403);
    }
    TimeView("4x after a pan", *ws, skin);
    return 0;
}
