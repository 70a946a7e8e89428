// The part of oneTBB's interface the core uses, for the WebAssembly build,
// where oneTBB is not available. With -pthread the ranges are shared out
// over a fixed set of workers (a browser cannot start a thread while a
// caller waits for it, so they are started once, up front); without it,
// everything runs on the calling thread. Which thread computes which part
// never changes a result: the core's passes write disjoint bands and reduce
// with exact integer arithmetic.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#ifdef __EMSCRIPTEN_PTHREADS__
#include <condition_variable>
#include <thread>
#endif

namespace tbb {

template <class T>
class blocked_range {
public:
    using const_iterator = T;
    blocked_range(T begin, T end, std::size_t grainsize = 1) : begin_(begin), end_(end), grain_(grainsize ? grainsize : 1) {}
    T begin() const { return begin_; }
    T end() const { return end_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
    std::size_t grainsize() const { return grain_; }
    bool empty() const { return !(begin_ < end_); }

private:
    T begin_, end_;
    std::size_t grain_;
};

struct simple_partitioner {};
struct auto_partitioner {};
struct static_partitioner {};

namespace detail {

// Runs chunk(0) .. chunk(n - 1), each once, on up to Workers() threads
// including the caller.
class Pool {
public:
    static Pool& Get() {
        static Pool pool;
        return pool;
    }
    int Hardware() const { return hardware_; }
    std::atomic<int>& Allowed() { return allowed_; }

    void Run(std::size_t n, const std::function<void(std::size_t)>& chunk) {
#ifdef __EMSCRIPTEN_PTHREADS__
        const int helpers = std::min<int>(allowed_.load(), hardware_) - 1;
        if (n > 1 && helpers > 0 && !insideJob_) {
            std::unique_lock<std::mutex> guard(jobLock_);  // one parallel job at a time
            Job job{&chunk, n};
            {
                std::lock_guard<std::mutex> g(lock_);
                job_ = &job;
                wanted_ = std::min<int>(helpers, static_cast<int>(n) - 1);
                ++generation_;
            }
            wake_.notify_all();
            Work(job);
            std::unique_lock<std::mutex> g(lock_);
            done_.wait(g, [&] { return job.finished == n && wanted_ == 0 && busy_ == 0; });
            job_ = nullptr;
            return;
        }
#endif
        for (std::size_t i = 0; i < n; ++i) chunk(i);
    }

private:
    struct Job {
        const std::function<void(std::size_t)>* chunk;
        std::size_t n;
        std::atomic<std::size_t> next{0};
        std::size_t finished = 0;  // under lock_
    };

#ifdef __EMSCRIPTEN_PTHREADS__
    Pool() : hardware_(std::max(1u, std::thread::hardware_concurrency())), allowed_(hardware_) {
        for (int i = 1; i < hardware_; ++i) std::thread([this] { Serve(); }).detach();
    }
    static inline thread_local bool insideJob_ = false;

