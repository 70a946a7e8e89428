/*
 * Each function throws std::logic_error at once, so no file is opened and LoadedPicture and
 * PictureLoaded keep their values.
 */
#include "workspace/loader.h"

#include <stdexcept>

namespace ravix {

// NOT YET IMPLEMENTED: placeholders so callers link.
LoadMessage MessageFor(LoadOutcome) { throw std::logic_error("loader not implemented"); }
// InputKindOf reaches this only after its extension checks: "a.png" returns earlier, "a.ppm" ends
// in this exception.
std::string UpperCaseText(std::string) { throw std::logic_error("loader not implemented"); }
std::string ShortenPath(const std::string&, std::size_t) { throw std::logic_error("loader not implemented"); }
LoadOutcome LoadPictureFile(Workspace&, const std::string&) { throw std::logic_error("loader not implemented"); }
LoadOutcome LoadLogPicture(Workspace&, const std::string&) { throw std::logic_error("loader not implemented"); }

}  // namespace ravix
