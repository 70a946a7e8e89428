// The brightness-run line tool: drawing into DisplayFrame and plotting into
// GraphFrame. Coordinates of the mouse handlers are window client ones.
#pragma once

#include "workspace/workspace.h"

namespace ravix {

enum class RasterMode : int { Set = 1, And = 2, Or = 3, Xor = 4 };
enum class MouseButton { Left, Right, Middle };

struct Rgb { int red, green, blue; };

// The drawing primitives write the frames directly: the caller holds
// ws.FrameLock (the mouse handlers below do).
void PutColourPixel(Workspace& ws, int x, int y, int red, int green, int blue);
Rgb GetColourPixel(const Workspace& ws, int x, int y);
// mode is a RasterMode value; any other value draws nothing.
void DrawRasterLine(Workspace& ws, int x1, int y1, int x2, int y2, int red, int green, int blue, int mode);
void MarkerCross(Workspace& ws, int cx, int cy);
// Plots the run from (LineStartX, LineStartY) to (LineEndX, LineEndY) and
// presents the graph view; a line of length 0 leaves GraphFrame untouched.
void PlotBrightnessRun(Workspace& ws);

// The mouse handlers' work on the workspace. Each returns true when it changed
// BrightnessRunShown's meaning for the label, so the caller runs
// UpdateRunLabel; frames are locked inside.
bool LineToolMouseDown(Workspace& ws, MouseButton button, int x, int y);
void LineToolMouseMove(Workspace& ws, int x, int y);
bool LineToolMouseUp(Workspace& ws, MouseButton button, int x, int y);

}  // namespace ravix
