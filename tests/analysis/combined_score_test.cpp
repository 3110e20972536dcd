/*
 * Checks how ImageAnalysis::combinedScore blends six terms (sharpness, open eyes, smile, capture
 * quality, gaze and pose) into a weighted mean and then multiplies in penalties for exposure,
 * cropped faces and a tilted horizon. Each test starts from the sharp, well-exposed photo built by
 * analysisWith and changes one field or one setting, so each expected value is kBaseline plus or
 * times one known change. The SettingsTest fixture restores the default settings around every
 * test, so withSettings can be called freely inside a test.
 */
#include <limits>

#include "analysis/face_metrics.h"
#include "analysis_test_support.h"

using namespace FaceMetrics;

namespace {

class CombinedScoreTest : public SettingsTest {};

// An open-eyed face whose two eyes share the given horizontal pupil offset and a vertical offset
// of 0, for the gaze term.
FaceMeasurement looking(double offsetX) {
    FaceMeasurement f = openFace();
    for (EyeMeasurement& e : f.eyes) {
        e.pupilOffsetX = offsetX;
        e.pupilOffsetY = 0;
    }
    return f;
}

// An open-eyed face with a known yaw; openFace itself leaves the yaw unset, which poseTerm skips.
FaceMeasurement posed(double yaw) {
    FaceMeasurement f = openFace();
    f.yaw = yaw;
    return f;
}

FaceMeasurement withQuality(float q) {
    FaceMeasurement f = openFace();
    f.captureQuality = q;
    return f;
}

// Sharp photo with one open-eyed face: s 1, e 1, m 0.3, q 0.5, l 0.5, p 0.5 → 0.752 at the defaults.
constexpr double kBaseline = 0.28 + 0.28 + 0.3 * 0.14 + 0.5 * 0.14 + 0.5 * 0.1 + 0.5 * 0.06;

}  // namespace

TEST_F(CombinedScoreTest, WeightedMeanOfTheTerms) {
    const ImageAnalysis a = analysisWith({openFace()});
    EXPECT_NEAR(a.combinedScore(), kBaseline, 1e-12);

    ImageAnalysis halfSharp = a;
    halfSharp.sharpness.laplacianVariance = 125;  // half of focus.scoreCap
    // The sharpness term falls from 1 to 0.5, which takes 0.5 × 0.28 off the score.
    EXPECT_NEAR(halfSharp.combinedScore(), kBaseline - 0.5 * 0.28, 1e-12);
    ImageAnalysis verySharp = a;
    verySharp.sharpness.laplacianVariance = 500;  // twice the cap: the term stays 1
    EXPECT_NEAR(verySharp.combinedScore(), kBaseline, 1e-12);

    ImageAnalysis smiling = a;
    smiling.expression = PhotoExpression::smiling;
    // smileTerm gives 0.3 for the default expression and 1 for smiling, so the score rises by 0.7
    // times the smile weight of 0.14.
    EXPECT_NEAR(smiling.combinedScore(), kBaseline + 0.7 * 0.14, 1e-12);

    // Scaling every weight by the same factor changes nothing.
    withSettings([](AnalysisSettings& s) {
        for (double* w : {&s.score.sharpnessWeight, &s.score.openEyesWeight, &s.score.smileWeight,
                          &s.score.captureQualityWeight, &s.score.lookingWeight, &s.score.poseWeight})
            *w *= 3;
    });
    // The weighted sum is divided by the total weight, so tripling every weight cancels out.
    EXPECT_NEAR(a.combinedScore(), kBaseline, 1e-12);

    withSettings([](AnalysisSettings& s) {
        s.score.sharpnessWeight = s.score.openEyesWeight = s.score.smileWeight = 0;
        s.score.captureQualityWeight = s.score.lookingWeight = s.score.poseWeight = 0;
    });
    // A total weight of zero yields a score of 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(a.combinedScore(), 0);
}

