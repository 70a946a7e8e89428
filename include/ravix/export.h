// What the shared library exports: only what these headers declare with
// RAVIX_API. The library is built with hidden visibility, so everything
// else in it stays its own. Ravix's own programs link the same sources
// statically (RAVIX_STATIC), exporting nothing.
#pragma once

#ifdef RAVIX_STATIC
#define RAVIX_API
#else
#define RAVIX_API __attribute__((visibility("default")))
#endif

// The declarations live in ravix::api and are used as ravix::Picture and
// so on. The library's own sources, and Ravix's programs that use the core
// beside it, also see the core's types of the same names in ravix, so there
// they stay qualified (RAVIX_BUILDING_LIBRARY).
namespace ravix::api {}
#ifndef RAVIX_BUILDING_LIBRARY
namespace ravix {
using namespace api;
}
#endif
