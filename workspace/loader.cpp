#include "workspace/loader.h"
// NOT YET IMPLEMENTED
