/*
 * Tests how FaceMetrics::expression labels one face from its lip landmarks, eye and brow points
 * and head pitch, and how photoExpression merges the labels of several faces into one label for
 * the photo. The lips helper builds a mouth 0.5 wide. Its corner lift is cornerY minus the middle
 * height, and its openness is its height divided by that width. y grows upwards, so a positive
 * lift means raised corners. Each case changes one input or threshold, and the fixture restores
 * the default settings between tests.
 */
#include <cmath>

#include "analysis/face_metrics.h"
#include "analysis_test_support.h"

using namespace FaceMetrics;

namespace {

class ExpressionTest : public SettingsTest {};

// A mouth 0.5 wide centred at x 0.5: corners at `cornerY`, one top and one
// bottom point in the middle, `height` apart around `middleY`.
LandmarkPoints lips(double cornerY, double middleY, double height) {
    // The points run left corner, top middle, right corner, bottom middle; with middleY at 0.24, a
    // cornerY of 0.28 gives a lift of 0.04.
    return {{0.25, cornerY}, {0.5, middleY + height / 2}, {0.75, cornerY}, {0.5, middleY - height / 2}};
}

FaceLandmarks mouth(double cornerY, double middleY, double height, bool browsPressed = false) {
    FaceLandmarks l;
    l.outerLips = lips(cornerY, middleY, height);
    // The eyes reach y 0.62 and the brows sit at 0.65 and 0.66, so the gaps are 0.03 on the left
    // and 0.04 on the right, both small enough to count as pressed at the defaults.
    if (browsPressed) {
        l.leftEye = LandmarkPoints{{0.2, 0.6}, {0.3, 0.62}};
        l.leftEyebrow = LandmarkPoints{{0.2, 0.65}, {0.3, 0.65}};
        l.rightEye = LandmarkPoints{{0.7, 0.6}, {0.8, 0.62}};
        l.rightEyebrow = LandmarkPoints{{0.7, 0.66}, {0.8, 0.66}};
    }
    return l;
}

FaceMeasurement withExpression(FaceExpression e) {
    FaceMeasurement f;
    f.expression = e;
    return f;
}

}  // namespace

TEST_F(ExpressionTest, WorkedExamples) {
    struct Case {
        double height, cornerY;
        bool brows;
        FaceExpression expected;
    };
    // Heights of 0.15 and 0.30 give openness 0.3 and 0.6. Only 0.6 counts as an open mouth, which
    // reads as talking unless the corners are lifted.
    const std::vector<Case> cases = {
        {0.15, 0.28, false, FaceExpression::smiling},  // lift 0.04
        {0.15, 0.25, false, FaceExpression::neutral},  // lift 0.01
        {0.15, 0.25, true, FaceExpression::neutral},   // 0.01 > 0.35 × 0.028
        {0.15, 0.245, true, FaceExpression::grimace},  // brows pressed, flat corners
        {0.15, 0.20, false, FaceExpression::grimace},  // corners down
        {0.30, 0.25, false, FaceExpression::talking},  // open mouth
        {0.30, 0.28, false, FaceExpression::smiling},  // open mouth, lifted corners
    };
    for (const Case& c : cases)
        EXPECT_EQ(expression(mouth(c.cornerY, 0.24, c.height, c.brows)), c.expected)
            << "height " << c.height << " corners " << c.cornerY << " brows " << c.brows;
}

TEST_F(ExpressionTest, DegenerateMouthsAreUnknown) {
    // No lips, only three points, or zero width (every point at x 0.5) leaves nothing to measure.
    EXPECT_EQ(expression(FaceLandmarks{}), FaceExpression::unknown);
    FaceLandmarks three;
    three.outerLips = LandmarkPoints{{0.25, 0.28}, {0.5, 0.24}, {0.75, 0.28}};
    EXPECT_EQ(expression(three), FaceExpression::unknown);
    FaceLandmarks column;
    column.outerLips = LandmarkPoints{{0.5, 0.2}, {0.5, 0.3}, {0.5, 0.25}, {0.5, 0.22}};
    EXPECT_EQ(expression(column), FaceExpression::unknown);
}

