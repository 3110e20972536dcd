/*
 * Checks FocusCrops::focusCrops against a table of preview sizes and analyses, and checks that
 * sortFacesByArea is stable. Each case builds a preview whose pixels encode their own coordinates,
 * so the first and last pixel of every crop reveal the rectangle it was cut from. face and
 * analysed build the analysis inputs. The id, label and rect of each crop are then compared in
 * order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/culling/focus_crops.h"

namespace {

// id is the crop's position in the area-sorted candidate list, and it is kept even when an earlier
// candidate is dropped, as the only-the-second case shows.
struct ExpectedCrop {
    int id;
    QString label;
    QRect rect;  // where it was cut from
};

FaceMeasurement face(double x, double y, double w, double h) {
    FaceMeasurement f;
    f.id = QUuid::createUuid();
    f.pixelBounds = QRectF(x, y, w, h);
    return f;
}

ImageAnalysis analysed(QSizeF measured, std::vector<FaceMeasurement> faces) {
    ImageAnalysis a;
    a.imageSize = measured;
    a.faces = std::move(faces);
    return a;
}

// An image whose every pixel tells its own place (x in red and the low half
// of green, y in blue and the high half), so a crop shows where it was cut.
QImage placeImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Red holds x's low byte and green's low nibble holds x's next four bits; blue and green's
        // high nibble do the same for y. This encodes coordinates up to 4095, and placeOf reverses
        // it.
        for (int x = 0; x < w; ++x) line[x] = qRgb(x & 0xff, (x >> 8) | ((y >> 8) << 4), y & 0xff);
    }
    return image;
}

QPoint placeOf(QRgb pixel) {
    return {qRed(pixel) | ((qGreen(pixel) & 0xf) << 8), qBlue(pixel) | ((qGreen(pixel) >> 4) << 8)};
}

// In the expected rects, each side of a scaled face box is padded by 0.3 of the box's longer side.
// The first case doubles 400,300,100,120 to 800,600,200,240, pads by 72 and gets 728,528 sized 344
// × 384. The centre crop is a square of 0.3 of the shorter side: 240 for 1200 × 800, and 18 for 60
// × 60.
TEST(FocusCrops, CutsFacesOrTheCentreAsTheTableSays) {
    const struct {
        const char* name;
        QSize preview;
        std::optional<ImageAnalysis> analysis;
        std::vector<ExpectedCrop> expected;
    } cases[] = {
        {"one face, preview twice the measured size",
         {2000, 1600},
         analysed({1000, 800}, {face(400, 300, 100, 120)}),
         {{0, "rosto", QRect(728, 528, 344, 384)}}},
        {"a face in the corner is clipped to the image",
         {1000, 1000},
         analysed({1000, 1000}, {face(0, 0, 50, 50)}),
         {{0, "rosto", QRect(0, 0, 65, 65)}}},
        {"three faces: the two largest, numbered by size",
         {1000, 1000},
         analysed({1000, 1000}, {face(100, 100, 30, 30), face(400, 400, 50, 50), face(700, 100, 40, 40)}),
         {{0, "rosto 1", QRect(385, 385, 80, 80)}, {1, "rosto 2", QRect(688, 88, 64, 64)}}},
        {"equal areas keep the analysis order",
         {1000, 1000},
         analysed({1000, 1000}, {face(600, 600, 40, 40), face(100, 100, 40, 40)}),
         {{0, "rosto 1", QRect(588, 588, 64, 64)}, {1, "rosto 2", QRect(88, 88, 64, 64)}}},
        {"a face too small after scaling gives nothing, not the centre",
         {1000, 750},
         analysed({4000, 3000}, {face(2000, 1500, 10, 10)}),
         {}},
        {"the larger face cut, the smaller too small",
         {1000, 1000},
         analysed({1000, 1000}, {face(500, 500, 10, 10), face(100, 100, 60, 60)}),
         {{0, "rosto 1", QRect(82, 82, 96, 96)}}},
        {"only the second candidate can be cut",
         {1000, 1000},
         analysed({1000, 1000}, {face(2000, 2000, 80, 80), face(100, 100, 40, 40)}),
         {{1, "rosto 2", QRect(88, 88, 64, 64)}}},
        {"no analysis: the centre", {1200, 800}, std::nullopt, {{0, "centro", QRect(480, 280, 240, 240)}}},
        {"an analysis without faces: the centre",
         {1200, 800},
         analysed({600, 400}, {}),
         {{0, "centro", QRect(480, 280, 240, 240)}}},
        {"faces but no measured size: the centre",
         {1200, 800},
         analysed({0, 400}, {face(10, 10, 50, 50)}),
         {{0, "centro", QRect(480, 280, 240, 240)}}},
        {"a centre under 24 pixels gives nothing", {60, 60}, std::nullopt, {}},
        {"a box beyond the measured image: only the part inside",
         {1000, 1000},
         analysed({1000, 1000}, {face(950, 400, 100, 100)}),
         {{0, "rosto", QRect(920, 370, 80, 160)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = placeImage(c.preview.width(), c.preview.height());
        // The optional analysis is passed as a pointer, which is null for the no-analysis cases.
        const auto crops = FocusCrops::focusCrops(image, c.analysis ? &*c.analysis : nullptr);
        ASSERT_EQ(crops.size(), c.expected.size());
        for (std::size_t i = 0; i < crops.size(); ++i) {
            EXPECT_EQ(crops[i].id, c.expected[i].id);
            EXPECT_EQ(crops[i].label, c.expected[i].label);
            EXPECT_EQ(crops[i].image.size(), c.expected[i].rect.size());
            EXPECT_EQ(crops[i].image.devicePixelRatio(), 1.0);
            EXPECT_EQ(placeOf(crops[i].image.pixel(0, 0)), c.expected[i].rect.topLeft())
                << "cut from the place";
            // QRect::bottomRight is inclusive, so it matches the last pixel at width − 1, height −
            // 1.
            EXPECT_EQ(placeOf(crops[i].image.pixel(crops[i].image.width() - 1, crops[i].image.height() - 1)),
                      c.expected[i].rect.bottomRight());
        }
    }
}

TEST(FocusCrops, ANullImageGivesNothingAndTheSortIsStable) {
    const ImageAnalysis a = analysed({100, 100}, {face(0, 0, 50, 50)});
    EXPECT_TRUE(FocusCrops::focusCrops(QImage(), &a).empty());

    std::vector<FaceMeasurement> faces = {face(0, 0, 10, 10), face(0, 0, 20, 5), face(0, 0, 30, 30),
                                          face(0, 0, 5, 20)};
    // The areas are 100, 100, 900 and 100, so the 30 × 30 face must lead and the three faces of
    // area 100 must follow in their original order.
    const std::vector<QUuid> equalAreas = {faces[0].id, faces[1].id, faces[3].id};
    FocusCrops::sortFacesByArea(faces);
    EXPECT_EQ(faces[0].pixelBounds.width(), 30);
    EXPECT_EQ((std::vector<QUuid>{faces[1].id, faces[2].id, faces[3].id}), equalAreas)
        << "equal areas keep their order";
}

}  // namespace
