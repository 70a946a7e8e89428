// What ravix-cli does to the files it writes when things go wrong: a failed
// or interrupted write leaves every path as it was, devices are written in
// place and never replaced, and errors carry the write's own reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_process.h"
#include "support/temp_dir.h"
#include "core/files/file_io.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CliOptions;
using test::CliProcess;
using test::TempDir;

const std::string kSamples = RAVIX_SAMPLES_DIR;
// Ten bytes that no successful command here produces, so finding them in a path afterwards proves
// the path was left alone.
const Bytes kOld = {'o', 'l', 'd', ' ', 'o', 'u', 't', 'p', 'u', 't'};

// What a path must hold after the command.
enum class Want { Old, Absent, Input, RunResult, Display, Graph, CharDevice };

// A folder as every case finds it: the picture, the palette, two earlier
// outputs (out.raw, d.raw) and, when root, a character device node.
class CaseFolder {
public:
    // Tests take their first listing after this constructor, so the node counts as an existing
    // name when it could be made. Device number 1,3 is Linux's null device, which discards what is
    // written to it. Without root the path simply does not exist.
    CaseFolder() {
        dir.Write("in.VGA", Input());
        dir.Write("GRAY2.PAL", TempDir::Read(kSamples + "/GRAY2.PAL"));
        dir.Write("out.raw", kOld);
        dir.Write("d.raw", kOld);
        if (::geteuid() == 0) ::mknod(dir.Path("node").c_str(), S_IFCHR | 0666, ::makedev(1, 3));
    }
    // Reads the sample again instead of this folder's copy, so it still gives the original bytes
    // after a command has overwritten in.VGA.
    static Bytes Input() { return TempDir::Read(kSamples + "/PORTRAIT.VGA"); }

    // "@name" stands for the file in this folder.
    std::vector<std::string> Args(const std::vector<std::string>& args) const {
        // Only a leading "@" is replaced. "@none/out.raw" thus becomes a path inside this folder
        // whose parent does not exist, while "/dev/null" and options such as "-o" pass through
        // unchanged. The empty check must come before a[0] is looked at.
        std::vector<std::string> out;
        for (const std::string& a : args) out.push_back(!a.empty() && a[0] == '@' ? dir.Path(a.substr(1)) : a);
        return out;
    }
    // Lists the entries directly in the folder. A set makes the result independent of directory
    // order, so comparing two listings shows both a lost file and a leftover one.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
        return names;
    }

    TempDir dir;
};

// The device number is compared, not just the file type, so another character device in the same
// place is noticed. A path that cannot be examined gives false.
bool IsNullDevice(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == ::makedev(1, 3);
}

