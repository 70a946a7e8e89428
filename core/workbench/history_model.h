// The filter history of the open document: one line per filter run
// ("Blur x 3"), followed by the lines a redo would bring back (greyed). The
// window's list shows it; the record is this model, never the list.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ravix {

class HistoryModel {
public:
    struct Line {
        std::string text;
        bool greyed = false;
    };

    const std::vector<Line>& Lines() const { return lines_; }
    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    // The present state's lines (not greyed), in order.
    std::vector<std::string> ActiveTexts() const;

    // A new line of the present state, at the end.
    void Append(std::string text);
    // The first `active` of `lines` as the present state's, the rest greyed.
    void Show(const std::vector<std::string>& lines, std::size_t active);
    void Clear();

    // Called after every change, on the thread that made it (the window's).
    void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    void Changed() const;

    std::vector<Line> lines_;
    std::function<void()> listener_;
};

}  // namespace ravix