TEST_F(ExpressionTest, MiddleHeightAndOpenness) {
    // No point within the middle band: the middle is the midpoint of the extent (0.25), lift 0.03.
    FaceLandmarks offCentre;
    // The points at x 0.4 and 0.6 fall outside the middle band, so the middle height is (0.35 +
    // 0.15) / 2 = 0.25 and the corners at 0.28 lift by 0.03.
    offCentre.outerLips = LandmarkPoints{{0.25, 0.28}, {0.4, 0.35}, {0.75, 0.28}, {0.6, 0.15}};
    EXPECT_EQ(expression(offCentre), FaceExpression::smiling);

    // A wide-open inner mouth makes a flat mouth talk; inner lips with 3 points are ignored.
    FaceLandmarks inner = mouth(0.25, 0.24, 0.15);
    // Inner lips 0.30 tall turn a flat outer mouth (lift 0.01, openness 0.3) into talking.
    inner.innerLips = LandmarkPoints{{0.3, 0.24}, {0.5, 0.39}, {0.7, 0.24}, {0.5, 0.09}};
    EXPECT_EQ(expression(inner), FaceExpression::talking);
    // Inner lips with only three points are ignored, so the outer mouth alone reads as neutral.
    inner.innerLips->pop_back();
    EXPECT_EQ(expression(inner), FaceExpression::neutral);
}

TEST_F(ExpressionTest, BrowGap) {
    FaceLandmarks l = mouth(0.245, 0.24, 0.15, true);
    // The gap is the brow height minus the eye's highest point: 0.65 − 0.62 on the left and 0.66 −
    // 0.62 on the right.
    EXPECT_NEAR(*browEyeGap(l), 0.03, 1e-12);  // left 0.03, right 0.04: the smaller
    // Without the left brow, the right side's gap is used.
    l.leftEyebrow.reset();
    EXPECT_NEAR(*browEyeGap(l), 0.04, 1e-12);
    EXPECT_EQ(expression(l), FaceExpression::grimace);  // one side is enough
    // A one-point eye on the only side that still has a brow yields no gap.
    l.rightEye = LandmarkPoints{{0.7, 0.6}};
    EXPECT_EQ(browEyeGap(l), std::nullopt);
    EXPECT_EQ(expression(l), FaceExpression::neutral);  // no gap: brows never pressed
}

TEST_F(ExpressionTest, ThresholdsAreStrict) {
    // Exactly representable: corners 0.5, middle 0.25, lift 0.25, openness 0.5.
    FaceLandmarks l;
    l.outerLips = LandmarkPoints{{0.25, 0.5}, {0.5, 0.25}, {0.75, 0.5}, {0.5, 0.25}};
    // A smile needs a lift strictly above smileLift, so 0.25 stays neutral while 0.2499 smiles; an
    // openness of 0.5 alone does not make the mouth talk.
    withSettings([](AnalysisSettings& s) { s.expression.smileLift = 0.25; });
    EXPECT_EQ(expression(l), FaceExpression::neutral);
    withSettings([](AnalysisSettings& s) { s.expression.smileLift = 0.2499; });
    EXPECT_EQ(expression(l), FaceExpression::smiling);

    // A brow gap of exactly `grimaceBrowGap` does not count as pressed.
    FaceLandmarks flat;
    flat.outerLips = LandmarkPoints{{0.25, 0.25}, {0.5, 0.3125}, {0.75, 0.25}, {0.5, 0.1875}};  // lift 0
    flat.leftEye = LandmarkPoints{{0.2, 0.5}, {0.3, 0.625}};
    flat.leftEyebrow = LandmarkPoints{{0.2, 0.6875}, {0.3, 0.6875}};
    // An eye top at 0.625 and a brow at 0.6875 give a gap of exactly 0.0625; the brows count as
    // pressed only when the gap is below grimaceBrowGap.
    withSettings([](AnalysisSettings& s) { s.expression.grimaceBrowGap = 0.0625; });
    EXPECT_EQ(expression(flat), FaceExpression::neutral);
    withSettings([](AnalysisSettings& s) { s.expression.grimaceBrowGap = 0.07; });
    EXPECT_EQ(expression(flat), FaceExpression::grimace);
}

