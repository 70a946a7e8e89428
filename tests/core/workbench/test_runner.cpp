#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/steps.h"
#include "core/workbench/runner.h"
#include "support/test_util.h"
#include "core/files/io_error.h"

namespace ravix {
namespace {

using test::MakeWorkspace;

// Counts what a surface and a sink receive.
struct CountingSurface : ViewSurface {
    // Plain counters without a lock, so a test reads them only after Join.
    int pictures = 0, graphs = 0;
    void PresentPictureView() override { ++pictures; }
    void PresentGraphView() override { ++graphs; }
};

// Only the finished flag is guarded by the mutex. Positions are appended without it, so they must
// not be read before Wait and Join have returned. The flag is never reset, so one sink serves one
// run.
struct RecordingSink : CalcSink {
    std::vector<int> positions;
    // Optional hook called inside Progress, which lets a test request an abort at an exactly known
    // position.
    std::function<void(int)> onProgress;
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    void Progress(int p) override {
        positions.push_back(p);
        if (onProgress) onProgress(p);
    }
    void Finished() override {
        // Setting the flag under the lock keeps the wake-up from falling between a waiter's test
        // of the flag and its going to sleep.
        std::lock_guard<std::mutex> l(m);
        finished = true;
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> l(m);
        // The predicate covers a run that finished before Wait was called, as well as spurious
        // wake-ups.
        cv.wait(l, [&] { return finished; });
    }
};

TEST(Catalogue, NamesAndLookups) {
    EXPECT_EQ(FilterName(0), "Blur");
    EXPECT_EQ(FilterName(23), "Gaußfilter");
    EXPECT_EQ(FilterName(37), "RegionGrow");
    EXPECT_EQ(FilterName(38), "Hurst Operator");
    try {
        FilterName(39);
        FAIL();
    } catch (const ListIndexError& e) {
        EXPECT_EQ(e.BoxText(), "Der Index der Liste überschreitet das Maximum (39)");
        EXPECT_STREQ(e.what(), "filter 39 is not in the catalogue");
    }
    EXPECT_EQ(FilterIndexFromText("Hex&Vex"), 4u);
    EXPECT_EQ(FilterIndexFromText("Hurst Operator"), 38u);
    EXPECT_EQ(FilterIndexFromText("21"), 21u);
    EXPECT_EQ(FilterIndexFromText("39"), std::nullopt);
    EXPECT_EQ(FilterIndexFromText("Normal Blur"), std::nullopt);  // tree text, not a list name
}

TEST(Catalogue, TreeMatchesTable) {
    int nodes = 0;
    const char* expected[] = {"Smoothing", "Kantenextraktion", "Thresholding", "Sonstiges"};
    const auto& tree = FilterTree();
    // Has to be an ASSERT, because the loop below indexes the tree by position and would read past
    // the end of a shorter one.
    ASSERT_EQ(tree.size(), std::size(expected) + 1);  // and "More filters" after them
    for (std::size_t c = 0; c < std::size(expected); ++c) {
        const TreeCategory& cat = tree[c];
        EXPECT_STREQ(cat.text, expected[c]);
        // The node counter is declared outside both loops and runs on across the categories, so it
        // ends as the total of the four.
        for (std::size_t n = 0; n < cat.nodes.size(); ++n, ++nodes) {
            // A node's tag is the index of its table row. If it pointed at a row without a
            // category, the null string would fail the comparison below instead of crashing it.
            const FilterRow& f = CatalogueRow(static_cast<unsigned>(cat.nodes[n].tag));
            EXPECT_STREQ(f.category, cat.text);
            EXPECT_STREQ(f.treeText, cat.nodes[n].text);
        }
    }
    EXPECT_EQ(nodes, 22);
    EXPECT_STREQ(tree[0].nodes[0].text, "Normal Blur");
    EXPECT_EQ(tree[1].nodes[6].tag, 33);
}

TEST(Catalogue, MoreFiltersHoldsEveryOtherRowThatRuns) {
    const TreeCategory& more = FilterTree().back();
    EXPECT_STREQ(more.text, "More filters");
    std::vector<int> tags;
    // Collects the rows that have a reference but no category in table order, so the comparison
    // below checks the order of the nodes as well as their number.
    for (const FilterRow& row : FilterRows())
        if (!row.category && row.reference) tags.push_back(static_cast<int>(row.index));
    ASSERT_EQ(more.nodes.size(), tags.size());
    for (std::size_t n = 0; n < tags.size(); ++n) {
        EXPECT_EQ(more.nodes[n].tag, tags[n]);
        EXPECT_STREQ(more.nodes[n].text, CatalogueRow(static_cast<unsigned>(tags[n])).listName);
    }
    // With the four categories every filter that runs has exactly one node.
    std::vector<int> seen(kFilterCount);
    // Counting instead of marking catches both errors: a filter listed twice gives 2, one left out
    // gives 0.
    for (const TreeCategory& c : FilterTree())
        for (const TreeNode& n : c.nodes) ++seen[static_cast<std::size_t>(n.tag)];
    for (unsigned i = 0; i < kFilterCount; ++i) EXPECT_EQ(seen[i], CatalogueRow(i).reference ? 1 : 0) << i;
    EXPECT_EQ(seen[37], 0);  // RegionGrow
    EXPECT_STREQ(more.nodes.front().text, "Hextract");
    EXPECT_STREQ(more.nodes.back().text, "Hurst Operator");
}

TEST(Catalogue, DispatchOutOfRangeAndRegionGrowDoNothing) {
    auto ws = MakeWorkspace();
    // The cast keeps the low 8 bits, so pixel 9 gets 279 - 256 = 23. Neighbouring pixels differ,
    // so a filter that ran by mistake would hardly go unnoticed, as it could on a uniform picture.
    for (int i = 0; i < kPixels; ++i) ws->CurrentPicture[i] = static_cast<std::uint8_t>(i * 31);
    const Picture before = ws->CurrentPicture;
    // 37 is RegionGrow, which has a row but does nothing; the others lie beyond the last index,
    // 38.
    for (unsigned index : {37u, 39u, 1000u, 65535u}) {
        const Step step{index, 1};
        // A step that changes nothing still counts as done, hence the result 1.
        EXPECT_EQ(RunSteps(ws->CurrentPicture, {&step, 1}, ws->Buffers), 1);
        EXPECT_EQ(ws->CurrentPicture, before) << index;
    }
}

TEST(Runner, RepeatCountFromText) {
    struct Case { const char* text; int count; };
    // Numbers are clamped to 1..1000, even one too long for an int. Text that is not a number as a
    // whole gives 1, so "12x" is not read as 12, while blanks around a number are ignored.
    for (Case c : {Case{"1", 1}, Case{"7", 7}, Case{"1000", 1000}, Case{"1001", 1000}, Case{"0", 1}, Case{"-5", 1},
                   Case{"", 1}, Case{"abc", 1}, Case{"12x", 1}, Case{"99999999999999999999", 1000}, Case{" 42 ", 42}})
        EXPECT_EQ(RepeatCountFromText(c.text), c.count) << c.text;
}

TEST(Runner, HistoryEntry) {
    EXPECT_EQ(HistoryEntryText(0, 3), "Blur x 3");
    EXPECT_EQ(HistoryEntryText(38, 1000), "Hurst Operator x 1000");
}

TEST(Runner, SingleRunPassesProgressAndRenders) {
    auto ws = MakeWorkspace();
    CountingSurface surface;
    ws->ViewDC = &surface;
    ws->CurrentPicture.fill(10);
    RecordingSink sink;
    Calculation calc;
    calc.StartSingle(*ws, 5, 4, &sink);  // Lighten x 4
    sink.Wait();
    calc.Join();
    EXPECT_EQ(ws->CurrentPicture[1234], 14);
    // Positions count from 0, so four passes report 0 to 3 and there is no closing call with 4.
    EXPECT_EQ(sink.positions, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(surface.pictures, 5);  // one per pass and one with the histogram
    EXPECT_EQ(ws->HistogramCounts[14], kPixels);
    EXPECT_FALSE(ws->SingleRunActive);
}

TEST(Runner, AbortDuringFirstOfFivePasses) {
    auto ws = MakeWorkspace();
    ws->CurrentPicture.fill(10);
    // Puts the graph of the level 10 picture into the frame before it is copied, so a run that
    // merely redrew the old graph would fail the comparison at the end.
    ComputeHistogram(*ws);
    std::vector<Rgb555> graphBefore(ws->GraphFrame, ws->GraphFrame + kGraphWidth * kGraphHeight);
    RecordingSink sink;
    // Abort is pressed while pass 1 runs (at its render): no second pass starts.
    struct AbortOnFirstRender : ViewSurface {
        Workspace* ws;
        void PresentPictureView() override { ws->AbortRequested = true; }
        void PresentGraphView() override {}
    } surface;
    // A local class cannot use the test's own variables, so it is handed the pointer, and this
    // must happen before the run starts to render.
    surface.ws = ws.get();
    ws->ViewDC = &surface;
    Calculation calc;
    calc.StartSingle(*ws, 5, 5, &sink);
    sink.Wait();
    calc.Join();
    EXPECT_EQ(ws->CurrentPicture[0], 11);  // one pass of Lighten
    // Position 1 is reported although the second pass never starts: a single run looks at the flag
    // after the progress call. The number of passes that ran is therefore PassesDone, not the last
    // position.
    EXPECT_EQ(sink.positions, (std::vector<int>{0, 1}));
    EXPECT_EQ(ws->PassesDone, 1);
    // The graph follows the picture the pass left, not the one the run began with.
    EXPECT_FALSE(std::equal(graphBefore.begin(), graphBefore.end(), ws->GraphFrame));
    EXPECT_EQ(ws->HistogramCounts[11], kPixels);
    EXPECT_EQ(ws->HistogramCounts[10], 0);
    EXPECT_EQ(RunHistoryText(5, ws->PassesDone, 5), "Lighten x 1 of 5");
}

TEST(Runner, RunHistoryTextNamesThePassesThatRan) {
    struct Case { unsigned index; long long done; int requested; const char* text; };
    // The "of" part appears only when fewer passes ran than were requested; a complete run reads
    // like its HistoryEntryText.
    for (Case c : {Case{23, 267, 1000, "Gaußfilter x 267 of 1000"}, Case{23, 1000, 1000, "Gaußfilter x 1000"},
                   Case{0, 0, 3, "Blur x 0 of 3"}, Case{0, 1, 1, "Blur x 1"}, Case{38, 999, 1000, "Hurst Operator x 999 of 1000"}})
        EXPECT_EQ(RunHistoryText(c.index, c.done, c.requested), c.text) << c.text;
}

TEST(Runner, ScriptHistoryText) {
    const std::uint16_t steps[] = {0, 5, 37};
    // Only the steps that ran are named. With none, the colon goes too.
    EXPECT_EQ(ScriptHistoryText(steps, 3), "Script (3 steps): Blur, Lighten, RegionGrow");
    EXPECT_EQ(ScriptHistoryText(steps, 1), "Script (1 of 3 steps): Blur");
    // The singular depends on the length of the script, not on the steps done: "1 of 3 steps"
    // above keeps its plural.
    EXPECT_EQ(ScriptHistoryText(std::span(steps, 1), 1), "Script (1 step): Blur");
    EXPECT_EQ(ScriptHistoryText(steps, 0), "Script (0 of 3 steps)");
}

TEST(Runner, ProgressTextShowsThePassAndLaterTheTimeLeft) {
    struct Case { ProgressUnit unit; int position, total; double elapsed; const char* text; };
    // The time left is the mean time per finished pass times the passes to go, rounded up: 26.7 s
    // / 267 = 0.1 s, times 733 is 73.3 s, shown as 1 min 14 s. At 1.9 s it is still too early for
    // an estimate.
    for (Case c : {Case{ProgressUnit::Pass, 0, 1, 0.0, "Pass 1 of 1"},
                   Case{ProgressUnit::Pass, 267, 1000, 1.9, "Pass 268 of 1000"},
                   Case{ProgressUnit::Pass, 267, 1000, 26.7, "Pass 268 of 1000, about 1 min 14 s left"},
                   Case{ProgressUnit::Pass, 2, 10, 4.0, "Pass 3 of 10, about 16 s left"},
                   Case{ProgressUnit::Pass, 0, 10, 5.0, "Pass 1 of 10"},  // no pass has ended yet
                   Case{ProgressUnit::Step, 1, 4, 3.0, "Step 2 of 4, about 9 s left"}})
        EXPECT_EQ(ProgressText(c.unit, c.position, c.total, c.elapsed), c.text) << c.text;
    EXPECT_EQ(DurationText(0.2), "1 s");
    EXPECT_EQ(DurationText(59.0), "59 s");
    EXPECT_EQ(DurationText(125.0), "2 min 05 s");
    // From an hour on the seconds are dropped: 3720 s are 62 minutes.
    EXPECT_EQ(DurationText(3720.0), "1 h 02 min");
}

TEST(Runner, ScriptRunsEachStepWithHistogram) {
    auto ws = MakeWorkspace();
    CountingSurface surface;
    ws->ViewDC = &surface;
    ws->CurrentPicture.fill(10);
    const std::uint16_t steps[] = {5, 5, 37, 6};
    // StartScript takes no list; it finds the steps in the workspace, so they are appended here
    // first.
    for (std::uint16_t s : steps) ws->ScriptSteps[ws->ScriptLength++] = s;
    RecordingSink sink;
    Calculation calc;
    calc.StartScript(*ws, &sink);
    sink.Wait();
    calc.Join();
    EXPECT_EQ(ws->CurrentPicture[0], 11);  // +1 +1 +0 -1
    EXPECT_EQ(sink.positions, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(surface.pictures, 8);  // a render without and one with histogram per step
    EXPECT_EQ(surface.graphs, 8);
    // RegionGrow leaves the picture alone but is reported, rendered and counted like the other
    // steps.
    EXPECT_EQ(ws->PassesDone, 4);
}

TEST(Runner, ScriptAbortSkipsRemainingSteps) {
    auto ws = MakeWorkspace();
    ws->CurrentPicture.fill(10);
    for (int i = 0; i < 5; ++i) ws->ScriptSteps[ws->ScriptLength++] = 5;
    RecordingSink sink;
    sink.onProgress = [&](int p) {
        // Position 1 announces the second step, which still runs, giving 10 + 2 = 12. A script
        // looks at the flag before it announces a step, so position 2 never comes.
        if (p == 1) ws->AbortRequested = true;
    };
    Calculation calc;
    calc.StartScript(*ws, &sink);
    sink.Wait();
    calc.Join();
    EXPECT_EQ(ws->CurrentPicture[0], 12);  // the step in progress completes
    EXPECT_EQ(sink.positions, (std::vector<int>{0, 1}));
    EXPECT_EQ(ws->PassesDone, 2);
}

// A surface that may still be drawing its last frame.
struct BusySurface : ViewSurface {
    // Must be set before the run starts. While false, the renders between passes are left out, but
    // not the one at the end.
    bool wanted = false;
    int pictures = 0, graphs = 0;
    void PresentPictureView() override { ++pictures; }
    void PresentGraphView() override { ++graphs; }
    bool FrameWanted() override { return wanted; }
};

// Besides 320 x 200 the renders between passes wait for the window: a run
// whose window never asks shows its result once, at the end, with the
// histogram of that result.
TEST(Runner, LargePicturesAreRenderedWhenTheWindowIsReady) {
    // The two aborted cases differ in done because a script still carries out the step it has
    // announced, whereas a single run stops before the announced pass.
    struct RunCase { bool script; int passes; bool abortAfterFirst; long long done; };
    for (const RunCase c : {RunCase{false, 30, false, 30}, RunCase{true, 30, false, 30}, RunCase{true, 30, true, 2},
                            RunCase{false, 30, true, 1}}) {
        SCOPED_TRACE(testing::Message() << (c.script ? "script " : "single ") << c.passes << (c.abortAfterFirst ? " aborted" : ""));
        auto ws = MakeWorkspace();
        BusySurface surface;
        ws->ViewDC = &surface;
        // Any size other than 320 x 200 will do here; at that size the passes would be rendered
        // without asking the surface.
        ws->CurrentPicture = Picture(400, 300);
        ws->CurrentPicture.fill(10);
        RecordingSink sink;
        sink.onProgress = [&](int p) {
            if (c.abortAfterFirst && p == 1) ws->AbortRequested = true;
        };
        Calculation calc;
        if (c.script) {
            for (int i = 0; i < c.passes; ++i) ws->ScriptSteps[ws->ScriptLength++] = 5;  // Lighten
            calc.StartScript(*ws, &sink);
        } else {
            calc.StartSingle(*ws, 5, c.passes, &sink);
        }
        sink.Wait();
        calc.Join();
        EXPECT_EQ(ws->PassesDone, c.done);
        // At most 10 + 30 = 40, so no level comes near the limit of 255.
        EXPECT_EQ(ws->CurrentPicture[0], 10 + c.done);
        EXPECT_EQ(surface.pictures, 1);
        EXPECT_EQ(surface.graphs, 1);
        EXPECT_EQ(ws->HistogramCounts[10 + c.done], 400 * 300);
        EXPECT_EQ(ws->ScaledFrame.size(), static_cast<std::size_t>(ws->View.Area().width) * ws->View.Area().height);
    }
}

// A window always ready gets the first pass, at most one render a refresh
// after it and the end; never a render for the single run's last pass, which
// its final render shows.
TEST(Runner, LargePicturesAreNotRenderedForEveryPass) {
    auto ws = MakeWorkspace();
    BusySurface surface;
    surface.wanted = true;
    ws->ViewDC = &surface;
    ws->CurrentPicture = Picture(400, 300);
    ws->CurrentPicture.fill(10);
    RecordingSink sink;
    Calculation calc;
    calc.StartSingle(*ws, 5, 3, &sink);
    sink.Wait();
    calc.Join();
    EXPECT_EQ(ws->CurrentPicture[0], 13);
    // The first pass and the end are certain. Whether the second pass is rendered depends on the
    // time since the last refresh, so only a range can be asserted.
    EXPECT_GE(surface.pictures, 2);
    EXPECT_LE(surface.pictures, 3);  // one per pass and one at the end would be 4
}

}  // namespace
}  // namespace ravix
