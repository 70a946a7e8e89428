#include "runner/script.h"
// NOT YET IMPLEMENTED
