#include <cstring>

#include "core/engine/passes.h"
#include "core/files/io_error.h"
#include "core/version.h"
#include "lib/internal.h"
#include "ravix/ravix.h"

namespace ravix::api {

Error::Error(const std::string& message, Kind kind, int systemError)
    : std::runtime_error(message), kind_(kind), systemError_(systemError) {}
Error::~Error() = default;
Error::Kind Error::kind() const noexcept { return kind_; }
int Error::systemError() const noexcept { return systemError_; }

std::string SystemErrorText(int err) { return Guarded([&] { return ravix::SystemErrorText(err); }); }

const char* Version() { return ravix::kVersion; }

int ThreadLimit() { return Guarded([] { return ravix::ThreadCount(); }); }

void SetThreadLimit(int threads) {
    if (threads < 0) throw Error("the thread limit is " + std::to_string(threads) + "; it is 0 (every core) or more");
    Guarded([&] { ravix::SetThreadCount(threads); });
}

static_assert(Picture::kMinSide == ravix::kMinSide && Picture::kMaxSide == ravix::kMaxSide &&
              Picture::kMaxPixels == ravix::kMaxPixels);

std::optional<std::string> Picture::SizeProblem(long long width, long long height) {
    return ravix::PictureSizeProblem(width, height);
}

namespace {

ravix::Picture Sized(int width, int height) {
    if (const auto problem = ravix::PictureSizeProblem(width, height)) throw Error(*problem);
    return Guarded([&] { return ravix::Picture(width, height); });
}

}  // namespace

Picture::Picture() : data_(std::make_unique<Data>()) {}

Picture::Picture(int width, int height) : data_(std::make_unique<Data>(Data{Sized(width, height)})) {}

Picture::Picture(int width, int height, const std::uint8_t* levels) : Picture(width, height) {
    if (!levels) throw Error("no levels were given for the picture of " + std::to_string(width) + " x " + std::to_string(height));
    std::memcpy(data_->picture.data(), levels, data_->picture.size());
}

Picture::Picture(const Picture& other) : data_(std::make_unique<Data>(Data{Core(other)})) {}
Picture::Picture(Picture&& other) noexcept = default;
Picture& Picture::operator=(const Picture& other) {
    if (this != &other) Core(*this).CopyFrom(Core(other));
    return *this;
}
Picture& Picture::operator=(Picture&& other) noexcept = default;
Picture::~Picture() = default;

int Picture::width() const { return Core(*this).width(); }
int Picture::height() const { return Core(*this).height(); }
std::size_t Picture::size() const { return Core(*this).size(); }
bool Picture::empty() const { return Core(*this).empty(); }
std::uint8_t* Picture::levels() { return Core(*this).data(); }
const std::uint8_t* Picture::levels() const { return Core(*this).data(); }

bool operator==(const Picture& a, const Picture& b) { return Core(a) == Core(b); }

// A moved-from picture is empty again on its next use.
ravix::Picture& PictureAccess::Core(Picture& picture) {
    if (!picture.data_) picture.data_ = std::make_unique<Picture::Data>();
    return picture.data_->picture;
}

const ravix::Picture& PictureAccess::Core(const Picture& picture) {
    static const ravix::Picture kEmpty;
    return picture.data_ ? picture.data_->picture : kEmpty;
}

Picture FromCore(ravix::Picture&& picture) {
    Picture result;
    Core(result) = std::move(picture);
    return result;
}

std::optional<std::string> RegionProblem(const Region& region, long long width, long long height) {
    return Guarded([&] { return ravix::RegionProblem({region.x, region.y, region.width, region.height}, width, height); });
}

std::optional<Region> RegionFromText(std::string_view text) {
    const std::optional<ravix::Region> r = ravix::RegionFromText(text);
    return r ? std::optional(Region{r->x, r->y, r->width, r->height}) : std::nullopt;
}

ravix::Region CheckedRegion(const Region& region, const ravix::Picture& picture) {
    if (const auto problem = RegionProblem(region, picture.width(), picture.height())) throw Error(*problem);
    return {region.x, region.y, region.width, region.height};
}

}  // namespace ravix::api