// The sharpness term follows the focus value up to the cap; a photo judged
// out of focus (by its energy, or as a smear above it) earns at most the term
// of the blur threshold.
TEST_F(CombinedScoreTest, SharpnessTerm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        bool blurry;
        double blurScore;
        double term;
    };
    // Values that are not blurry give value / 250, clamped to 0…1, and NaN gives 1. A blurry value
    // is first limited to blurScore, so 100 with a threshold of 70 gives 70 / 250 = 0.28, while 50
    // stays at 50 / 250 = 0.2.
    const Case cases[] = {
        {125, false, 70, 0.5},       {250, false, 70, 1},
        {500, false, 70, 1},         {0, false, 70, 0},
        {nan, false, 70, 1},         {50, true, 70, 0.2},
        {100, true, 70, 70.0 / 250}, {114, true, 70, 0.28},
        {100, true, 90, 90.0 / 250}, {100, false, 90, 100.0 / 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << (c.blurry ? " blurry" : "") << ", threshold " << c.blurScore);
        // The sharpness term alone: the score is the term.
        withSettings([&](AnalysisSettings& s) {
            // Zeroing the other five weights leaves sharpness as the only weighted term, so the
            // mean equals that term.
            s.focus.blurScore = c.blurScore;
            s.score.openEyesWeight = s.score.smileWeight = s.score.captureQualityWeight = 0;
            s.score.lookingWeight = s.score.poseWeight = 0;
        });
        ImageAnalysis a = analysisWith({openFace()});
        a.sharpness.laplacianVariance = c.value;
        a.sharpness.isBlurry = c.blurry;
        EXPECT_NEAR(sharpnessTerm(a.sharpness), c.term, 1e-12);
        EXPECT_NEAR(a.combinedScore(), c.term, 1e-12);
    }
}

TEST_F(CombinedScoreTest, Penalties) {
    const ImageAnalysis clean = analysisWith({openFace()});
    const double s = clean.combinedScore();

    ImageAnalysis poor = clean;
    poor.exposure.isTooDark = true;
    FaceMeasurement edge = openFace();
    // The left edge at x 0 touches the image border, so this face counts as cropped.
    edge.pixelBounds = QRectF(0, 300, 200, 240);
    poor.faces.push_back(edge);
    // The penalties multiply: 0.25 for too dark, 0.9 for the cropped face and 0.92 for a 7°
    // horizon.
    poor.horizonDegrees = 7;
    // The cropped face adds no other change: same eyes, no offsets, no angles.
    EXPECT_NEAR(poor.combinedScore(), s * 0.25 * 0.9 * 0.92, 1e-12);

    ImageAnalysis both = clean;
    both.exposure.isTooDark = true;
    both.exposure.isTooBright = true;
    // Too dark and too bright at once apply both factors, 0.25 × 0.35.
    EXPECT_NEAR(both.combinedScore(), s * 0.25 * 0.35, 1e-12);

    ImageAnalysis notEnriched = poor;
    // Without a horizon angle the 0.92 factor drops out and the other two remain.
    notEnriched.horizonDegrees.reset();
    EXPECT_NEAR(notEnriched.combinedScore(), s * 0.25 * 0.9, 1e-12);

    ImageAnalysis tiny = clean;
    tiny.imageSize = QSizeF(6, 6);  // no face counts as cropped on a degenerate image
    tiny.faces[0].pixelBounds = QRectF(0, 0, 6, 6);
    EXPECT_NEAR(tiny.combinedScore(), s, 1e-12);
}

