#include "core/workbench/picture_load.h"

#include <utility>

namespace ravix {

LoadOutcome LoadPictureFile(Workspace& ws, const std::string& path, std::string* message) {
    return ApplyPictureLoad(ws, ReadPictureFile(path), message);
}

LoadOutcome ApplyPictureLoad(Workspace& ws, PictureLoad&& load, std::string* message) {
    if (message) *message = load.message;
    if (load.outcome == LoadOutcome::Loaded) {
        ws.LoadedPicture = std::move(load.picture);
        ws.PictureLoaded = true;
    } else if (load.outcome == LoadOutcome::OpenFailed) {
        ws.PictureLoaded = false;
    }
    return load.outcome;
}

LoadOutcome LoadLogPicture(Workspace& ws, const std::string& path) {
    PictureLoad load = ReadLogFile(path);
    if (load.outcome == LoadOutcome::Loaded) {
        ws.LoadedPicture = std::move(load.picture);
        ws.PictureLoaded = true;
    } else {
        // Unlike LoadPictureFile, every outcome but Loaded clears the flag; LoadedPicture keeps
        // its old content.
        ws.PictureLoaded = false;
    }
    return load.outcome;
}

}  // namespace ravix
