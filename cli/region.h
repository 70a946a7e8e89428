// --region X,Y,W,H: the rectangle run, batch, histogram and info work on.
#pragma once

#include <optional>
#include <string>

#include "core/engine/region.h"

namespace CLI {
class App;
}

namespace ravix::cli {

// Adds --region to the command; `text` takes its value. A value that is not
// four numbers, or an empty region, is a usage error as it is read.
void AddRegionOption(CLI::App& command, std::string& text);

// The region given, or none when --region was not; a region that does not
// lie inside the picture of `path` is a usage error (CLI::ValidationError)
// naming the region and the picture's size.
std::optional<Region> RegionIn(const std::string& text, const std::string& path, long long width, long long height);

// The same check for a command that goes on with its other pictures: the
// message, empty when the region fits.
std::string RegionRefusal(const Region& region, const std::string& path, long long width, long long height);

// The refusal of a region on a picture streamed in bands: RegionRefusal's
// when it does not fit, else that a region needs the picture in memory.
std::string StreamedRegionRefusal(const Region& region, const std::string& path, long long width, long long height);

}  // namespace ravix::cli