    void Work(Job& job) {
        insideJob_ = true;
        std::size_t mine = 0;
        for (std::size_t i; (i = job.next.fetch_add(1)) < job.n; ++mine) (*job.chunk)(i);
        insideJob_ = false;
        std::lock_guard<std::mutex> g(lock_);
        job.finished += mine;
    }
    void Serve() {
        unsigned long seen = 0;
        for (;;) {
            // A pass of a few hundred microseconds follows another often: a
            // worker that looks for a while before it sleeps spares each job
            // the wake-up of every thread, which costs about as much.
            for (int spin = 0; spin < kSpins && generation_.load(std::memory_order_acquire) == seen; ++spin) {
            }
            Job* job;
            {
                std::unique_lock<std::mutex> g(lock_);
                wake_.wait(g, [&] { return generation_ != seen && wanted_ > 0; });
                seen = generation_;
                --wanted_;
                ++busy_;
                job = job_;
            }
            Work(*job);
            {
                std::lock_guard<std::mutex> g(lock_);
                --busy_;
            }
            done_.notify_all();
        }
    }
    std::mutex jobLock_, lock_;
    std::condition_variable wake_, done_;
    Job* job_ = nullptr;
    int wanted_ = 0, busy_ = 0;
    std::atomic<unsigned long> generation_{0};  // changed under lock_, also read without it
    static constexpr int kSpins = 1 << 16;
#else
    Pool() : hardware_(1), allowed_(1) {}
#endif
    int hardware_;
    std::atomic<int> allowed_;
};

// The range cut into pieces of at most its grain size, as simple_partitioner does.
template <class T>
std::vector<blocked_range<T>> Pieces(const blocked_range<T>& r) {
    std::vector<blocked_range<T>> pieces;
    const std::size_t grain = r.grainsize();
    for (T b = r.begin(); b < r.end();) {
        const T e = static_cast<std::size_t>(r.end() - b) > grain ? static_cast<T>(b + grain) : r.end();
        pieces.emplace_back(b, e, grain);
        b = e;
    }
    return pieces;
}

}  // namespace detail

template <class T, class Body, class Partitioner = simple_partitioner>
void parallel_for(const blocked_range<T>& range, const Body& body, Partitioner = {}) {
    const auto pieces = detail::Pieces(range);
    detail::Pool::Get().Run(pieces.size(), [&](std::size_t i) { body(pieces[i]); });
}

template <class Index, class Function>
void parallel_for(Index first, Index last, const Function& f) {
    parallel_for(blocked_range<Index>(first, last, 1), [&](const blocked_range<Index>& r) {
        for (Index i = r.begin(); i < r.end(); ++i) f(i);
    });
}

// Each piece is reduced on its own from the identity, and the parts are
// joined in the range's order.
template <class T, class Value, class Body, class Join, class Partitioner = simple_partitioner>
Value parallel_reduce(const blocked_range<T>& range, const Value& identity, const Body& body, const Join& join,
                      Partitioner = {}) {
    const auto pieces = detail::Pieces(range);
    std::vector<Value> parts(pieces.size(), identity);
    detail::Pool::Get().Run(pieces.size(), [&](std::size_t i) { parts[i] = body(pieces[i], identity); });
    Value total = identity;
    for (const Value& p : parts) total = join(total, p);
    return total;
}

template <class T>
class enumerable_thread_specific {
public:
    T& local() {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& [owner, value] : values_)
            if (owner == Self()) return *value;
        values_.emplace_back(Self(), std::make_unique<T>());
        return *values_.back().second;
    }
    template <class F>
    void combine_each(F f) {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& [owner, value] : values_) f(*value);
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock_);
        values_.clear();
    }

private:
    static const void* Self() {
        static thread_local char marker;
        return &marker;
    }
    std::mutex lock_;
    std::vector<std::pair<const void*, std::unique_ptr<T>>> values_;
};

class global_control {
public:
    enum parameter { max_allowed_parallelism, thread_stack_size };
    global_control(parameter p, std::size_t value) : p_(p) {
        if (p_ != max_allowed_parallelism) return;
        previous_ = detail::Pool::Get().Allowed().exchange(static_cast<int>(std::max<std::size_t>(value, 1)));
    }
    ~global_control() {
        if (p_ == max_allowed_parallelism) detail::Pool::Get().Allowed() = previous_;
    }
    global_control(const global_control&) = delete;
    global_control& operator=(const global_control&) = delete;
    static std::size_t active_value(parameter p) {
        return p == max_allowed_parallelism ? static_cast<std::size_t>(detail::Pool::Get().Allowed().load()) : 0;
    }

private:
    parameter p_;
    int previous_ = 0;
};

namespace info {
inline int default_concurrency() { return tbb::detail::Pool::Get().Hardware(); }
}  // namespace info

namespace this_task_arena {
inline int max_concurrency() {
    return std::min(tbb::detail::Pool::Get().Hardware(), tbb::detail::Pool::Get().Allowed().load());
}
}  // namespace this_task_arena

// An arena of n threads: the pool's limit lowered to n while its work runs.
class task_arena {
public:
    explicit task_arena(int max_concurrency = -1) : n_(max_concurrency) {}
    template <class F>
    auto execute(F&& f) -> decltype(f()) {
        if (n_ <= 0) return f();
        global_control limit(global_control::max_allowed_parallelism,
                             static_cast<std::size_t>(std::min(n_, this_task_arena::max_concurrency())));
        return f();
    }

private:
    int n_;
};

}  // namespace tbb
