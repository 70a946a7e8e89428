// The routines that gain from wider vector units (the filters, the byte
// tables, the histogram's bars) are built once per instruction set (see
// CMakeLists.txt); each build lives in its own namespace so the copies do not
// collide and no inline helper compiled for a wider instruction set is shared
// with a narrower one. ActiveCopy (cpu_target.h) picks the copy to run.
#pragma once

#ifndef RAVIX_TARGET_NS
#define RAVIX_TARGET_NS base
// Only the portable build holds what needs no copy per instruction set: the
// plain reference routines, and the entry points that choose a copy.
#define RAVIX_BASELINE_COPY 1
#endif
