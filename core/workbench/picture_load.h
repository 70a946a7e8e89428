// Loading a picture file into the workspace.
#pragma once

#include <string>

#include "core/files/loader.h"
#include "core/workbench/workspace.h"

namespace ravix {

// Reads the file chosen by the user; the kind comes from the last three
// characters of the name. Only regular files are read: a directory, FIFO or
// device counts as a file that cannot be opened. A read error after opening
// throws IoError; the picture is read into a scratch buffer first, so then
// LoadedPicture and PictureLoaded are both left as they were. The picture
// formats of the library are read too, at any allowed size. `message`,
// when given, receives the dialog's text.
LoadOutcome LoadPictureFile(Workspace& ws, const std::string& path, std::string* message = nullptr);
// The second half of LoadPictureFile, for a file read elsewhere (on a
// thread of its own): the picture it read into the workspace, or what its
// outcome leaves there.
LoadOutcome ApplyPictureLoad(Workspace& ws, PictureLoad&& load, std::string* message = nullptr);
// The file read as an ATRE log whatever its name.
LoadOutcome LoadLogPicture(Workspace& ws, const std::string& path);

}  // namespace ravix
