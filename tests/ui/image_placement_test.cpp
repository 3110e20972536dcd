#include <gtest/gtest.h>
#include <cmath>
#include <limits>

#include "ui/kit/image_placement.h"

TEST(ImagePlacement, FitsOrFillsCentredAndGivesNothingForDegenerateSizes) {
    using ImagePlacement::Mode;
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    struct Case {
        QSizeF image;
        QRectF area;
        Mode mode;
        QRectF expected;
    };
    const Case cases[] = {
        // Landscape into a square: the width spans it (fit), the height does (fill).
        {{400, 200}, {0, 0, 100, 100}, Mode::fit, {0, 25, 100, 50}},
        {{400, 200}, {0, 0, 100, 100}, Mode::fill, {-50, 0, 200, 100}},
        // Portrait into a wide area away from the origin.
        {{300, 600}, {10, 20, 200, 100}, Mode::fit, {85, 20, 50, 100}},
        {{300, 600}, {10, 20, 200, 100}, Mode::fill, {10, -130, 200, 400}},
        // Smaller than the area: scaled up.
        {{10, 10}, {0, 0, 40, 20}, Mode::fit, {10, 0, 20, 20}},
        // Nothing to place, or no room.
        {{0, 200}, {0, 0, 100, 100}, Mode::fit, {}},
        {{400, 200}, {0, 0, 0, 100}, Mode::fill, {}},
        {{-400, 200}, {0, 0, 100, 100}, Mode::fit, {}},
        {{400, 200}, {0, 0, 100, -100}, Mode::fit, {}},
        {{nan, 200}, {0, 0, 100, 100}, Mode::fit, {}},
        {{400, 200}, {0, 0, inf, 100}, Mode::fill, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QRectF placed = ImagePlacement::placed(c.image, c.area, c.mode);
        EXPECT_EQ(placed, c.expected) << "case " << i;
        EXPECT_EQ(ImagePlacement::size(c.image, c.area.size(), c.mode), c.expected.size()) << "case " << i;
        EXPECT_TRUE(std::isfinite(ImagePlacement::scale(c.image, c.area.size(), c.mode))) << "case " << i;
    }
}
