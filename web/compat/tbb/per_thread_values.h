#pragma once
#include "tbb/pool.h"  // copied into the build as enumerable_thread_specific.h
