// --region X,Y,W,H: the rectangle run, batch, histogram and info work on.
#pragma once

#include <optional>
#include <string>

#include "ravix/picture.h"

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
std::optional<api::Region> RegionIn(const std::string& text, const std::string& path, long long width, long long height);

// The same check for a command that goes on with its other pictures: the
// message, empty when the region fits or there is none.
std::string RegionRefusal(const std::optional<api::Region>& region, const std::string& path, long long width,
                          long long height);

}  // namespace ravix::cli
