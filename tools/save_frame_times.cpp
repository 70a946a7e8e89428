// Frame times of the workbench while it saves a large picture, run by hand,
// offscreen: a SIDE_W x SIDE_H picture in the window at 1600 x 1000, the
// view at 1:1, then Save As to OUT (its type from the name) while a 10 ms
// timer zooms in and out and repaints the view at every tick. Prints the
// save's time, the ticks seen during it, the longest gap between two ticks
// (how long the window did not answer) and the longest tick's own work.
// With --load, OUT is written first and then opened as the timer ticks.
//
//   save_frame_times [--load] OUT.png [SIDE_W SIDE_H]
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main_layout.h"
#include "app/main_window.h"
#include "app/picture_widgets.h"
#include "app/ui_seams.h"
#include "core/files/loader.h"

namespace {

// Answers the save dialog with OUT and every question with yes.
struct SaveTo : ravix::gui::UiSeams {
    QString out;
    QString OpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString SaveFile(QWidget*, const QString&, const QString&) override { return out; }
    QString SaveFileAs(QWidget*, const QString&, QString* pattern) override {
        if (pattern) *pattern = QStringLiteral("*.") + QFileInfo(out).suffix();
        return out;
    }
    bool AskReplace(QWidget*, const QString&) override { return true; }
    ravix::gui::SaveChangesAnswer AskSaveChanges(QWidget*, const QString&) override {
        return ravix::gui::SaveChangesAnswer::Discard;
    }
    void Message(QWidget*, ravix::gui::MessageType, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    void ErrorBox(QWidget*, const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    void Quit() override {}
};

}  // namespace

int main(int argc, char** argv) {
    const bool load = argc > 1 && std::strcmp(argv[1], "--load") == 0;
    if (load) ++argv, --argc;
    if (argc < 2) {
        std::fprintf(stderr, "usage: save_frame_times [--load] OUT.png [SIDE_W SIDE_H]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int w = argc > 3 ? std::atoi(argv[2]) : 16000, h = argc > 3 ? std::atoi(argv[3]) : 12000;
    SaveTo seams;
    seams.out = QString::fromLocal8Bit(argv[1]);
    auto ws = std::make_unique<ravix::Workspace>();
    MainWindow main(*ws, &seams);
    main.resize(1600, 1000);
    main.show();
    ws->LoadedPicture = ravix::Picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ws->LoadedPicture.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 3) ^ (x >> 5));
    ws->PictureLoaded = true;
    main.resetPicture();
    const auto& actions = main.Controls().actions;
    actions["OneToOneItem"]->trigger();
    QApplication::processEvents();
    if (load && ravix::WritePictureFile(QFile::encodeName(seams.out).toStdString(), ws->LoadedPicture) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 last = -1, longestGap = 0, longestWork = 0;
    int ticks = 0;
    bool zoomIn = true;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0) longestGap = std::max(longestGap, now - last);
        actions[zoomIn ? "ZoomInItem" : "ZoomOutItem"]->trigger();
        zoomIn = !zoomIn;
        main.Controls().skinImage->repaint();
        last = clock.elapsed();
        longestWork = std::max(longestWork, last - now);
        ++ticks;
    });
    QTimer::singleShot(0, [&] {
        tick.start();
        const qint64 start = clock.elapsed();
        last = start;
        if (load)
            main.OpenPictureFile(seams.out);
        else
            main.Controls().savePictureAsItem->trigger();
        const qint64 end = clock.elapsed();
        longestGap = std::max(longestGap, end - last);
        tick.stop();
        std::printf("%d x %d %s %s: %s %.1f s, %d ticks during it, longest gap %lld ms, longest tick %lld ms\n", w, h,
                    load ? "from" : "to", argv[1], load ? "load" : "save", (end - start) / 1000.0, ticks,
                    static_cast<long long>(longestGap), static_cast<long long>(longestWork));
        app.quit();
    });
    return app.exec();
}