// The weaker test, needed for /dev/full: it is a character device too, but its number is not 1,3.
bool IsCharDevice(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The outputs of successful runs into a fresh folder, to compare with.
struct Reference {
    Bytes run, display, graph;
};

// Runs both commands once without limits and keeps their bytes as the expected results. The checks
// are EXPECT because gtest's ASSERT cannot be used in a function that returns a value; after a
// failure the caller still gets whatever was read.
Reference MakeReference() {
    CaseFolder f;
    CliProcess p;
    EXPECT_EQ(test::RunCli(p, f.Args({"run", "@in.VGA", "-o", "@ref.raw", "--filter", "Darken"})), 0) << p.Stderr();
    EXPECT_EQ(test::RunCli(p, f.Args({"render", "@in.VGA", "--palette", "@GRAY2.PAL", "--display", "@ref.d",
                                      "--graph", "@ref.g"})),
              0)
        << p.Stderr();
    Reference r{TempDir::Read(f.dir.Path("ref.raw")), TempDir::Read(f.dir.Path("ref.d")),
                TempDir::Read(f.dir.Path("ref.g"))};
    EXPECT_NE(r.run, CaseFolder::Input());  // the filter changes the picture, so a replacement shows
    // Two bytes a pixel: 320 * 240 * 2 = 153600 for the display and 256 * 200 * 2 = 102400 for the
    // graph.
    EXPECT_EQ(r.display.size(), 153600u);
    EXPECT_EQ(r.graph.size(), 102400u);
    return r;
}

TEST(CliOutputs, FailedWritesKeepEveryPathDevicesAreWrittenInPlace) {
    const Reference ref = MakeReference();
    const bool root = ::geteuid() == 0;
    // A limit in bytes on the size of a file the command may write. It stands in for a full disk,
    // because a write fails part way, but the reason reported is "File too large".
    constexpr rlim_t kSmall = 1000;  // far below every output
    const std::vector<std::string> render = {"render", "@in.VGA", "--palette", "@GRAY2.PAL"};
    // Appends the output options to a copy of the common start, so every render case uses the same
    // picture and palette.
    auto Render = [&](std::vector<std::string> more) {
        std::vector<std::string> a = render;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };

    // One command with its surroundings and the state it must leave. An empty message means no
    // particular text is looked for, and paths in files use the same "@" form as the arguments.
    struct Case {
        const char* label;
        std::vector<std::string> args;
        rlim_t fileSizeLimit;
        bool asNobody;
        bool needsRoot;
        int exit;
        std::string message;  // within standard error
        std::vector<std::pair<std::string, Want>> files;
    };
    // RLIM_INFINITY is the system's value for no limit, so these cases write freely.
    const rlim_t kNone = RLIM_INFINITY;
    const Case cases[] = {
        {"run: the disk fills up", {"run", "@in.VGA", "-o", "@out.raw"}, kSmall, false, false, 1,
         "out.raw: cannot write: File too large", {{"@out.raw", Want::Old}}},
        {"run: the output is the input, the write fails", {"run", "@in.VGA", "-o", "@in.VGA", "--filter", "Darken"},
         kSmall, false, false, 1, "in.VGA: cannot write: File too large", {{"@in.VGA", Want::Input}}},
        {"run: the output is the input, the write succeeds",
         {"run", "@in.VGA", "-o", "@in.VGA", "--filter", "Darken"}, kNone, false, false, 0, "",
         {{"@in.VGA", Want::RunResult}}},
        {"run: an existing output is replaced", {"run", "@in.VGA", "-o", "@out.raw", "--filter", "Darken"}, kNone,
         false, false, 0, "", {{"@out.raw", Want::RunResult}}},
        {"run: /dev/null", {"run", "@in.VGA", "-o", "/dev/null"}, kNone, false, false, 0, "",
         {{"/dev/null", Want::CharDevice}}},
        {"run: a device node", {"run", "@in.VGA", "-o", "@node"}, kNone, false, true, 0, "",
         {{"@node", Want::CharDevice}}},
        {"run: /dev/full", {"run", "@in.VGA", "-o", "/dev/full"}, kNone, true, false, 1,
         "ravix-cli run: /dev/full: cannot write: No space left on device\n", {{"/dev/full", Want::CharDevice}}},
        {"run: no such folder", {"run", "@in.VGA", "-o", "@none/out.raw"}, kNone, false, false, 1,
         "none/out.raw: cannot write: No such file or directory", {}},
        {"render: the disk fills up", Render({"--display", "@d.raw", "--graph", "@g.raw"}), kSmall, false, false, 1,
         "d.raw: cannot write: File too large", {{"@d.raw", Want::Old}, {"@g.raw", Want::Absent}}},
        {"render: the display is the input, the write fails", Render({"--display", "@in.VGA", "--graph", "@g.raw"}),
         kSmall, false, false, 1, "in.VGA: cannot write: File too large",
         {{"@in.VGA", Want::Input}, {"@g.raw", Want::Absent}}},
        {"render: the display is the input, the write succeeds",
         Render({"--display", "@in.VGA", "--graph", "@g.raw"}), kNone, false, false, 0, "",
         {{"@in.VGA", Want::Display}, {"@g.raw", Want::Graph}}},
        {"render: /dev/null twice", Render({"--display", "/dev/null", "--graph", "/dev/null"}), kNone, false, false, 0,
         "", {{"/dev/null", Want::CharDevice}}},
        {"render: a device node and a file", Render({"--display", "@node", "--graph", "@g.raw"}), kNone, false, true,
         0, "", {{"@node", Want::CharDevice}, {"@g.raw", Want::Graph}}},
        {"render: /dev/full as the graph keeps the display", Render({"--display", "@d.raw", "--graph", "/dev/full"}),
         kNone, true, false, 1, "ravix-cli render: /dev/full: cannot write: No space left on device\n",
         {{"@d.raw", Want::Old}, {"/dev/full", Want::CharDevice}}},
        {"render: no folder for the graph keeps the display",
         Render({"--display", "@d.raw", "--graph", "@none/g.raw"}), kNone, false, false, 1,
         "none/g.raw: cannot write: No such file or directory", {{"@d.raw", Want::Old}}},
    };
    // Each case gets a new folder, so a replaced or damaged file cannot affect the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needsRoot && !root) continue;  // mknod needs root
        CaseFolder f;
        // Must be taken before the command starts, since the final comparison is made against this
        // listing.
        const std::set<std::string> before = f.Names();
        // The command will run as another user, who needs write permission on the folder to create
        // files beside d.raw. Without it the run could fail for that reason and not because of
        // /dev/full.
        if (c.asNobody) ::chmod(f.dir.path().c_str(), 0777);
        CliProcess p;
        CliOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        options.asNobody = c.asNobody;
        EXPECT_EQ(test::RunCli(p, f.Args(c.args), options), c.exit) << p.Stderr();
        if (!c.message.empty()) {
            EXPECT_NE(p.Stderr().find(c.message), std::string::npos) << p.Stderr();
        }
        // Success must be silent, so a warning on standard error fails the case even when the
        // files are right.
        if (c.exit == 0) {
            EXPECT_EQ(p.Stderr(), "");
        }
        EXPECT_EQ(p.Stderr().find('\r'), std::string::npos);

        // Starts from the earlier names and grows only by files the command should have created.
        // "@g.raw" with Want::Graph adds g.raw, "@out.raw" is in the set already, and a case with
        // no files listed expects the folder unchanged.
        std::set<std::string> expectedNames = before;
        for (const auto& [name, want] : c.files) {
            const std::string path = f.Args({name})[0];
            // Devices are examined but not read: /dev/full delivers zero bytes without end, so
            // reading it to its end would not finish.
            if (want == Want::CharDevice) {
                EXPECT_TRUE(IsCharDevice(path)) << path;
                // Both names must still be device 1,3. This catches a device that was replaced by
                // a different one, which the type check alone would let pass.
                if (name == "@node" || name == "/dev/null") {
                    EXPECT_TRUE(IsNullDevice(path)) << path;
                }
                continue;
            }
            if (want == Want::Absent) {
                EXPECT_FALSE(fs::exists(path)) << path;
                continue;
            }
            if (name[0] == '@') expectedNames.insert(name.substr(1));
            const Bytes got = TempDir::Read(path);
            // CharDevice and Absent have already left the loop body through continue, so only
            // outcomes with file contents arrive here.
            switch (want) {
                case Want::Old: EXPECT_EQ(got, kOld) << path; break;
                case Want::Input: EXPECT_EQ(got, CaseFolder::Input()) << path; break;
                case Want::RunResult: EXPECT_EQ(got, ref.run) << path; break;
                case Want::Display: EXPECT_EQ(got, ref.display) << path; break;
                case Want::Graph: EXPECT_EQ(got, ref.graph) << path; break;
                default: break;
            }
        }
        // Nothing removed, nothing left behind (no temporary files).
        EXPECT_EQ(f.Names(), expectedNames);
    }
}

