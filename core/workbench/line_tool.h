// The brightness-run line tool: drawing into DisplayFrame and plotting into
// GraphFrame, in picture coordinates (the display frame's rows 0..H-1 are
// the picture's). Only the mouse handlers take window client coordinates.
#pragma once

#include <vector>

#include "core/workbench/workspace.h"

namespace ravix {

enum class RasterMode : int { Set = 1, And = 2, Or = 3, Xor = 4 };
enum class MouseButton { Left, Right, Middle };

struct Rgb { int red, green, blue; };

// The drawing primitives write the frames directly: the caller holds
// ws.FrameLock (the mouse handlers below do).
void PutColourPixel(PictureView& view, int x, int y, int red, int green, int blue);
Rgb GetColourPixel(const PictureView& view, int x, int y);
// mode is a RasterMode value; any other value draws nothing.
void DrawRasterLine(PictureView& view, int x1, int y1, int x2, int y2, int red, int green, int blue, int mode);
void MarkerCross(PictureView& view, int cx, int cy);

// A point of a brightness run: where the run samples the picture, and the level there.
struct RunSample {
    long long step;  // k: the sample's place along the run, 0..steps-1
    int x, y;
    int level;
};
// The samples of the run from (x1, y1) to (x2, y2) that fall inside the
// picture, in order; empty for a line of length 0. Only the steps whose
// longer-axis position lies inside the picture are walked, so a line with
// far-off ends costs no more than one across the picture.
std::vector<RunSample> BrightnessRunSamples(const Picture& picture, int x1, int y1, int x2, int y2);
// Where those samples lie in a picture of this size, their levels left 0:
// for a picture read row by row.
std::vector<RunSample> BrightnessRunPoints(int width, int height, int x1, int y1, int x2, int y2);
// The same samples by walking every step from the start: the definition the
// clipped walk above is held to.
std::vector<RunSample> BrightnessRunSamplesStepByStep(const Picture& picture, int x1, int y1, int x2, int y2);

// v after `count` repetitions of v += d, each sum rounded to a double as the
// loop would round it, in time that grows with the number of powers of two
// passed rather than with count (d of normal size, as a line's steps are).
double RepeatedSum(double v, double d, long long count);

// Plots the run into GraphFrame; a line of length 0 leaves it untouched.
void PlotBrightnessRun(PictureView& view, const Picture& picture, int x1, int y1, int x2, int y2);
// The same for (LineStartX, LineStartY) to (LineEndX, LineEndY), then
// presents the graph view.
void PlotBrightnessRun(Workspace& ws);

// The mouse handlers' work on the workspace. Each returns true when it changed
// BrightnessRunShown's meaning for the label, so the caller runs
// UpdateRunLabel; frames are locked inside.
bool LineToolMouseDown(Workspace& ws, MouseButton button, int x, int y);
void LineToolMouseMove(Workspace& ws, int x, int y);
bool LineToolMouseUp(Workspace& ws, MouseButton button, int x, int y);

// Shows the picture again as ws.View now shows it (zoomed, panned, compared)
// with the brightness run's line and end marks, if one is shown.
void RefreshView(Workspace& ws);

}  // namespace ravix
