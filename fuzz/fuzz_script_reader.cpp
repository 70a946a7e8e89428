// ReadScriptFile on arbitrary .OMS files. Whatever happens, ScriptLength is
// at most 1000 and equals the number of names handed out, and the steps
// kept are the file's first entries with their list names. The way it ends
// must match the file: complete (then writing the script back gives the
// same bytes), truncated (end-of-file error after the complete entries), an
// entry of 39 or more (list-index error naming it), or too many steps.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "fuzz_util.h"
#include "core/engine/catalogue.h"
#include "core/engine/script.h"
#include "core/workbench/script_edit.h"
#include "core/files/io_error.h"

using namespace ravix;
using namespace ravix::fuzz;

namespace {

std::vector<std::uint8_t> ReadBack(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    int fd = open(path.c_str(), O_RDONLY);
    FUZZ_CHECK(fd >= 0);
    std::uint8_t buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    close(fd);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteScratchFile("s.OMS", data, size);
    Workspace& ws = StaticWorkspace();
    // As "Load script" leaves it: the old script discarded, its steps not cleared.
    ws.ScriptLength = 0;
    for (int k = 0; k < kScriptCapacity; ++k) ws.ScriptSteps[k] = static_cast<std::uint16_t>(0xBEEF + k);

    std::vector<std::string> items;
    enum class End { Complete, Truncated, BadIndex, TooLong } end = End::Complete;
    long long badIndex = -1;
    try {
        ReadScriptFile(ws, path, [&](const std::string& name) { items.push_back(name); });
    } catch (const IoError& e) {
        FUZZ_CHECK(e.kind() == IoKind::ReadPastEnd);
        end = End::Truncated;
    } catch (const ListIndexError& e) {
        end = End::BadIndex;
        badIndex = e.index();
    } catch (const ScriptTooLongError&) {
        end = End::TooLong;
    }

    const std::size_t length = ws.ScriptLength;
    FUZZ_CHECK(length <= static_cast<std::size_t>(kScriptCapacity));
    FUZZ_CHECK(length == items.size());
    FUZZ_CHECK(2 + 2 * length <= size || length == 0);
    auto entry = [&](std::size_t k) { return static_cast<unsigned>(data[2 + 2 * k] | data[3 + 2 * k] << 8); };
    for (std::size_t k = 0; k < length; ++k) {
        FUZZ_CHECK(ws.ScriptSteps[k] == entry(k));
        FUZZ_CHECK(entry(k) < kFilterCount);
        FUZZ_CHECK(items[k] == FilterName(entry(k)));
    }

    const std::size_t count = size >= 2 ? static_cast<std::size_t>(data[0] | data[1] << 8) : 0;
    const std::size_t complete = size >= 2 ? (size - 2) / 2 : 0;  // entries wholly present
    switch (end) {
        case End::Complete: {
            FUZZ_CHECK(size >= 2);
            // A count above the capacity may be cut to the first 1000 steps.
            FUZZ_CHECK(length == count || (count > kScriptCapacity && length == kScriptCapacity));
            const std::string copy = ScratchDir() + "/copy.OMS";
            unlink(copy.c_str());
            WriteScriptFile(ws, copy);
            std::vector<std::uint8_t> written = ReadBack(copy);
            FUZZ_CHECK(written.size() == 2 + 2 * length);
            FUZZ_CHECK((written[0] | written[1] << 8) == static_cast<int>(length));
            FUZZ_CHECK(std::equal(written.begin() + 2, written.end(), data + 2));
            break;
        }
        case End::Truncated:
            // Fails on the first missing entry, or on the count itself.
            FUZZ_CHECK(size < 2 ? length == 0 : (length == complete && complete < count));
            break;
        case End::BadIndex:
            FUZZ_CHECK(length < count && length < complete);
            FUZZ_CHECK(badIndex == entry(length) && badIndex >= kFilterCount);
            break;
        case End::TooLong:
            FUZZ_CHECK(count > kScriptCapacity);
            break;
    }
    return 0;
}
