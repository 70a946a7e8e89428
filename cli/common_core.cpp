// The two calls of common.h that hand out the core's types, for run and
// batch while they read and write through the core. Nothing else uses
// them; they go with those commands' last core paths.
#include "cli/common.h"
#include "cli/seams.h"
#include "core/files/atomic_write.h"
#include "core/files/loader.h"

namespace ravix::cli {

ravix::Picture LoadInput(const CLI::App& command, const std::string& path) {
    PictureOrMessage read = ReadPictureForUser(path);
    if (!read.picture) throw CommandError(command, ShownPath(path) + ": " + read.message);
    return std::move(*read.picture);
}

ravix::WriteOptions CommandWriteOptions() {
    ravix::WriteOptions options;
    options.removeStale = true;
    options.beforeRename = BeforeRenameHook();
    return options;
}

}  // namespace ravix::cli
