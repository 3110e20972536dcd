/*
 * Places the action bar's chips in a bar of a given width. First it folds chips in the given order
 * while the single row is too wide. Then it lays the chips left to right and starts a new row when
 * the next chip would pass the right padding. The result holds each chip's fold state and
 * rectangle, the number of rows and the bar height.
 */
#include "ui/workspace/action_bar_layout.h"

#include <algorithm>
#include <numeric>

namespace {

// Width of everything on one row: the padding on both sides, each chip at its current width, and
// one spacing between neighbours. Two chips of 60 and 40 give 24 + 100 + 8 = 132. With no chips
// the result is 24.
int widthOf(const std::vector<ActionBarLayout::Chip>& chips, const std::vector<bool>& folded) {
    int width = 2 * ActionBarLayout::kPadding;
    for (std::size_t i = 0; i < chips.size(); ++i)
        width += folded[i] ? chips[i].foldedWidth : chips[i].unfoldedWidth;
    if (!chips.empty()) width += ActionBarLayout::kSpacing * static_cast<int>(chips.size() - 1);
    return width;
}

}  // namespace

ActionBarLayout ActionBarLayout::arrange(const std::vector<Chip>& chips, const std::vector<int>& foldOrder,
                                         int width, int chipHeight) {
    ActionBarLayout out;
    out.folded.assign(chips.size(), false);
    // Each step folds the next chip in `foldOrder`. It stops once the row fits or the order runs
    // out. An index out of range, or one already folded, still uses up a step without changing the
    // width.
    for (std::size_t next = 0; widthOf(chips, out.folded) > width && next < foldOrder.size(); ++next) {
        const int index = foldOrder[next];
        if (index >= 0 && index < static_cast<int>(chips.size())) out.folded[index] = true;
    }

    // Centres a chip vertically in the 48 px first row. A 28 px chip gets a top of 10.
    const int top = (kRowHeight - chipHeight) / 2;
    int x = kPadding;
    int row = 0;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const int w = out.folded[i] ? chips[i].foldedWidth : chips[i].unfoldedWidth;
        // A chip that starts a row is never wrapped, even if it is wider than the bar. This keeps
        // a single oversized chip from creating an empty row.
        if (x > kPadding && x + w > width - kPadding) {
            ++row;
            x = kPadding;
        }
        out.places.emplace_back(x, top + row * (chipHeight + kSpacing), w, chipHeight);
        x += w + kSpacing;
    }
    out.rows = row + 1;
    // Each further row adds a chip height plus spacing. With 28 px chips, two rows give 48 + 36 =
    // 84.
    out.height = kRowHeight + row * (chipHeight + kSpacing);
    return out;
}
