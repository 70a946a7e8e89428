#include "core/workbench/filter_help.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <vector>

#include "core/engine/catalogue.h"

namespace ravix {
namespace {

constexpr std::size_t kLineWidth = 78;

// Characters, not bytes: the texts hold "×" and list names hold "ß".
std::size_t Columns(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The paragraph broken between words so that it reads on a terminal.
std::string Wrapped(std::string_view text) {
    std::string out;
    std::size_t column = 0;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (word.empty()) continue;
        const std::size_t width = Columns(word);
        if (column > 0 && column + 1 + width > kLineWidth) {
            out += '\n';
            column = 0;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += width;
    }
    return out + '\n';
}

// The filter's category in the tree, with its summary; null when it has none.
const TreeCategory* CategoryOf(unsigned index, const char** nodeText) {
    for (const TreeCategory& c : FilterTree())
        for (const TreeNode& n : c.nodes)
            if (n.tag == static_cast<int>(index)) {
                if (nodeText) *nodeText = n.text;
                return &c;
            }
    return nullptr;
}

std::string PlaceInTree(const FilterRow& f) {
    if (f.category) return std::string("tree: ") + f.category + " > " + f.treeText;
    const char* node = nullptr;
    if (const TreeCategory* c = CategoryOf(f.index, &node)) return std::string("tree: ") + c->text + " > " + node;
    return "not in the tree";
}

// ASCII letters fold; the UTF-8 bytes of "ß" or "ä" match only themselves.
std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string FilterDescriptionText(unsigned index) {
    const FilterRow& f = CatalogueRow(index);
    return f.listName + std::string(" (filter ") + std::to_string(f.index) + "; " + PlaceInTree(f) + ")\n" +
           f.summary + "\nReads " + f.reads + ".\n\n" + Wrapped(f.description);
}

bool FilterMatches(unsigned index, std::string_view query) {
    const FilterRow& f = CatalogueRow(index);
    const char* node = nullptr;
    const TreeCategory* category = CategoryOf(index, &node);
    std::string haystack = std::string(f.listName) + '\n' + (f.treeText ? f.treeText : "") + '\n' +
                           (node ? node : "") + '\n' + f.summary;
    if (category) haystack += std::string("\n") + category->text + '\n' + category->summary;
    haystack = Folded(haystack);
    const std::string words = Folded(query);
    std::size_t at = 0;
    while (at < words.size()) {
        const std::size_t start = words.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        const std::size_t end = std::min(words.find_first_of(" \t", start), words.size());
        if (haystack.find(words.substr(start, end - start)) == std::string::npos) return false;
        at = end;
    }
    return true;
}

}  // namespace ravix
