#include "core/files/atomic_write.h"
#include "core/files/io_error.h"
#include "lib/internal.h"
#include "ravix/write.h"

namespace ravix::api {
namespace {

ravix::WriteOptions CoreOptions(const WriteOptions& options) {
    ravix::WriteOptions core;
    core.flush = options.flush;
    core.removeStale = options.removeLeftovers;
    core.beforeRename = options.beforeReplace;
    return core;
}

[[noreturn]] void CannotWrite(const std::string& path, int err) {
    throw Error(path + ": " + ravix::WriteFailureReason(err), Error::Kind::File, err);
}

void CheckBytes(const std::string& path, const void* data, std::size_t size) {
    if (!data && size) throw Error("no bytes were given for " + path);
}

}  // namespace

void WriteFile(const std::string& path, const void* data, std::size_t size, const WriteOptions& options) {
    CheckBytes(path, data, size);
    if (const int err = Guarded([&] { return ravix::WriteFileAtomically(path, data, size, CoreOptions(options)); }))
        CannotWrite(path, err);
}

void WriteFiles(const std::vector<FileBytes>& files, const WriteOptions& options) {
    std::vector<ravix::FileOutput> outputs;
    for (const FileBytes& file : files) {
        CheckBytes(file.path, file.data, file.size);
        outputs.push_back({file.path, file.data, file.size});
    }
    std::size_t failed = 0;
    if (const int err = Guarded([&] { return ravix::WriteFilesAtomically(outputs, &failed, CoreOptions(options)); }))
        CannotWrite(files[failed].path, err);
}

int RemoveLeftoverTemporaryFiles(const std::string& folder) {
    return Guarded([&] { return ravix::RemoveStaleTemporaryFiles(folder); });
}

void SyncFileSystem(const std::string& folder) {
    if (const int err = Guarded([&] { return ravix::SyncFileSystemOf(folder); })) CannotWrite(folder, err);
}

void AbandonTemporaryFiles() noexcept { ravix::AbandonTemporaryFiles(); }

}  // namespace ravix::api
