#pragma once

// Where the chips of the loupe's action bar go in a bar of a given width, so
// that every chip is whole and clickable at every width:
//  1. one row with every text, 12 px in from each side, 8 between chips;
//  2. too narrow for that: the chips fold to their key caps one by one, the
//     least used first (the order given), until the row fits;
//  3. too narrow even with every foldable chip folded: the folded chips wrap
//     onto further rows, in reading order, 8 px between rows.
// One row is 48 px high with the chips centred; each further row adds a chip's
// height and 8. Pure; any thread.

#include <QRect>
#include <vector>

struct ActionBarLayout {
    struct Chip {
        int unfoldedWidth = 0;
        int foldedWidth = 0;  // equal to unfoldedWidth for a chip that never folds
    };

    std::vector<bool> folded;   // per chip, in the order given
    std::vector<QRect> places;  // per chip, in the bar's coordinates
    int height = kRowHeight;
    int rows = 1;

    // `foldOrder`: indices of the chips, least used first.
    static ActionBarLayout arrange(const std::vector<Chip>& chips, const std::vector<int>& foldOrder,
                                   int width, int chipHeight);

    static constexpr int kRowHeight = 48;
    static constexpr int kPadding = 12;
    static constexpr int kSpacing = 8;
};
