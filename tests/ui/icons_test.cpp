/*
 * Checks the Icons drawing helpers. Every symbol name the windows use must exist and draw a
 * visible, spread-out shape, and unknown names must draw nothing. Tints must keep their colour and
 * opacity, the layered cross-in-disc symbol must work in one and in two colours, and images must
 * honour the device pixel ratio. coverageOf is the shared measure, and it reads only alpha so that
 * any tint can be checked.
 */
#include <gtest/gtest.h>
#include <QPainter>

#include "ui/kit/icons.h"
#include "ui_test_support.h"

namespace {

// Every symbol name the windows draw.
const char* const kWindowSymbols[] = {
    "camera.aperture",
    "folder",
    "sparkle",
    "sparkles",
    "ellipsis",
    "clock.arrow.circlepath",
    "xmark",
    "square.and.arrow.up",
    "person.crop.circle.fill",
    "square.grid.2x2",
    "circle.dashed",
    "flag",
    "flag.fill",
    "star",
    "star.fill",
    "xmark.circle",
    "xmark.circle.fill",
    "checkmark.circle.fill",
    "checkmark",
    "exclamationmark",
    "minus",
    "eye",
    "eye.slash",
    "scope",
    "moon",
    "sun.max",
    "arrow.left.and.right",
    "crop",
    "level",
    "face.dashed",
    "face.smiling",
    "square.stack",
    "rectangle.on.rectangle",
    "person.2",
    "line.3.horizontal.decrease.circle",
    "photo",
    "minus.magnifyingglass",
    "plus.magnifyingglass",
    "square.grid.3x3",
    "rectangle.split.2x1",
    "arrow.right",
    "exclamationmark.triangle.fill",
};

// The share of pixels with any ink, and whether some ink lies in each half.
struct Coverage {
    double inked = 0;
    bool left = false, right = false, top = false, bottom = false;
};

Coverage coverageOf(const QImage& image) {
    Coverage c;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Alpha under 64 counts as empty, so faint antialiasing at the edges is not counted as
            // ink.
            if (qAlpha(image.pixel(x, y)) < 64) continue;
            ++count;
            // The halves are integer halves: for a width of 48, x 0–23 is left and x 24–47 is
            // right.
            c.left |= x < image.width() / 2;
            c.right |= x >= image.width() / 2;
            c.top |= y < image.height() / 2;
            c.bottom |= y >= image.height() / 2;
        }
    c.inked = static_cast<double>(count) / (image.width() * image.height());
    return c;
}

TEST(Icons, EverySymbolTheWindowsNameDrawsAVisibleShape) {
    for (const char* name : kWindowSymbols) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Icons::has(QString::fromLatin1(name)));
        const QImage image = Icons::image(QString::fromLatin1(name), 48, Qt::white);
        ASSERT_FALSE(image.isNull());
        const Coverage c = coverageOf(image);
        // Drawn, spread over the square, and not a filled block.
        EXPECT_GT(c.inked, 0.02);
        // Ink between 2% and 85% of the square, touching all four halves, rules out both a blank
        // image and a solid block.
        EXPECT_LT(c.inked, 0.85);
        EXPECT_TRUE(c.left && c.right && c.top && c.bottom);
    }
}

TEST(Icons, UnknownNamesDrawNothing) {
    EXPECT_FALSE(Icons::has(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(Icons::image(QStringLiteral("no.such.symbol"), 24, Qt::white).isNull());
    QImage canvas(24, 24, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    Icons::paint(painter, QRectF(0, 0, 24, 24), QStringLiteral("no.such.symbol"), Qt::white);
    painter.end();
    // paint with an unknown name must leave the transparent canvas untouched.
    EXPECT_EQ(coverageOf(canvas).inked, 0.0);
}

TEST(Icons, TintTakesTheGivenColourAndOpacity) {
    const QColor gold(201, 150, 74);
    const QImage solid = Icons::image(QStringLiteral("star.fill"), 40, gold);
    // (20, 22) lies inside the filled star at 40 pixels, so its colour must match the tint within
    // 6 and be fully opaque.
    const QColor centre = solid.pixelColor(20, 22);
    EXPECT_LE(ui_test::colorDistance(centre, gold), 6);
    EXPECT_EQ(centre.alpha(), 255);

    const QImage faint = Icons::image(QStringLiteral("star.fill"), 40, QColor::fromRgbF(1, 1, 1, 0.45f));
    // The tint's 0.45 alpha must appear as the pixel's own alpha, within 0.02.
    EXPECT_NEAR(faint.pixelColor(20, 22).alphaF(), 0.45, 0.02);
}

TEST(Icons, LayeredSymbolCutsItsMarkInOneColourAndDrawsItInTwo) {
    const QString name = QStringLiteral("xmark.circle.fill");
    const int side = 48;
    const QPoint onMark(side / 2, side / 2);       // the centre of the cross
    const QPoint onDisc(side / 2, side / 2 + 16);  // below the cross, inside the disc

    const QImage single = Icons::image(name, side, Qt::red);
    // In one colour the cross is a hole in the disc, so the centre is nearly transparent while a
    // point 16 below it stays opaque.
    EXPECT_LT(single.pixelColor(onMark).alpha(), 40) << "the cross is cut out of the disc";
    EXPECT_EQ(single.pixelColor(onDisc).alpha(), 255);

    QImage two(side, side, QImage::Format_ARGB32_Premultiplied);
    two.fill(Qt::transparent);
    QPainter painter(&two);
    // paintPalette is given white, then red: the cross takes the first colour and the disc takes
    // the second.
    Icons::paintPalette(painter, QRectF(0, 0, side, side), name, Qt::white, Qt::red);
    painter.end();
    EXPECT_LE(ui_test::colorDistance(two.pixelColor(onMark), Qt::white), 30);
    EXPECT_LE(ui_test::colorDistance(two.pixelColor(onDisc), Qt::red), 30);
}

TEST(Icons, DrawsAtTheDevicePixelRatio) {
    const QImage sharp = Icons::image(QStringLiteral("checkmark"), 20, Qt::white, 2.0);
    // A 20-point image at ratio 2 is 40 × 40 pixels and carries the ratio, so it paints at 20
    // points.
    EXPECT_EQ(sharp.size(), QSize(40, 40));
    EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);
}

}  // namespace
