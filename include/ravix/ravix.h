// Ravix as a library: exact grey-level picture filters. Link with
// Ravix::ravix (find_package(Ravix)) or `pkg-config --cflags --libs ravix`.
#pragma once

#include "ravix/error.h"
#include "ravix/export.h"
#include "ravix/files.h"
#include "ravix/filters.h"
#include "ravix/measure.h"
#include "ravix/picture.h"
#include "ravix/run.h"
#include "ravix/stream.h"

namespace ravix::api {

// The library's version, "2.1".
RAVIX_API const char* Version();

}  // namespace ravix::api
