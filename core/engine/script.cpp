#include "core/engine/script.h"

#include "core/engine/catalogue.h"
#include "core/files/atomic_write.h"
#include "core/files/file_io.h"
#include "core/files/io_error.h"

namespace ravix {
namespace {

constexpr std::size_t kWordBytes = 2;

// The low byte comes first: bytes 2C 01 give 0x012C, which is 300.
std::uint16_t GetLe16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void PutLe16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

ScriptTooLongError::ScriptTooLongError(unsigned count)
    : std::runtime_error("the script has " + std::to_string(count) + " steps; at most " +
                         std::to_string(kMaxScriptSteps) + " are allowed") {}

void ReadScriptSteps(const std::string& path, const std::function<void(std::uint16_t)>& take) {
    int err = 0;
    UniqueFd fd = OpenRegularForReading(path, err);
    if (!fd) throw IoErrorFromErrno(err);

    unsigned char head[kWordBytes];
    if (ReadUpTo(fd.get(), head, kWordBytes, err) != kWordBytes) {
        // A short read with err still 0 means the file ended early, which is reported differently
        // from a failed read.
        if (err) throw IoErrorFromErrno(err);
        throw IoError(IoKind::ReadPastEnd, 100);
    }
    const unsigned count = GetLe16(head);
    // This must come before the entries are read: the buffer below holds kMaxScriptSteps entries
    // and no more.
    if (count > kMaxScriptSteps) throw ScriptTooLongError(count);

    unsigned char entries[kMaxScriptSteps * kWordBytes];
    const std::size_t wanted = count * kWordBytes;
    const std::size_t got = ReadUpTo(fd.get(), entries, wanted, err);
    // Entries before a failing read are taken; a half entry at the end is not.
    for (std::size_t k = 0; k < got / kWordBytes; ++k) {
        const std::uint16_t index = GetLe16(entries + k * kWordBytes);
        FilterName(index);  // throws ListIndexError for 39 and above
        take(index);
    }
    // With a count of 3 and only 5 bytes of entries, two steps have already been taken when this
    // throws.
    if (got != wanted) {
        if (err) throw IoErrorFromErrno(err);
        throw IoError(IoKind::ReadPastEnd, 100);
    }
    if (int closeErr = fd.close()) throw IoErrorFromErrno(closeErr);
}

std::vector<std::uint16_t> ReadScriptSteps(const std::string& path) {
    std::vector<std::uint16_t> steps;
    // If the read throws, the steps gathered so far are lost with the local vector, so a caller
    // gets the full list or an exception.
    ReadScriptSteps(path, [&steps](std::uint16_t index) { steps.push_back(index); });
    return steps;
}

void WriteScriptSteps(const std::string& path, std::span<const std::uint16_t> steps) {
    // Checked first because the buffer is sized for the maximum and the count is narrowed to 16
    // bits.
    if (steps.size() > kMaxScriptSteps) throw ScriptTooLongError(static_cast<unsigned>(steps.size()));
    unsigned char bytes[kWordBytes * (kMaxScriptSteps + 1)];
    PutLe16(bytes, static_cast<std::uint16_t>(steps.size()));
    // Entry k goes one word further on, past the count: three steps fill 2 * (3 + 1) = 8 bytes.
    for (std::size_t k = 0; k < steps.size(); ++k) PutLe16(bytes + kWordBytes * (k + 1), steps[k]);
    const std::size_t size = kWordBytes * (steps.size() + 1);

    if (int err = WriteFileAtomically(path, bytes, size)) throw IoErrorFromWriteErrno(err);
}

}  // namespace ravix
