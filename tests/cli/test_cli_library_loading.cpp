// The picture library's module is loaded only by commands that read or
// write one of its kinds: everything else starts without it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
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

// The module is looked for only relative to the program, links followed; a
// copy of the program without one beside it never takes the build tree's, and
// says once where it looked and why that failed.
struct PlaceCase {
    const char* name;
    const char* module;  // null: none; "build": the built module; else these bytes
    bool throughLink;    // the program started through a symbolic link in another folder
    const char* reason;  // empty: the run succeeds
    friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

class CliModulePlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CliModulePlace, OnlyBesideTheProgram) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    char* real = ::realpath(dir.path().c_str(), nullptr);
    const std::string root = real;
    ::free(real);
    const fs::path built = fs::path(RAVIX_CLI_PATH).parent_path() / "../lib/ravix/ravix-formats.so";
    ASSERT_TRUE(fs::exists(built));
    fs::create_directories(root + "/bin");
    fs::create_directories(root + "/lib/ravix");
    fs::create_directories(root + "/elsewhere");
    fs::copy_file(RAVIX_CLI_PATH, root + "/bin/ravix-cli");
    const std::string module = root + "/lib/ravix/ravix-formats.so";
    if (const char* bytes = GetParam().module; bytes && std::string(bytes) == "build") fs::copy_file(built, module);
    else if (bytes) dir.Write("lib/ravix/ravix-formats.so", std::string(bytes));
    fs::create_symlink(root + "/bin/ravix-cli", root + "/elsewhere/ravix-cli");
    Picture picture(64, 48);
    dir.Write("in.png", EncodePicture(picture, PictureKind::Png));

    test::CliProcess process;
    test::CliOptions options;
    options.program = root + (GetParam().throughLink ? "/elsewhere/ravix-cli" : "/bin/ravix-cli");
    options.envName = "LD_DEBUG";
    options.envValue = "files";
    const int status = test::RunCli(process, {"run", root + "/in.png", "-o", root + "/out.pgm"}, options);
    const std::string err = process.Stderr();
    EXPECT_EQ(err.find(fs::weakly_canonical(built).string()), std::string::npos) << err;
    if (*GetParam().reason == '\0') {
        EXPECT_EQ(status, 0) << err;
        EXPECT_NE(err.find("file=" + module), std::string::npos) << err;
        return;
    }
    EXPECT_EQ(status, 1);
    const std::string message = "ravix-cli run: " + root +
                                "/in.png: the picture library module cannot be loaded: " + module + ": " +
                                GetParam().reason + "\n";
    std::string said;  // the program's own lines, without the loader's
    for (std::size_t at = 0, end; at < err.size(); at = end + 1) {
        end = err.find('\n', at);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(at, end - at + 1);
        if (line.find("file=") == std::string::npos && line.rfind("ravix-cli", 0) == 0) said += line;
    }
    EXPECT_EQ(said, message) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Places, CliModulePlace,
    ::testing::Values(PlaceCase{"beside", "build", false, ""}, PlaceCase{"throughALink", "build", true, ""},
                      PlaceCase{"missing", nullptr, false, "cannot open shared object file: No such file or directory"},
                      PlaceCase{"missingThroughALink", nullptr, true,
                                "cannot open shared object file: No such file or directory"},
                      PlaceCase{"empty", "", false, "file too short"},
                      PlaceCase{"notAModule", "this is not a shared object, only some bytes of text in its place",
                                false, "invalid ELF header"}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ravix