TEST(PhotoExpressionRule, CombinesTheFaces) {
    using F = FaceExpression;
    struct Case {
        std::vector<F> faces;
        PhotoExpression expected;
    };
    // A smile beside talking or a grimace makes mixed. Talking or a grimace without a smile is
    // unwanted. A smile beside neutral faces wins. Unknown faces decide only when nothing else is
    // present, and no faces give unknown.
    const std::vector<Case> cases = {
        {{F::smiling, F::talking}, PhotoExpression::mixed},
        {{F::smiling, F::grimace, F::neutral}, PhotoExpression::mixed},
        {{F::grimace}, PhotoExpression::unwanted},
        {{F::talking, F::neutral}, PhotoExpression::unwanted},
        {{F::smiling, F::neutral}, PhotoExpression::smiling},
        {{F::neutral, F::unknown}, PhotoExpression::neutral},
        {{F::unknown}, PhotoExpression::unknown},
        {{}, PhotoExpression::unknown},
    };
    for (const Case& c : cases) {
        std::vector<FaceMeasurement> faces;
        for (F e : c.faces) faces.push_back(withExpression(e));
        EXPECT_EQ(photoExpression(faces), c.expected) << rawValue(c.expected).toStdString();
    }
}

TEST_F(ExpressionTest, HeadPitchIsTakenOutOfTheCornerLift) {
    // A bowed head raises the mouth's corners in the image, smiling or not.
    struct Case {
        const char* what;
        double height, cornerY;
        std::optional<double> pitch;  // radians, negative looking down
        FaceExpression expected;
    };
    // A bowed head removes enough lift to turn 0.04 neutral but not 0.08, and a head tipped back
    // adds lift, moving −0.03 out of grimace. Pitch never stops an open mouth from talking or
    // lowered corners from reading as a grimace.
    const std::vector<Case> cases = {
        {"lift 0.04, no pose", 0.15, 0.28, std::nullopt, FaceExpression::smiling},
        {"lift 0.04, about level", 0.15, 0.28, -0.09, FaceExpression::smiling},
        {"lift 0.04 on a head bowed 31°: a neutral mouth", 0.15, 0.28, -0.55, FaceExpression::neutral},
        {"lift 0.08 on a head bowed 31°: still a smile", 0.15, 0.32, -0.55, FaceExpression::smiling},
        {"open mouth, lift 0.04 bowed: speech, not a smile", 0.30, 0.28, -0.55, FaceExpression::talking},
        {"corners down, bowed: still a grimace", 0.15, 0.20, -0.55, FaceExpression::grimace},
        {"lift −0.03 on a head tipped back 17°: a neutral mouth", 0.15, 0.21, 0.3, FaceExpression::neutral},
        {"lift −0.03 without pose", 0.15, 0.21, std::nullopt, FaceExpression::grimace},
        {"a pitch that is not a number is ignored", 0.15, 0.28, std::nan(""), FaceExpression::smiling},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expression(mouth(c.cornerY, 0.24, c.height), c.pitch), c.expected) << c.what;

    // The same correction for every mouth, growing with the pitch.
    const double bowed = levelledLift(0.04, -0.55);
    EXPECT_LT(bowed, levelledLift(0.04, -0.2));
    EXPECT_NEAR(0.04 - bowed, 0.01 - levelledLift(0.01, -0.55), 1e-12);
    EXPECT_DOUBLE_EQ(levelledLift(0.04, std::nullopt), 0.04);
}