TEST_F(CombinedScoreTest, EyesAndSmileTerms) {
    struct Case {
        bool faces;
        PhotoEyeState state;
        bool blurry;
        double expected;
    };
    // A photo without faces gets 0.4 whatever the state. Open eyes earn 1 when sharp but 0.5 when
    // blurry. Unknown earns 0.45 when sharp and 0.5 when blurry, and uncertain earns 0.45 when
    // blurry.
    const std::vector<Case> cases = {
        {false, PhotoEyeState::closed, false, 0.4}, {true, PhotoEyeState::open, true, 0.5},
        {true, PhotoEyeState::open, false, 1.0},    {true, PhotoEyeState::mixed, false, 0.2},
        {true, PhotoEyeState::closed, true, 0.0},   {true, PhotoEyeState::uncertain, true, 0.45},
        {true, PhotoEyeState::unknown, true, 0.5},  {true, PhotoEyeState::unknown, false, 0.45},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(eyesTerm(c.faces, c.state, c.blurry), c.expected) << rawValue(c.state).toStdString();

    EXPECT_DOUBLE_EQ(smileTerm(PhotoExpression::smiling), 1);
    EXPECT_DOUBLE_EQ(smileTerm(PhotoExpression::mixed), 0.6);
    EXPECT_DOUBLE_EQ(smileTerm(PhotoExpression::neutral), 0.35);
    EXPECT_DOUBLE_EQ(smileTerm(PhotoExpression::unwanted), 0);
    EXPECT_DOUBLE_EQ(smileTerm(PhotoExpression::unknown), 0.3);
}

TEST_F(CombinedScoreTest, CaptureQualityTerm) {
    ImageAnalysis a = analysisWith({withQuality(0.4f), openFace(), withQuality(0.7f)});
    // With faces present the highest face quality wins, 0.7 over 0.4; the 1e-6 tolerance absorbs
    // float rounding.
    EXPECT_NEAR(a.captureQualityTerm(), 0.7, 1e-6);
    a.faces = {withQuality(1.2f)};
    // Face qualities are clamped to 0…1, so 1.2 gives 1 and −0.1 gives 0.
    EXPECT_DOUBLE_EQ(a.captureQualityTerm(), 1);
    a.faces = {withQuality(-0.1f)};
    EXPECT_DOUBLE_EQ(a.captureQualityTerm(), 0);
    a.faces = {};
    // With no faces, the quality from the sharpness measurement is used instead.
    a.sharpness.captureQuality = 0.6f;
    EXPECT_NEAR(a.captureQualityTerm(), 0.6, 1e-6);
    a.sharpness.captureQuality.reset();
    // With neither source the term is captureQualityWhenMissing, and that value is not clamped to
    // 0…1.
    withSettings([](AnalysisSettings& s) { s.score.captureQualityWhenMissing = 1.5; });
    EXPECT_DOUBLE_EQ(a.captureQualityTerm(), 1.5);  // used unchanged
}

TEST_F(CombinedScoreTest, GazeAndPoseTerms) {
    // Faces without pupil offsets are not counted, so an empty list and an offset-free face both
    // give 0.5. Offsets of 0 and 0.05 give 1, one face at 0.4 pulls three faces down to 0.45, and
    // that face alone beside an uncounted one gives 0.2.
    EXPECT_DOUBLE_EQ(ImageAnalysis::gazeTerm({}), 0.5);
    EXPECT_DOUBLE_EQ(ImageAnalysis::gazeTerm({openFace()}), 0.5);  // no offsets
    EXPECT_DOUBLE_EQ(ImageAnalysis::gazeTerm({looking(0), looking(0.05)}), 1.0);
    EXPECT_DOUBLE_EQ(ImageAnalysis::gazeTerm({looking(0), looking(0.05), looking(0.4)}), 0.45);
    EXPECT_DOUBLE_EQ(ImageAnalysis::gazeTerm({openFace(), looking(0.4)}), 0.2);

    // Pose follows the same rule: faces without a yaw are skipped and no usable face gives 0.5.
    // Yaws of 0 and 1.0 give 0.6, and a lone yaw of 0.5 gives 0.55.
    EXPECT_DOUBLE_EQ(ImageAnalysis::poseTerm({}), 0.5);
    EXPECT_DOUBLE_EQ(ImageAnalysis::poseTerm({openFace()}), 0.5);  // unknown pose does not count
    EXPECT_DOUBLE_EQ(ImageAnalysis::poseTerm({posed(0), posed(1.0), openFace()}), 0.6);
    EXPECT_DOUBLE_EQ(ImageAnalysis::poseTerm({posed(0.5)}), 0.55);
}

TEST_F(CombinedScoreTest, PhotoWithoutFaces) {
    // Without faces the eyes term drops to 0.4, while sharpness stays at 1.
    ImageAnalysis a = analysisWith({});
    // s 1, e 0.4, m 0.3, q 0.5, l 0.5, p 0.5.
    EXPECT_NEAR(a.combinedScore(), 0.28 + 0.4 * 0.28 + 0.3 * 0.14 + 0.5 * 0.14 + 0.05 + 0.03, 1e-12);
    a.sharpness.captureQuality = 0.9f;
    EXPECT_NEAR(a.captureQualityTerm(), 0.9, 1e-6);
}
