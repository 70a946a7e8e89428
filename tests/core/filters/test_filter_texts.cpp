// What users are told about each filter: every row's summary, reach and
// description, and how ravix-cli shows them (list --long, describe).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "core/engine/catalogue.h"

namespace ravix {
namespace {

using test::CliProcess;

// Counts UTF-8 characters rather than bytes by skipping continuation bytes, whose top two bits are
// 10. "Gaußfilter" is 11 bytes long but counts as 10, so width limits hold for texts with umlauts
// too.
std::size_t Characters(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// getline drops the line break, so a final newline adds no extra element, while an empty line in
// the middle is kept as "". The describe test relies on the latter for its separator line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One line of plain text: something there, no line break or tab, no blank at either end.
void ExpectOneLine(const char* text, const std::string& what) {
    // A failing ASSERT leaves just this helper, before a string is built from a null pointer; the
    // calling test goes on.
    ASSERT_NE(text, nullptr) << what;
    const std::string s = text;
    EXPECT_FALSE(s.empty()) << what;
    EXPECT_EQ(s.find_first_of("\n\t"), std::string::npos) << what << ": " << s;
    EXPECT_NE(s.front(), ' ') << what;
    EXPECT_NE(s.back(), ' ') << what;
}

TEST(FilterTexts, EveryRowHasASummaryAReachAndADescription) {
    // Sets drop duplicates, so two rows sharing a text leave the set smaller than kFilterCount and
    // fail the size checks after the loop.
    std::set<std::string> summaries, descriptions;
    for (const FilterRow& row : FilterRows()) {
        const std::string name = row.listName;
        ExpectOneLine(row.summary, name + " summary");
        ExpectOneLine(row.reads, name + " reads");
        ExpectOneLine(row.description, name + " description");
        EXPECT_LE(Characters(row.summary), 80u) << name << ": " << row.summary;
        // Both lengths are in bytes here, which is enough to show that the description says more
        // than the summary.
        EXPECT_GT(std::strlen(row.description), std::strlen(row.summary)) << name;
        EXPECT_EQ(std::string(row.description).back(), '.') << name;
        summaries.insert(row.summary);
        descriptions.insert(row.description);
        // Rows that gather statistics first say so where the user reads it.
        if (row.wholePicture) {
            // The search is case-sensitive: "Whole picture" at the start of a sentence would not
            // count.
            EXPECT_NE(std::string(row.reads).find("whole picture"), std::string::npos) << name;
            EXPECT_NE(std::string(row.description).find("whole picture"), std::string::npos) << name;
        }
    }
    EXPECT_EQ(summaries.size(), kFilterCount);
    EXPECT_EQ(descriptions.size(), kFilterCount);
    // The one name that runs nothing says so.
    EXPECT_NE(std::string(CatalogueRow(37).summary).find("Runs nothing"), std::string::npos);
    EXPECT_NE(std::string(CatalogueRow(37).description).find("leaves the picture exactly as it was"),
              std::string::npos);
}

TEST(FilterTexts, EveryCategoryHasASummary) {
    for (const TreeCategory& c : FilterTree()) {
        ExpectOneLine(c.summary, c.text);
        EXPECT_LE(Characters(c.summary), 100u) << c.text;
    }
}

// The overview of the README and of the manual's first page: one line per
// category, linking to its part of the gallery.
TEST(FilterTexts, OverviewTablesNameEveryCategory) {
    const struct {
        std::string path, gallery;
    } pages[] = {{RAVIX_README_PATH, "docs/filters.md"}, {std::string(RAVIX_DOCS_DIR) + "/index.md", "filters.md"}};
    for (const auto& page : pages) {
        std::ifstream in(page.path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty()) << page.path;
        for (const TreeCategory& c : FilterTree()) {
            std::string anchor;
            for (const char* p = c.text; *p; ++p)
                anchor += *p == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            const std::string row =
                std::string("| [") + c.text + "](" + page.gallery + "#" + anchor + ") | " + c.summary + " |\n";
            EXPECT_NE(text.find(row), std::string::npos) << page.path << ": " << row;
        }
    }
}

TEST(FilterTexts, HintIsTheSummaryThenTheReach) {
    EXPECT_EQ(FilterHint(CatalogueRow(0)),
              "Softens the picture: each pixel becomes the mean of its four direct neighbours\n"
              "Reads the 4 direct neighbours, not the pixel itself; the 1-pixel frame stays.");
}

// Four fields separated by tabs, with "-" standing in for a null category or tree text. Comparing
// the whole output also fixes the row order and rules out extra lines.
TEST(FilterTexts, PlainListIsUnchanged) {
    CliProcess p;
    ASSERT_EQ(test::RunCli(p, {"list"}), 0) << p.Stderr();
    std::string expected;
    for (const FilterRow& f : FilterRows())
        expected += std::to_string(f.index) + '\t' + f.listName + '\t' + (f.category ? f.category : "-") + '\t' +
                    (f.treeText ? f.treeText : "-") + '\n';
    EXPECT_EQ(p.Stdout(), expected);
}

TEST(FilterTexts, LongListShowsEverySummary) {
    CliProcess p;
    ASSERT_EQ(test::RunCli(p, {"list", "--long"}), 0) << p.Stderr();
    const std::vector<std::string> lines = Lines(p.Stdout());
    // Must hold before the loop, which uses each row's index as a subscript into the lines.
    ASSERT_EQ(lines.size(), kFilterCount);
    for (const FilterRow& f : FilterRows())
        EXPECT_EQ(lines[f.index], std::to_string(f.index) + '\t' + f.listName + '\t' +
                                      (f.category ? f.category : "-") + '\t' + f.summary);
    // A line spelled out in full checks the layout without taking its text from the catalogue. The
    // fourth field is the summary where the plain list has the tree text.
    EXPECT_EQ(lines[4], "4\tHex&Vex\tKantenextraktion\tEdges in both directions: half the sum of the Hextract "
                        "and Vextract responses");
    EXPECT_EQ(p.Stderr(), "");
}

TEST(FilterTexts, DescribeByIndexAndByName) {
    // Every row by index and by name, all started before the first is awaited.
    const std::span<const FilterRow> rows = FilterRows();
    // Held through pointers, so the process objects stay where they are while the vectors grow.
    std::vector<std::unique_ptr<CliProcess>> byIndex, byName;
    for (const FilterRow& f : rows) {
        byIndex.push_back(std::make_unique<CliProcess>());
        byIndex.back()->Start({"describe", std::to_string(f.index)});
        byName.push_back(std::make_unique<CliProcess>());
        byName.back()->Start({"describe", f.listName});
    }
    // All processes are awaited before anything is asserted, because a failing ASSERT leaves the
    // test at once and would skip the remaining waits.
    std::vector<int> indexStatus, nameStatus;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        indexStatus.push_back(byIndex[i]->Wait());
        nameStatus.push_back(byName[i]->Wait());
    }
    for (const FilterRow& f : rows) {
        SCOPED_TRACE(f.listName);
        // The vectors were filled in row order but are read by f.index, so this needs each row's
        // index to equal its position.
        const CliProcess& shown = *byIndex[f.index];
        ASSERT_EQ(indexStatus[f.index], 0) << shown.Stderr();
        ASSERT_EQ(nameStatus[f.index], 0) << byName[f.index]->Stderr();
        EXPECT_EQ(shown.Stdout(), byName[f.index]->Stdout());
        const std::vector<std::string> lines = Lines(shown.Stdout());
        // Heading, summary, reach, an empty line and at least one line of description.
        ASSERT_GE(lines.size(), 5u);
        // rfind with position 0 tests for a prefix only. What follows the semicolon, the place in
        // the tree, is checked on the three examples at the end.
        EXPECT_EQ(lines[0].rfind(std::string(f.listName) + " (filter " + std::to_string(f.index) + "; ", 0), 0u)
            << lines[0];
        EXPECT_EQ(lines[1], f.summary);
        EXPECT_EQ(lines[2], std::string("Reads ") + f.reads + ".");
        EXPECT_EQ(lines[3], "");
        // The description, broken between words into lines that fit a terminal.
        std::string joined;
        // Puts one blank back at each line break. Equality with the stored description then shows
        // that wrapping neither lost, split nor added anything.
        for (std::size_t i = 4; i < lines.size(); ++i) {
            EXPECT_LE(Characters(lines[i]), 78u) << lines[i];
            joined += (i > 4 ? " " : "") + lines[i];
        }
        EXPECT_EQ(joined, f.description);
    }
    CliProcess p;
    // Three kinds of heading: a tree entry named like the filter, one with a different name, and a
    // filter that has no place in the tree.
    ASSERT_EQ(test::RunCli(p, {"describe", "Hurst Operator"}), 0);
    EXPECT_EQ(Lines(p.Stdout())[0], "Hurst Operator (filter 38; tree: More filters > Hurst Operator)");
    ASSERT_EQ(test::RunCli(p, {"describe", "23"}), 0);
    EXPECT_EQ(Lines(p.Stdout())[0], "Gaußfilter (filter 23; tree: Smoothing > Gaussian Blur)");
    ASSERT_EQ(test::RunCli(p, {"describe", "RegionGrow"}), 0);
    EXPECT_EQ(Lines(p.Stdout())[0], "RegionGrow (filter 37; not in the tree)");
}

TEST(FilterTexts, DescribeRefusesWhatIsNoFilter) {
    const char* const usage = "usage: ravix-cli describe F\n";
    // Near misses: 39 is one past the Hurst Operator's index, "Hurst" is only the start of a name,
    // blanks around a number are not trimmed, and 65536 would turn into filter 0 if cut to 16
    // bits.
    for (const char* text : {"NoSuchFilter", "39", "-1", "blur", " 4", "4 ", "Hurst", "65536", ""}) {
        SCOPED_TRACE(text);
        CliProcess p;
        EXPECT_EQ(test::RunCli(p, {"describe", text}), 2);
        EXPECT_EQ(p.Stdout(), "");
        EXPECT_NE(p.Stderr().find(std::string("ravix-cli describe: unknown filter '") + text +
                                  "' (see ravix-cli list)"),
                  std::string::npos)
            << p.Stderr();
        EXPECT_NE(p.Stderr().find(usage), std::string::npos) << p.Stderr();
    }
    CliProcess p;
    // A missing argument gets its own message, unlike the empty argument above, which is reported
    // as an unknown filter.
    EXPECT_EQ(test::RunCli(p, {"describe"}), 2);
    EXPECT_NE(p.Stderr().find("F is required"), std::string::npos) << p.Stderr();
    EXPECT_NE(p.Stderr().find(usage), std::string::npos) << p.Stderr();
}

}  // namespace
}  // namespace ravix
