#include "workspace/line_tool.h"
// NOT YET IMPLEMENTED
