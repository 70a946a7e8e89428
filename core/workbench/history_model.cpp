/*
 * Edits the line list and then notifies the listener, so a listener that reads the model back sees
 * the finished change.
 */
#include "core/workbench/history_model.h"

namespace ravix {

std::vector<std::string> HistoryModel::ActiveTexts() const {
    std::vector<std::string> texts;
    for (const Line& line : lines_)
        if (!line.greyed) texts.push_back(line.text);
    return texts;
}

void HistoryModel::Append(std::string text) {
    lines_.push_back(Line{std::move(text), false});
    Changed();
}

void HistoryModel::Show(const std::vector<std::string>& lines, std::size_t active) {
    lines_.clear();
    // With active 2 of 3 lines, only index 2 is greyed; 0 greys all.
    for (std::size_t i = 0; i < lines.size(); ++i) lines_.push_back(Line{lines[i], i >= active});
    Changed();
}

void HistoryModel::Clear() {
    lines_.clear();
    Changed();
}

void HistoryModel::Changed() const {
    if (listener_) listener_();
}

}  // namespace ravix
