#include "core/engine/script.h"

#include <cerrno>
#include <memory>

#include "core/engine/catalogue.h"
#include "core/files/atomic_write.h"
#include "core/files/file_io.h"
#include "core/files/io_error.h"

namespace ravix {
namespace {

constexpr std::size_t kWordBytes = 2;

std::uint16_t GetLe16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void PutLe16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// The system shows creating a file over a folder as refused access.
IoError WriteError(int err) { return IoErrorFromErrno(err == EISDIR ? EACCES : err); }

}  // namespace

ScriptTooLongError::ScriptTooLongError(unsigned count)
    : std::runtime_error("Script too long: " + std::to_string(count) + " steps, at most " +
                         std::to_string(kScriptCapacity) + " are allowed") {}

bool AppendScriptStep(Workspace& ws, unsigned index) {
    if (ws.ScriptLength >= kScriptCapacity) return false;
    ws.ScriptSteps[ws.ScriptLength] = static_cast<std::uint16_t>(index);
    ++ws.ScriptLength;
    return true;
}

void RemoveScriptStep(Workspace& ws, int position) {
    const int m = ws.ScriptLength;
    if (position < 0 || position >= m) return;
    for (int k = position + 1; k < m; ++k) ws.ScriptSteps[k - 1] = ws.ScriptSteps[k];
    --ws.ScriptLength;
}

void ClearScript(Workspace& ws) { ws.ScriptLength = 0; }

void ReadScriptFile(OpenPicture& ws, const std::string& path,
                    const std::function<void(const std::string&)>& addItem) {
    // The old script is gone before the file is even opened; from here on
    // ScriptLength only ever counts steps that were handed to addItem.
    ws.ScriptLength = 0;
    int err = 0;
    UniqueFd fd = OpenRegularForReading(path, err);
    if (!fd) throw IoErrorFromErrno(err);

    unsigned char head[kWordBytes];
    if (ReadUpTo(fd.get(), head, kWordBytes, err) != kWordBytes) {
        if (err) throw IoErrorFromErrno(err);
        throw IoError(IoKind::ReadPastEnd, 100);
    }
    const unsigned count = GetLe16(head);
    if (count > kScriptCapacity) throw ScriptTooLongError(count);

    unsigned char entries[kScriptCapacity * kWordBytes];
    const std::size_t wanted = count * kWordBytes;
    const std::size_t got = ReadUpTo(fd.get(), entries, wanted, err);
    // Entries before a failing read are taken, as a reader going word by
    // word would; a half entry at the end is not.
    for (std::size_t k = 0; k < got / kWordBytes; ++k) {
        const std::uint16_t index = GetLe16(entries + k * kWordBytes);
        const std::string name = FilterName(index);  // throws ListIndexError for 39 and above
        ws.ScriptSteps[k] = index;
        addItem(name);
        ws.ScriptLength = static_cast<std::uint16_t>(k + 1);
    }
    if (got != wanted) {
        if (err) throw IoErrorFromErrno(err);
        throw IoError(IoKind::ReadPastEnd, 100);
    }
    if (int closeErr = fd.close()) throw IoErrorFromErrno(closeErr);
}

std::vector<std::uint16_t> ReadScriptSteps(const std::string& path) {
    auto scratch = std::make_unique<OpenPicture>();
    ReadScriptFile(*scratch, path, [](const std::string&) {});
    return {scratch->ScriptSteps, scratch->ScriptSteps + scratch->ScriptLength};
}

void WriteScriptFile(const Workspace& ws, const std::string& path) {
    unsigned char bytes[kWordBytes * (kScriptCapacity + 1)];
    const unsigned length = ws.ScriptLength;
    PutLe16(bytes, static_cast<std::uint16_t>(length));
    for (unsigned k = 0; k < length; ++k) PutLe16(bytes + kWordBytes * (k + 1), ws.ScriptSteps[k]);
    const std::size_t size = kWordBytes * (length + 1);

    if (int err = WriteFileAtomically(path, bytes, size)) throw WriteError(err);
}

}  // namespace ravix
