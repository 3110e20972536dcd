/*
 * Checks FilmstripCell's static paint and the FilmstripCell widget. drawCell paints a 62 × 80 cell
 * over a black canvas, so each mark can be read back from fixed pixels. near compares colours
 * within a tolerance. The tests check where each mark is drawn, how a photo of another shape is
 * cropped to fill the cell, and that the widget reports a click anywhere on it with its photo's
 * id.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "ui/kit/color.h"
#include "ui/workspace/filmstrip_cell.h"
#include "ui_test_support.h"

namespace {

using Marks = FilmstripCell::Marks;

// A cell of 62 × 80 drawn over a plain light-blue photo.
QImage drawCell(const Marks& marks, bool selected, const QImage& photo = QImage()) {
    // With no photo given, a 300 × 200 fill of the light blue is used, so mark pixels can be told
    // from photo pixels by colour alone.
    QImage source = photo;
    if (source.isNull()) {
        source = QImage(300, 200, QImage::Format_RGB32);
        source.fill(QColor(120, 180, 240));
    }
    QImage out(62, 80, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter painter(&out);
    FilmstripCell::paint(painter, QRectF(0, 0, 62, 80), source, marks, selected);
    return out;
}

bool near(const QColor& a, const QColor& b, int tolerance = 40) {
    return ui_test::colorDistance(a, b) < tolerance;
}

TEST(FilmstripCell, DrawsEachMarkOnItsOwnLayer) {
    const QColor photo(120, 180, 240);
    const QImage plain = drawCell({}, false);
    EXPECT_TRUE(near(plain.pixelColor(31, 40), photo)) << "the photo fills the cell";
    EXPECT_TRUE(near(plain.pixelColor(31, 1), photo)) << "no bar on an unpicked photo";
    EXPECT_TRUE(near(plain.pixelColor(31, 73), photo)) << "no stars at rating 0";

    // Picked and rejected at once: the gold bar, the dimmed photo and the cross.
    const QImage both = drawCell({true, true, 0}, false);
    EXPECT_TRUE(near(both.pixelColor(31, 0), Color::brandGold()));
    EXPECT_FALSE(near(both.pixelColor(3, 0), Color::brandGold())) << "the bar is inset 5 from the sides";
    const QColor dimmed = both.pixelColor(10, 60);
    // Blue 240 drawn at 0.3 over black comes to about 72, well under 120.
    EXPECT_LT(dimmed.blue(), 120) << "a rejected photo is drawn at 0.3 over the dark cell";
    EXPECT_GT(both.pixelColor(31, 40).lightness(), dimmed.lightness()) << "the white cross in the centre";

    const QImage rated = drawCell({false, false, 4}, false);
    bool gold = false;
    // The stars are antialiased, so the scan over the bottom band accepts any pixel within a
    // looser 60 of gold.
    for (int x = 10; x < 52; ++x)
        for (int y = 66; y < 78; ++y) gold = gold || near(rated.pixelColor(x, y), Color::brandGold(), 60);
    EXPECT_TRUE(gold) << "the stars sit at the bottom";

    const QImage selected = drawCell({}, true);
    EXPECT_TRUE(near(selected.pixelColor(31, 79), Color::brandGold(), 60)) << "gold border when selected";
    EXPECT_TRUE(near(selected.pixelColor(0, 40), Color::brandGold(), 60));
    // The same left-column pixel without selection is not gold, so the border comes from the
    // selected flag alone.
    EXPECT_FALSE(near(plain.pixelColor(0, 40), Color::brandGold(), 60));
}

TEST(FilmstripCell, FillsTheCellAndCropsTheOverflow) {
    // Left half red, right half green: a wide photo in a tall cell shows its middle.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QPainter(&wide).fillRect(200, 0, 200, 100, Qt::green);
    const QImage cell = drawCell({}, false, wide);
    // Filling the 80-pixel height scales the 400 × 100 photo to 320 wide. Keeping its middle 62
    // columns puts the red–green seam near x 31, so x 20 is red and x 42 is green.
    EXPECT_TRUE(near(cell.pixelColor(20, 40), Qt::red));
    EXPECT_TRUE(near(cell.pixelColor(42, 40), Qt::green));
    EXPECT_TRUE(near(cell.pixelColor(31, 76), cell.pixelColor(31, 40), 10)) << "no empty band at the bottom";
}

TEST(FilmstripCell, TheWholeCellTakesClicksAndNamesTheFile) {
    PhotoItem item;
    item.id = QUuid::createUuid();
    item.url = QUrl::fromLocalFile("/photos/casamento/IMG_0420.JPG");
    FilmstripCell cell(item, false, 52, 68);
    EXPECT_EQ(cell.size(), QSize(52, 68));
    EXPECT_EQ(cell.toolTip(), "IMG_0420.JPG");
    QSignalSpy clicks(&cell, &FilmstripCell::clicked);
    // The point (2, 2) is a corner and no image has been loaded, so the click must be taken by the
    // widget's own area rather than by a drawn photo.
    QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(2, 2));  // no image loaded yet
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toUuid(), item.id);
}

}  // namespace
