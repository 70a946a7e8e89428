// Work over runs of bytes shared among the threads the passes may use: the
// lookups and counts over whole pictures (the picture view's display words,
// the histogram), which give the same result on any number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace ravix {

// Where the thread count comes from (core/engine sets it, so RAVIX_THREADS
// and --threads hold here too); without one, every core.
void SetParallelThreadSource(int (*threadCount)());
int ParallelThreads();

// Runs below this many bytes stay on the calling thread: there a second
// thread costs more than it saves.
inline constexpr std::size_t kMinParallelBytes = std::size_t{1} << 20;

// body(begin, end) over pieces that together make [0, n), each of `piece`
// elements (the last may have fewer), on the threads; in order on the calling
// thread when n is below kMinParallelBytes or one thread may run.
void ForEachPiece(std::size_t n, std::size_t piece, const std::function<void(std::size_t, std::size_t)>& body);
// The same for the routines built once per instruction set, which must not
// make a std::function (that would tie their copy to the exception runtime):
// body(context, begin, end).
void ForEachPiece(std::size_t n, std::size_t piece, void (*body)(const void* context, std::size_t, std::size_t),
                  const void* context);

// The pieces of work the calling thread has handed to the threads so far:
// ForEachPiece's, and the passes' bands (which note theirs). Tests tell by
// it whether a run was shared out, without timing anything.
std::size_t PiecesHandedOut();
void NotePiecesHandedOut(std::size_t pieces);

}  // namespace ravix
