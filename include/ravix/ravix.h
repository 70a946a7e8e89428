// Ravix as a library: exact grey-level picture filters. Link with
// Ravix::ravix (find_package(Ravix)) or `pkg-config --cflags --libs ravix`.
#pragma once

#include "ravix/error.h"
#include "ravix/export.h"
#include "ravix/files.h"
#include "ravix/filters.h"
#include "ravix/measure.h"
#include "ravix/parts.h"
#include "ravix/picture.h"
#include "ravix/run.h"
#include "ravix/stream.h"
#include "ravix/view.h"
#include "ravix/write.h"

namespace ravix::api {

// The library's version, "2.1".
RAVIX_API const char* Version();

// The threads a call may use at most: the environment variable
// RAVIX_THREADS, else every core (RunOptions::threads 0 gives them all).
RAVIX_API int ThreadLimit();
// Sets that limit for every later call in the process, in place of
// RAVIX_THREADS: `threads` >= 1, or 0 for every core (ravix-cli --threads).
// The results never depend on it. Throws Error below 0.
RAVIX_API void SetThreadLimit(int threads);

}  // namespace ravix::api