// Killed between the complete temporary file and the rename, the target is
// the old file; let go, it is the new one. Never anything in between.
TEST(CliOutputs, KillDuringTheWriteLeavesOldOrNew) {
    // Must live as long as the cases, which keep pointers to its members.
    const Reference ref = MakeReference();
    struct Case {
        std::vector<std::string> args;
        std::string target;
        const Bytes* result;
        // How often the command stops before it finishes: once for the single output of run, twice
        // for render, which renames the display and then the graph.
        int pauses;  // renames
    };
    const Case cases[] = {
        {{"run", "@in.VGA", "-o", "@out.raw", "--filter", "Darken"}, "out.raw", &ref.run, 1},
        {{"render", "@in.VGA", "--palette", "@GRAY2.PAL", "--display", "@d.raw", "--graph", "@g.raw"}, "d.raw",
         &ref.display, 2},
    };
    for (const Case& c : cases) {
        for (bool kill : {true, false}) {
            SCOPED_TRACE(c.args[0] + (kill ? " killed" : " let go"));
            CaseFolder f;
            const std::set<std::string> before = f.Names();
            // Set up before the program starts, because its options tell the program where to
            // stop. Each round has its own, so no earlier pause can be mistaken for this one.
            test::RenamePause pause;
            ASSERT_TRUE(pause.ready());

            CliProcess p;
            // Start returns while the program is still running, which lets the test look at the
            // files during the pause.
            p.Start(f.Args(c.args), pause.Options());

            const std::string temp = pause.Await();
            ASSERT_FALSE(temp.empty()) << "the writer never paused";
            // A rename replaces its target in one step only within one file system, and a
            // temporary file in the same folder guarantees that.
            EXPECT_EQ(fs::path(temp).parent_path(), fs::path(f.dir.path()));  // beside the target
            EXPECT_EQ(TempDir::Read(temp), *c.result);                         // complete and flushed
            EXPECT_EQ(TempDir::Read(f.dir.Path(c.target)), kOld);              // not yet replaced
            // The listing is not compared here: SIGKILL cannot be caught, so the program has no
            // chance to remove its temporary file. Only the target and the missing graph are
            // checked.
            if (kill) {
                p.Kill();
                // Wait reports death by a signal as 128 plus its number, as shells do: SIGKILL is
                // 9, so 137.
                EXPECT_EQ(p.Wait(), 128 + SIGKILL);
                EXPECT_EQ(TempDir::Read(f.dir.Path(c.target)), kOld);
                EXPECT_FALSE(fs::exists(f.dir.Path("g.raw")));
                continue;
            }
            // The first stop was already awaited above, so it only needs a release. For render the
            // order is release, await, release; a missing release would leave the program waiting
            // and the test stuck in Wait.
            for (int stop = 0; stop < c.pauses; ++stop) {
                if (stop > 0) {
                    ASSERT_FALSE(pause.Await().empty());
                }
                ASSERT_TRUE(pause.Release()) << "the writer never listened";
            }
            EXPECT_EQ(p.Wait(), 0) << p.Stderr();
            EXPECT_EQ(TempDir::Read(f.dir.Path(c.target)), *c.result);
            // out.raw and d.raw existed before, so replacing them adds no name. Only render's
            // graph is new, and any other extra name would be a leftover temporary file.
            std::set<std::string> after = before;
            if (c.args[0] == "render") after.insert("g.raw");
            EXPECT_EQ(f.Names(), after);
        }
    }
}

