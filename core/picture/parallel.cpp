#include "core/picture/parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>

namespace ravix {
namespace {

std::atomic<int (*)()> gThreadSource{nullptr};
thread_local std::size_t tHandedOut = 0;

}  // namespace

void SetParallelThreadSource(int (*threadCount)()) { gThreadSource = threadCount; }

int ParallelThreads() {
    int (*source)() = gThreadSource.load();
    return source ? source() : 0;
}

void ForEachPiece(std::size_t n, std::size_t piece, const std::function<void(std::size_t, std::size_t)>& body) {
    piece = std::max<std::size_t>(piece, 1);
    const std::size_t count = (n + piece - 1) / piece;
    if (n < kMinParallelBytes || count < 2 || ParallelThreads() == 1) {
        for (std::size_t start = 0; start < n; start += piece) body(start, std::min(n, start + piece));
        return;
    }
    NotePiecesHandedOut(count);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t p = r.begin(); p < r.end(); ++p)
                              body(p * piece, std::min(n, (p + 1) * piece));
                      },
                      tbb::simple_partitioner());
}

void ForEachPiece(std::size_t n, std::size_t piece, void (*body)(const void* context, std::size_t, std::size_t),
                  const void* context) {
    ForEachPiece(n, piece, [&](std::size_t begin, std::size_t end) { body(context, begin, end); });
}

std::size_t PiecesHandedOut() { return tHandedOut; }

void NotePiecesHandedOut(std::size_t pieces) { tHandedOut += pieces; }

}  // namespace ravix
