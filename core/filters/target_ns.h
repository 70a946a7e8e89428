// The filter routines are built once per instruction set (see CMakeLists.txt);
// each build lives in its own namespace so the copies do not collide and no
// inline helper compiled for a wider instruction set is shared with a
// narrower one. Code outside the filters sees the portable build.
#pragma once

#ifndef RAVIX_TARGET_NS
#define RAVIX_TARGET_NS base
#endif
