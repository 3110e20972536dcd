// Where the loupe's action bar puts its chips at each width: fold the least
// used first, wrap only when folding is not enough, never cut a chip.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/workspace/action_bar_layout.h"

namespace {

// Pick, reject, clear, stars, colour dots, automatic advance, zoom: the
// stars and the dots never fold.
const std::vector<ActionBarLayout::Chip> kChips = {{110, 38},  {100, 38}, {90, 38}, {130, 130},
                                                   {133, 133}, {190, 60}, {110, 72}};
const std::vector<int> kFoldOrder = {6, 5, 2, 1, 0};
constexpr int kChipHeight = 30;
// 863 of chips, 6 gaps of 8, 12 on each side.
constexpr int kUnfoldedRow = 863 + 48 + 24;
// Every foldable chip folded: 509 of chips.
constexpr int kFoldedRow = 509 + 48 + 24;

std::vector<int> foldedOf(const ActionBarLayout& layout) {
    std::vector<int> out;
    for (std::size_t i = 0; i < layout.folded.size(); ++i)
        if (layout.folded[i]) out.push_back(static_cast<int>(i));
    return out;
}

TEST(ActionBarLayout, FoldsTheLeastUsedChipsFirstAndWrapsOnlyWhenFoldingIsNotEnough) {
    struct Case {
        int width;
        std::vector<int> folded;
        int rows;
    };
    const Case cases[] = {
        {2000, {}, 1},
        {kUnfoldedRow, {}, 1},
        {kUnfoldedRow - 1, {6}, 1},  // zoom folds first
        {kUnfoldedRow - 38, {6}, 1},
        {kUnfoldedRow - 39, {5, 6}, 1},  // then automatic advance
        {kUnfoldedRow - 38 - 130 - 1, {2, 5, 6}, 1},
        {kFoldedRow, {0, 1, 2, 5, 6}, 1},
        {kFoldedRow - 1, {0, 1, 2, 5, 6}, 2},
        {200, {0, 1, 2, 5, 6}, 4},
    };
    for (const Case& c : cases) {
        const ActionBarLayout layout = ActionBarLayout::arrange(kChips, kFoldOrder, c.width, kChipHeight);
        EXPECT_EQ(foldedOf(layout), c.folded) << c.width;
        EXPECT_EQ(layout.rows, c.rows) << c.width;
        EXPECT_EQ(layout.height, 48 + (c.rows - 1) * (kChipHeight + 8)) << c.width;
    }
    const ActionBarLayout wide = ActionBarLayout::arrange(kChips, kFoldOrder, 2000, kChipHeight);
    ASSERT_EQ(wide.places.size(), kChips.size());
    EXPECT_EQ(wide.places[0], QRect(12, 9, 110, 30));
    EXPECT_EQ(wide.places[1], QRect(130, 9, 100, 30));
    EXPECT_EQ(wide.places[6], QRect(kUnfoldedRow - 12 - 110, 9, 110, 30));
}

// At any width that holds the widest chip, every chip lies whole inside the
// bar, none overlaps another, they keep reading order, and no fold is made
// that the row did not need.
TEST(ActionBarLayout, EveryChipIsWholeAtEveryWidth) {
    for (int width = 133 + 24; width <= 1200; ++width) {
        const ActionBarLayout layout = ActionBarLayout::arrange(kChips, kFoldOrder, width, kChipHeight);
        const QRect bar(0, 0, width, layout.height);
        for (std::size_t i = 0; i < kChips.size(); ++i) {
            const QRect& place = layout.places[i];
            ASSERT_TRUE(bar.contains(place)) << "chip " << i << " at width " << width;
            EXPECT_EQ(place.width(), layout.folded[i] ? kChips[i].foldedWidth : kChips[i].unfoldedWidth);
            if (i == 0) continue;
            const QRect& before = layout.places[i - 1];
            ASSERT_FALSE(place.intersects(before)) << "chips " << i - 1 << " and " << i << " at " << width;
            ASSERT_TRUE(place.top() > before.top() ||
                        (place.top() == before.top() && place.left() > before.right()))
                << "reading order at " << width;
        }
        const std::vector<int> folded = foldedOf(layout);
        const auto prefix = static_cast<std::ptrdiff_t>(folded.size());
        std::vector<int> expected(kFoldOrder.begin(), kFoldOrder.begin() + prefix);
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(folded, expected) << "folds in order at " << width;
        if (!folded.empty() && layout.rows == 1) {
            std::vector<int> fewer(kFoldOrder.begin(), kFoldOrder.begin() + prefix - 1);
            int row = 24 + 48;
            for (std::size_t i = 0; i < kChips.size(); ++i)
                row += std::count(fewer.begin(), fewer.end(), int(i)) ? kChips[i].foldedWidth
                                                                      : kChips[i].unfoldedWidth;
            EXPECT_GT(row, width) << "the last fold was needed at " << width;
        }
    }
}

}  // namespace
