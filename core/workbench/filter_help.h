// What the workbench and `ravix-cli describe` tell about a filter, and which
// filters a search in the tree finds.
#pragma once

#include <string>
#include <string_view>

namespace ravix {

// "Blur (filter 0; tree: Glätten > Normal Blur)", the summary, what a pass
// reads, and the description broken into lines of at most 78 characters.
std::string FilterDescriptionText(unsigned index);

// True when every word of `query` is found, letter case aside, in the
// filter's list name, tree text, summary, or its category's name or
// English gloss. An empty query finds every filter.
bool FilterMatches(unsigned index, std::string_view query);

}  // namespace ravix
