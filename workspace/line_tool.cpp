/*
 * Every function here throws std::logic_error as its only statement, so a call ends in the
 * exception with the workspace and its frames unchanged. The parameters stay unnamed because no
 * body reads them.
 */
#include "workspace/line_tool.h"

#include <stdexcept>

namespace ravix {

// NOT YET IMPLEMENTED: placeholders so callers link.
void PutColourPixel(Workspace&, int, int, int, int, int) { throw std::logic_error("line tool not implemented"); }
// No return statement is needed: the throw leaves the function before an Rgb would be due.
Rgb GetColourPixel(const Workspace&, int, int) { throw std::logic_error("line tool not implemented"); }
void DrawRasterLine(Workspace&, int, int, int, int, int, int, int, int) { throw std::logic_error("line tool not implemented"); }
void MarkerCross(Workspace&, int, int) { throw std::logic_error("line tool not implemented"); }
void PlotBrightnessRun(Workspace&) { throw std::logic_error("line tool not implemented"); }
bool LineToolMouseDown(Workspace&, MouseButton, int, int) { throw std::logic_error("line tool not implemented"); }
void LineToolMouseMove(Workspace&, int, int) { throw std::logic_error("line tool not implemented"); }
bool LineToolMouseUp(Workspace&, MouseButton, int, int) { throw std::logic_error("line tool not implemented"); }

}  // namespace ravix
