// What the library's sources share: the core's picture inside the public
// one, and the one way every failure becomes ravix::Error.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "core/engine/region.h"
#include "core/picture/picture.h"
#include "ravix/error.h"
#include "ravix/picture.h"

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
