/*
 * Tests LoupeZoom's scale and pan state and the LoupeGeometry helpers used to check it, always in
 * a 1000 × 800 loupe. The tests cover the face-zoom numbers, the clamping of steps and the slider,
 * the toggle and double-click rules, pinching and dragging, the focused-face rule, and image sizes
 * of zero or below.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/workspace/loupe_geometry.h"
#include "ui/workspace/loupe_zoom.h"

namespace {

using Kind = LoupeCommand::Kind;

// Each face gets a fresh random id, so faces with the same bounds stay distinct.
FaceMeasurement faceAt(const QRectF& bounds) {
    FaceMeasurement f;
    f.id = QUuid::createUuid();
    f.pixelBounds = bounds;
    f.confidence = 0.9f;
    return f;
}

ImageAnalysis analysisOf(QSizeF size, std::vector<FaceMeasurement> faces) {
    ImageAnalysis a;
    a.imageSize = size;
    a.faces = std::move(faces);
    return a;
}

const QSizeF kLoupe(1000, 800);

// The expected numbers trace as follows. The 4000 × 3000 photo fits as 952 × 714, a factor of
// 0.238. The face centre at y 800 lands at 190.4 against a shown centre of 357. The offset is then
// (357 − 190.4) × 4.125 = 687.225. The x offset is 0 because the face's x centre, 2000, is the
// image centre.
TEST(LoupeZoom, FaceZoomCentresTheFaceWithTheWorkedNumbers) {
    const ImageAnalysis a = analysisOf({4000, 3000}, {faceAt({1800, 600, 400, 400})});
    LoupeZoom zoom;
    EXPECT_EQ(zoom.zoomToFace(&a, a.faces[0].id, kLoupe), LoupeZoom::Animation::face);
    // 4.125 = 0.55 / (400 / 3000). The height share of 0.133 beats the width share of 0.1.
    EXPECT_NEAR(zoom.scale(), 4.125, 1e-9);
    EXPECT_NEAR(zoom.offset().x(), 0, 1e-9);
    EXPECT_NEAR(zoom.offset().y(), 687.225, 1e-9);
    // The drag start and gesture scale are synced to the zoomed state, so the next drag or pinch
    // continues from it.
    EXPECT_EQ(zoom.dragStart(), zoom.offset());
    EXPECT_EQ(zoom.gestureScale(), zoom.scale());
    EXPECT_TRUE(zoom.showFaceBoxes());

    // On screen the face's centre lands on the loupe's centre.
    const QRectF shown = LoupeGeometry::fittedRect(a.imageSize, kLoupe);
    const QRectF box = *LoupeGeometry::faceBox(a.faces[0].pixelBounds, a.imageSize, shown.size());
    const QPointF onScreen =
        LoupeGeometry::zoomTransform(kLoupe, zoom.scale(), zoom.offset()).map(shown.topLeft() + box.center());
    EXPECT_NEAR(onScreen.x(), 500, 1e-6);
    EXPECT_NEAR(onScreen.y(), 400, 1e-6);
}

// Every case fits 0.55 divided by the larger of the face's width and height shares, with that
// share at least 0.08. The result is raised to at least 2.2 and then clamped to the zoom limits.
// For example, a 1000 × 1000 face gives 0.55 / 0.333 = 1.65, raised to 2.2 and then to the minimum
// of 3.
TEST(LoupeZoom, FaceZoomScaleFollowsTheFaceShareWithinItsLimits) {
    const struct {
        QRectF bounds;  // in a 4000 × 3000 photo
        double minScale, maxScale, expected;
    } cases[] = {
        {{0, 0, 1000, 100}, 1, 8, 2.2},   // a quarter of the width
        {{0, 0, 1200, 1200}, 1, 8, 2.2},  // larger still: never below 2.2
        {{0, 0, 400, 200}, 1, 8, 5.5},    // a tenth
        {{0, 0, 40, 40}, 1, 8, 6.875},    // below 0.08 counts as 0.08
        {{0, 0, 40, 40}, 1, 4, 4},        // the maximum wins
        {{0, 0, 1000, 1000}, 3, 8, 3},    // the minimum wins over 2.2
    };
    for (const auto& c : cases) {
        const ImageAnalysis a = analysisOf({4000, 3000}, {faceAt(c.bounds)});
        LoupeZoom zoom(c.minScale, c.maxScale);
        zoom.zoomToFace(&a, a.faces[0].id, kLoupe);
        EXPECT_NEAR(zoom.scale(), c.expected, 1e-9) << c.bounds.width() << "×" << c.bounds.height();
    }
}

TEST(LoupeZoom, StepsAndTheSliderStayWithinTheLimits) {
    LoupeZoom zoom;
    // Each step multiplies by 1.25, so 1 becomes 1.25 and then 1.5625. Zooming out divides by
    // 1.25, so 2 becomes 1.6.
    zoom.zoomIn();
    EXPECT_DOUBLE_EQ(zoom.scale(), 1.25);
    zoom.zoomIn();
    EXPECT_DOUBLE_EQ(zoom.scale(), 1.5625);

    zoom.setScale(7);
    zoom.zoomIn();
    EXPECT_DOUBLE_EQ(zoom.scale(), 8);
    zoom.zoomIn();
    EXPECT_DOUBLE_EQ(zoom.scale(), 8);

    zoom.setScale(2);
    zoom.dragChanged({30, -20});
    zoom.dragEnded();
    zoom.zoomOut();
    EXPECT_DOUBLE_EQ(zoom.scale(), 1.6);
    EXPECT_EQ(zoom.offset(), QPointF(30, -20)) << "zooming out above 1 keeps the pan";

    // 1.2 / 1.25 = 0.96, which is clamped to 1. Reaching 1 this way also clears the pan and the
    // drag start.
    zoom.setScale(1.2);
    zoom.zoomOut();
    EXPECT_DOUBLE_EQ(zoom.scale(), 1);
    EXPECT_TRUE(zoom.offset().isNull());
    EXPECT_TRUE(zoom.dragStart().isNull());

    // The slider is clamped to the limits as well: 12 becomes 8 and 0.2 becomes 1.
    zoom.slide(12);
    EXPECT_DOUBLE_EQ(zoom.scale(), 8);
    zoom.slide(0.2);
    EXPECT_DOUBLE_EQ(zoom.scale(), 1);
}

// Toggling zooms in at up to 1.05 and resets from 1.06. The largest face, 500 × 500, has a height
// share of 0.1667, which gives 0.55 / 0.1667 = 3.3. With no analysis or no faces, the toggle falls
// back to a plain 2.5 with no focused face.
TEST(LoupeZoom, ToggleRequestResetsAboveTheThresholdElseZoomsToTheLargestFace) {
    const FaceMeasurement small = faceAt({100, 100, 100, 100});
    const FaceMeasurement large = faceAt({2000, 1000, 500, 500});
    const FaceMeasurement sameSize = faceAt({3000, 200, 500, 500});
    const ImageAnalysis withFaces = analysisOf({4000, 3000}, {small, large, sameSize});
    const ImageAnalysis noFaces = analysisOf({4000, 3000}, {});

    const struct {
        double start;
        const ImageAnalysis* analysis;
        double expectedScale;
        std::optional<QUuid> focused;
        bool boxes;
    } cases[] = {
        {1.0, &withFaces, 3.3, large.id, true},  // the earlier of two equal largest faces
        {1.05, &withFaces, 3.3, large.id, true},   {1.06, &withFaces, 1.0, std::nullopt, false},
        {1.0, nullptr, 2.5, std::nullopt, false},  // still being analysed
        {1.0, &noFaces, 2.5, std::nullopt, false}, {3.0, nullptr, 1.0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        LoupeZoom zoom;
        zoom.setScale(c.start);
        zoom.handleCommand(Kind::toggleZoom, c.analysis, kLoupe);
        EXPECT_NEAR(zoom.scale(), c.expectedScale, 1e-9) << "from " << c.start;
        EXPECT_EQ(zoom.focusedFaceID(), c.focused) << "from " << c.start;
        EXPECT_EQ(zoom.showFaceBoxes(), c.boxes) << "from " << c.start;
    }
}

// The fit command clears the focused face. toggleZoom then gives a centred 2.5 with no face. When
// toggleZoom resets, it clears the focused face but keeps the face boxes on.
TEST(LoupeZoom, DoubleClickNeverLooksAtFacesAndResetsTheSecondTime) {
    const ImageAnalysis a = analysisOf({4000, 3000}, {faceAt({2000, 1000, 500, 500})});
    LoupeZoom zoom;
    zoom.setFocusedFace(a.faces[0].id, &a, kLoupe);
    zoom.handleCommand(Kind::fit, &a, kLoupe);
    EXPECT_FALSE(zoom.focusedFaceID());

    zoom.toggleZoom();
    EXPECT_DOUBLE_EQ(zoom.scale(), 2.5);
    EXPECT_TRUE(zoom.offset().isNull());
    EXPECT_FALSE(zoom.focusedFaceID());

    zoom.setFocusedFace(a.faces[0].id, &a, kLoupe);
    zoom.toggleZoom();
    EXPECT_TRUE(zoom.isFitted());
    EXPECT_FALSE(zoom.focusedFaceID()) << "a reset clears the focused face";
    EXPECT_TRUE(zoom.showFaceBoxes()) << "the boxes keep their switch";
}

TEST(LoupeZoom, PinchAndDragFollowTheGestureRules) {
    LoupeZoom zoom;
    // The pinch is relative to the gesture's start of 1, so 20 clamps to 8. The start stays at 1
    // until magnifyEnded.
    zoom.magnifyChanged(20);
    EXPECT_DOUBLE_EQ(zoom.scale(), 8);
    EXPECT_DOUBLE_EQ(zoom.gestureScale(), 1) << "the pinch's start holds until it ends";
    zoom.magnifyEnded();
    zoom.magnifyChanged(0.01);
    EXPECT_DOUBLE_EQ(zoom.scale(), 1);
    zoom.magnifyEnded();

    // Drags are ignored at 1.01 and take effect from 1.02. A second drag adds to the first: (50,
    // −10) + (5, 5) = (55, −5).
    zoom.setScale(1.01);
    zoom.dragChanged({50, 50});
    zoom.dragEnded();
    EXPECT_TRUE(zoom.offset().isNull()) << "no pan at 1.01";

    zoom.setScale(1.02);
    zoom.dragChanged({50, -10});
    zoom.dragEnded();
    zoom.dragChanged({5, 5});
    EXPECT_EQ(zoom.offset(), QPointF(55, -5)) << "a second drag goes on from the first";

    // A pinch back down to the minimum leaves the pan where it was.
    zoom.magnifyChanged(0.5);
    EXPECT_DOUBLE_EQ(zoom.scale(), 1);
    EXPECT_EQ(zoom.offset(), QPointF(55, -5));
}

// An unknown id or std::nullopt leaves the zoom fitted. Setting the same face again returns none
// and keeps the pan. photoChanged refits but keeps the face boxes on, and after it the same face
// zooms again.
TEST(LoupeZoom, FocusedFaceRuleZoomsOnlyToAFaceOfThePhoto) {
    const ImageAnalysis a = analysisOf({4000, 3000}, {faceAt({1800, 600, 400, 400})});
    LoupeZoom zoom;
    EXPECT_EQ(zoom.setFocusedFace(QUuid::createUuid(), &a, kLoupe), LoupeZoom::Animation::none);
    EXPECT_TRUE(zoom.isFitted());
    EXPECT_EQ(zoom.setFocusedFace(std::nullopt, &a, kLoupe), LoupeZoom::Animation::none);
    EXPECT_TRUE(zoom.isFitted());

    EXPECT_EQ(zoom.setFocusedFace(a.faces[0].id, &a, kLoupe), LoupeZoom::Animation::face);
    EXPECT_NEAR(zoom.scale(), 4.125, 1e-9);
    zoom.dragChanged({100, 0});
    zoom.dragEnded();
    EXPECT_EQ(zoom.setFocusedFace(a.faces[0].id, &a, kLoupe), LoupeZoom::Animation::none)
        << "writing the same face again is no change";
    EXPECT_NEAR(zoom.offset().x(), 100, 1e-9);

    zoom.photoChanged();
    EXPECT_TRUE(zoom.isFitted());
    EXPECT_TRUE(zoom.showFaceBoxes());
    EXPECT_EQ(zoom.setFocusedFace(a.faces[0].id, &a, kLoupe), LoupeZoom::Animation::face)
        << "after a reset the same face zooms again";
}

// With a width or height of zero or less, the face is still focused, but there is no zoom, the
// boxes stay off and the offset stays finite.
TEST(LoupeZoom, AnImageWithoutSizeNeverZoomsToAFace) {
    for (const QSizeF size : {QSizeF(0, 3000), QSizeF(4000, 0), QSizeF(0, 0), QSizeF(-5, 10)}) {
        const ImageAnalysis a = analysisOf(size, {faceAt({10, 10, 40, 40})});
        LoupeZoom zoom;
        EXPECT_EQ(zoom.handleCommand(Kind::toggleZoom, &a, kLoupe), LoupeZoom::Animation::none);
        EXPECT_TRUE(zoom.isFitted());
        EXPECT_EQ(zoom.focusedFaceID(), a.faces[0].id) << "the face is focused all the same";
        EXPECT_FALSE(zoom.showFaceBoxes());
        EXPECT_TRUE(std::isfinite(zoom.offset().x()) && std::isfinite(zoom.offset().y()));
    }
}

TEST(LoupeGeometry, FitsThePhotoInsideTheMarginsAndMapsFaceBoxes) {
    // These rects come from a 24 px margin on each side, leaving 952 × 752. For 4000 × 3000,
    // min(952 / 4000, 752 / 3000) = 0.238, which gives 952 × 714 centred at y 43. For the portrait
    // photo the factor is 0.188, which gives 564 × 752 at x 218. The face box scales by 800 / 4000
    // = 0.2.
    EXPECT_EQ(LoupeGeometry::fittedRect({4000, 3000}, {1000, 800}), QRectF(24, 43, 952, 714));
    EXPECT_EQ(LoupeGeometry::fittedRect({3000, 4000}, {1000, 800}), QRectF(218, 24, 564, 752));
    EXPECT_EQ(*LoupeGeometry::faceBox({1000, 500, 400, 400}, {4000, 3000}, {800, 600}),
              QRectF(200, 100, 80, 80));

    // Sizes of zero never divide by zero.
    for (const auto& [image, loupe] :
         {std::pair{QSizeF(0, 0), QSizeF(1000, 800)}, std::pair{QSizeF(4000, 3000), QSizeF(0, 0)},
          std::pair{QSizeF(4000, 3000), QSizeF(40, 30)}}) {
        // A zero image, a zero loupe, or a 40 × 30 loupe smaller than its 48 px of margins each
        // give an empty rect centred on the loupe.
        const QRectF r = LoupeGeometry::fittedRect(image, loupe);
        EXPECT_TRUE(r.isEmpty());
        EXPECT_EQ(r.center(), QPointF(loupe.width() / 2, loupe.height() / 2));
    }
    // If the image has a width or height of zero, faceBox returns no box at all.
    EXPECT_FALSE(LoupeGeometry::faceBox({1, 1, 2, 2}, {4000, 0}, {800, 600}));
    EXPECT_FALSE(LoupeGeometry::faceBox({1, 1, 2, 2}, {0, 3000}, {800, 600}));
}

}  // namespace