// A signal that ends `run` while it holds a complete temporary file (as it
// does during a long write) removes the file; the target stays as it was.
TEST(CliOutputs, SignalsRemoveTheTemporaryFile) {
    // By default each of these signals ends a process without any cleanup, so the removal has to
    // come from the program itself.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(sig);
        CaseFolder f;
        const std::set<std::string> before = f.Names();
        test::RenamePause pause;
        CliProcess p;
        p.Start(f.Args({"run", "@in.VGA", "-o", "@out.raw", "--filter", "Darken"}), pause.Options());
        // The signal may only be sent after this returns. Earlier there might be no temporary file
        // yet, and the test would pass without having tested the removal.
        const std::string temp = pause.Await();
        ASSERT_FALSE(temp.empty()) << "the writer never paused";
        p.Signal(sig);
        // The program must still end by the signal and not with a status of its own: SIGINT is 2
        // and gives 130, SIGTERM is 15 and gives 143.
        EXPECT_EQ(p.Wait(), 128 + sig);
        EXPECT_EQ(TempDir::Read(f.dir.Path("out.raw")), kOld);
        // Equal listings mean the temporary file is gone and nothing else was added or lost.
        EXPECT_EQ(f.Names(), before);
    }
}

// The shipped program has no test hooks: the variable that stops the test
// build before a rename means nothing to it, so it cannot be turned on a
// file of the user's.
TEST(CliOutputs, ShippedProgramIgnoresTheTestHooks) {
    CaseFolder f;
    f.dir.Write("victim.txt", kOld);
    CliProcess p;
    // The option seams is left at its default; tests that want the hooks switch it on. Both hook
    // variables are set all the same, to show that they have no effect.
    CliOptions options;
    options.envName = kPauseBeforeRenameVariable;
    options.envValue = f.dir.Path("victim.txt");
    options.env = {{kPassLogVariable, f.dir.Path("passes")}};
    ASSERT_EQ(test::RunCli(p, f.Args({"run", "@in.VGA", "-o", "@new.raw", "--filter", "Darken"}), options), 0)
        << p.Stderr();
    EXPECT_EQ(TempDir::Read(f.dir.Path("victim.txt")), kOld);
    EXPECT_FALSE(fs::exists(f.dir.Path("passes")));
    // The complete result also shows that the run did not stop before its rename, as nobody here
    // would have released it.
    EXPECT_EQ(TempDir::Read(f.dir.Path("new.raw")), MakeReference().run);
}

}  // namespace
}  // namespace ravix
