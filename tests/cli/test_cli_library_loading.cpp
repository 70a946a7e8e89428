// The picture library's module is loaded only by commands that read or
// write one of its kinds: everything else starts without it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/temp_dir.h"
#include "core/files/picture_formats.h"

namespace ravix {
namespace {

// Runs one command per case with the dynamic loader's tracing switched on and searches the trace
// for libvips. The test body writes small inputs into a fresh folder, puts that folder's path in
// place of "@" in the arguments, and compares what was loaded with the case's flag. The list at
// the end supplies the cases and their names.
struct LoadingCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the temporary folder
    bool loadsLibrary;
    friend void PrintTo(const LoadingCase& c, std::ostream* os) { *os << c.name; }
};

class CliLibraryLoading : public ::testing::TestWithParam<LoadingCase> {};

TEST_P(CliLibraryLoading, OnlyForLibraryKinds) {
    test::TempDir dir;
    // The inputs are encoded in the test's own process; what that loads has no effect on the trace
    // of the separate program started below.
    Picture picture(64, 48);
    for (int i = 0; i < 64 * 48; ++i) picture[i] = static_cast<std::uint8_t>(i * 7);
    dir.Write("in.pgm", EncodePicture(picture, PictureKind::Pgm));
    dir.Write("in.png", EncodePicture(picture, PictureKind::Png));
    dir.Write("in.VGA", std::string(64000, '\x40'));
    std::vector<std::string> args;
    // With the folder /tmp/x, "@/in.pgm" becomes "/tmp/x/in.pgm"; "-o" passes unchanged.
    for (const std::string& a : GetParam().args) args.push_back(a[0] == '@' ? dir.path() + a.substr(1) : a);

    test::CliProcess process;
    test::CliOptions options;
    // The trace goes to standard error by default, so messages and trace arrive mixed there.
    options.envName = "LD_DEBUG";  // the dynamic loader names every object it loads
    options.envValue = "files";
    // Success is required first: a command that failed early might never reach the library and
    // would pass a "not loaded" case for the wrong reason.
    ASSERT_EQ(test::RunCli(process, args, options), 0) << process.Stderr();
    const bool loaded = process.Stderr().find("libvips.so") != std::string::npos;
    EXPECT_EQ(loaded, GetParam().loadsLibrary);
}

// A PNG on either side, read or written, is enough to expect the library. The names become part of
// the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliLibraryLoading,
    ::testing::Values(LoadingCase{"version", {"--version"}, false}, LoadingCase{"list", {"list"}, false},
                      LoadingCase{"runHelp", {"run", "--help"}, false},
                      LoadingCase{"pgmToPgm", {"run", "@/in.pgm", "-o", "@/out.pgm", "--filter", "Blur"}, false},
                      LoadingCase{"vgaToRaw", {"run", "@/in.VGA", "-o", "@/out.raw", "--filter", "KesAlg"}, false},
                      LoadingCase{"infoPgm", {"info", "@/in.pgm"}, false},
                      LoadingCase{"pngToPgm", {"run", "@/in.png", "-o", "@/out.pgm"}, true},
                      LoadingCase{"pgmToPng", {"run", "@/in.pgm", "-o", "@/out.png"}, true}),
    [](const ::testing::TestParamInfo<LoadingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ravix
