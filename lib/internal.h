// What the library's sources share: the core's picture inside the public
// one, and the one way every failure becomes ravix::Error.
#pragma once

#include <tbb/task_arena.h>

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/region.h"
#include "core/engine/steps.h"
#include "core/picture/picture.h"
#include "core/picture/row_stream.h"
#include "ravix/error.h"
#include "ravix/files.h"
#include "ravix/picture.h"
#include "ravix/run.h"

namespace ravix::api {

struct Picture::Data {
    ravix::Picture picture;
};

struct PictureAccess {
    static ravix::Picture& Core(Picture& picture);
    static const ravix::Picture& Core(const Picture& picture);
};
inline ravix::Picture& Core(Picture& picture) { return PictureAccess::Core(picture); }
inline const ravix::Picture& Core(const Picture& picture) { return PictureAccess::Core(picture); }
Picture FromCore(ravix::Picture&& picture);
// The region as the core takes it, once it lies inside the picture.
ravix::Region CheckedRegion(const Region& region, const ravix::Picture& picture);

struct RowReader::Data {
    std::string path;
    std::unique_ptr<ravix::RowSource> source;
    bool byRows = true;
    int next = 0;  // the row the source reads next
};

struct RowReaderAccess {
    static RowReader::Data& Of(RowReader& reader);
    static const RowReader::Data& Of(const RowReader& reader);
};

// The steps as the core takes them, each filter and count checked.
std::vector<ravix::Step> CoreSteps(const std::vector<Step>& steps);

// Runs `body` on at most `threads` threads (0: the process's limit).
template <class Body>
auto OnThreads(int threads, Body&& body) -> decltype(body()) {
    if (threads < 0) throw Error("the thread count is " + std::to_string(threads) + "; it is 0 or more");
    if (threads == 0) return body();
    tbb::task_arena arena(threads);
    return arena.execute(body);
}

// Runs `body`; any other exception leaves as ravix::Error with its message.
template <class Body>
auto Guarded(Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const Error&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw Error("there is not enough memory", Error::Kind::Memory);
    } catch (const std::exception& e) {
        throw Error(e.what());
    }
}

}  // namespace ravix::api
