// The picture controls of the main window: the clickable pictures of the
// title bar and the skin that shows the two views.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/skin.h"
#include "core/engine/region.h"
#include "core/workbench/graph_numbers.h"
#include "core/workbench/workspace.h"

// A picture control. Clicks are reported only from pictures that take them.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    PictureButton(const char* name, QWidget* parent);
signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// skinImage: the skin under everything, with the two views drawn into it.
// The views show what was last presented (a blit), not the frames as they
// change: the rubber band lives in the frame only between two draws.
// Mouse, wheel and the view's keys go out as signals, in client coordinates.
class SkinView : public QWidget {
    Q_OBJECT
public:
    SkinView(QWidget* parent, ravix::Workspace& ws);

    // Copy a frame as it stands into what the view shows; FrameLock held.
    void TakePictureView();
    void TakeGraphView();
    // Lays the skin out for the window's size and the panel's splitters.
    void Arrange(QSize window, const ravix::gui::PanelSplits& splits = {});
    QRect PictureViewArea() const { return pictureArea_; }
    QPoint GraphViewAt() const { return graphArea_.topLeft(); }
    QRect GraphViewArea() const { return graphArea_; }
    // The graph as the view draws it at `scale` device pixels per window
    // pixel: the graph frame itself where the area is 256 x 200 device
    // pixels, else drawn again at the area's device size, devicePixelRatio set.
    QImage GraphImage(qreal scale) const;
    // Larger than 640 x 480 the graph has numbers: its bars fill the plot
    // area, inside the graph's area, with the axes' labels in the margins
    // and the statistics line above. At 640 x 480 the plot is the whole area.
    QRect GraphPlotArea() const;
    // The ticks the axes show now, at the plot's device pixels (none at 640 x 480).
    ravix::GraphAxes GraphAxesShown() const;
    // The line over the plot: the histogram's statistics (of the region
    // given to ShowStatisticsOf, else of every pixel) or the run's length.
    QString GraphStatisticsText() const;
    // What the plot holds under `pos` (window coordinates); empty off it.
    QString GraphHoverTextAt(QPoint pos) const;
    QString GraphHoverText() const { return hoverText_; }
    // The statistics of `region` of `picture` instead of the whole
    // picture's, counted now (so again when the picture changes); nullopt
    // goes back to the whole picture's, which follow the histogram.
    void ShowStatisticsOf(const std::optional<ravix::Region>& region, const ravix::Picture* picture = nullptr);

    // Where the views lie on a 640 x 480 window.
    static constexpr QPoint kPictureViewAt{23, 50};
    static constexpr QPoint kGraphViewAt{361, 50};
    // The keys held at the last press (Shift+drag selects).
    Qt::KeyboardModifiers PressModifiers() const { return pressModifiers_; }

signals:
    void mouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void mouseMove(QPoint pos, QPoint globalPos);
    void mouseUp(Qt::MouseButton button, QPoint pos);
    void mouseDoubleClick(Qt::MouseButton button, QPoint pos);
    void wheelTurned(QPoint pos, int steps);
    // A key the view takes while it has the focus; autoRepeat presses are
    // reported, releases only when the key really goes up.
    void viewKey(int key, bool pressed);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void MakeSkinImage();
    void PaintGraphNumbers(QPainter& p) const;  // the margins, under the plot
    void PaintGraphHover(QPainter& p) const;    // over the plot
    void SetHoverText(const QString& text);
    QFont NumbersFont() const;

    ravix::Workspace& ws_;
    QImage skin_;
    ravix::gui::PanelSplits splits_;
    QRect pictureArea_{kPictureViewAt, QSize(ravix::kDisplayWidth, ravix::kDisplayHeight)};
    QRect graphArea_{kGraphViewAt, QSize(ravix::kGraphWidth, ravix::kGraphHeight)};
    bool classic_ = true;
    QString hoverText_;
    std::optional<ravix::Region> statisticsRegion_;
    ravix::LevelCounts regionCounts_{};
    Qt::KeyboardModifiers pressModifiers_;
    int wheelRest_ = 0;  // eighths of a degree not yet a whole step
    std::vector<ravix::Rgb555> shownPicture_ =
        std::vector<ravix::Rgb555>(static_cast<std::size_t>(ravix::kDisplayWidth) * ravix::kDisplayHeight);
    int shownWidth_ = ravix::kDisplayWidth, shownHeight_ = ravix::kDisplayHeight;
    int shownDensity_ = 1;  // the frame's device pixels per window pixel
    ravix::Rgb555 shownGraph_[ravix::kGraphHeight * ravix::kGraphWidth] = {};
    ravix::GraphContent shownContent_;
    // The last graph drawn at another size, kept while neither it nor the size changes.
    mutable QImage drawnGraph_;
    mutable ravix::GraphContent drawnContent_;
};
