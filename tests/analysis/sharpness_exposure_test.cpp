/*
 * Tests the FaceMetrics measures on synthetic OpenCV images: gradient energy, choice of the
 * largest face, sharpness on the whole image or on a face crop, exposure from mean luma and dark
 * or bright pixel fractions, and the exposure verdict. Images are built from a uniform gray, a
 * 4-pixel checkerboard for sharp detail and a Gaussian blur of it, and faces are bare boxes from
 * faceAt. Thresholds come from the analysis settings, which SettingsTest and withSettings let a
 * test change; the expected edges such as 40 and 220 are the defaults.
 */
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/face_metrics.h"
#include "analysis_test_support.h"

using namespace FaceMetrics;

namespace {

class SharpnessExposureTest : public SettingsTest {};

// cv::Mat takes rows then columns, so height comes first.
cv::Mat uniform(int w, int h, int gray) {
    return cv::Mat(h, w, CV_8UC3, cv::Scalar::all(gray));
}

// A black-and-white checkerboard of 4-pixel squares inside `area` of `image`.
void checker(cv::Mat& image, const cv::Rect& area) {
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            image.at<cv::Vec3b>(y, x) = ((x / 4 + y / 4) % 2) ? cv::Vec3b(255, 255, 255) : cv::Vec3b(0, 0, 0);
}

cv::Mat blurred(const cv::Mat& image) {
    cv::Mat out;
    // Size(0, 0) lets OpenCV derive the kernel size from sigma 6, which blurs the 4-pixel squares
    // almost flat.
    cv::GaussianBlur(image, out, cv::Size(0, 0), 6);
    return out;
}

FaceMeasurement faceAt(const QRectF& box) {
    FaceMeasurement f;
    f.id = QUuid::createUuid();
    f.pixelBounds = box;
    f.confidence = 0.9f;
    return f;
}

}  // namespace

// Energy is the mean of squared central differences over interior pixels: the step at x = 8 gives
// gx = 100 at x = 7 and x = 8, so 2 × 10000 per row over 14 rows, divided by 14 × 14 = 196 pixels.
TEST(GradientEnergy, MeanSquaredCentralDifferences) {
    // A vertical step 0 → 100 in a 16 × 16 bitmap: two columns of gx = 100 over 14 × 14 interior pixels.
    GrayBitmap step{std::vector<std::uint8_t>(256, 0), 16, 16};
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) step.pixels[static_cast<std::size_t>(y * 16 + x)] = 100;
    EXPECT_DOUBLE_EQ(gradientEnergy(step), 2.0 * 10000 * 14 / 196);
    // A constant bitmap has no differences, so its energy is 0.
    GrayBitmap narrow{std::vector<std::uint8_t>(15 * 16, 7), 15, 16};
    EXPECT_DOUBLE_EQ(gradientEnergy(narrow), 0);

    cv::Mat sharp = uniform(200, 200, 0);
    checker(sharp, cv::Rect(0, 0, 200, 200));
    EXPECT_GT(gradientEnergy(sharp), 10000);
    EXPECT_LT(gradientEnergy(blurred(sharp)), 70);
    EXPECT_DOUBLE_EQ(gradientEnergy(uniform(200, 200, 128)), 0);
    // A 3-pixel-wide image still returns 0.
    EXPECT_DOUBLE_EQ(gradientEnergy(uniform(3, 100, 128)), 0);
}

// a and b both cover 200 square pixels and c covers 196, so on the tie the one listed first among
// the largest wins.
TEST(FaceBounds, LargestFaceFirstOnTies) {
    EXPECT_EQ(largestFaceBounds({}), std::nullopt);
    const QRectF a(0, 0, 10, 20);
    const QRectF b(50, 50, 20, 10);
    const QRectF c(0, 0, 14, 14);
    EXPECT_EQ(largestFaceBounds({faceAt(a), faceAt(c), faceAt(b)}), a);
    EXPECT_EQ(largestFaceBounds({faceAt(c), faceAt(b), faceAt(a)}), b);
}

TEST_F(SharpnessExposureTest, SharpnessOfTheWholeImageOrTheLargestFace) {
    cv::Mat sharp = uniform(400, 300, 0);
    checker(sharp, cv::Rect(0, 0, 400, 300));
    const auto s = sharpness(sharp, {}, 0.8f);
    EXPECT_FALSE(s.isBlurry);
    EXPECT_TRUE(s.landmarksReliable);
    EXPECT_FALSE(s.measuredOnFace);
    // The capture quality passed in is carried through to the result unchanged.
    EXPECT_EQ(s.captureQuality, std::optional<float>(0.8f));
    const auto b = sharpness(blurred(sharp), {}, std::nullopt);
    EXPECT_TRUE(b.isBlurry);
    EXPECT_FALSE(b.landmarksReliable);

    // Sharp detail only in the right-hand face: measured on the face it is sharp.
    cv::Mat scene = uniform(400, 300, 90);
    checker(scene, cv::Rect(220, 60, 120, 140));
    const FaceMeasurement flatFace = faceAt(QRectF(40, 60, 120, 140));
    const FaceMeasurement sharpFace = faceAt(QRectF(220, 60, 120, 140));
    // The larger of the two faces is measured, so the variance comes from the checkered area.
    const auto onFace = sharpness(scene, {faceAt(QRectF(230, 70, 50, 50)), sharpFace}, std::nullopt);
    EXPECT_TRUE(onFace.measuredOnFace);
    EXPECT_GT(onFace.laplacianVariance, sharpnessValue(scene, std::nullopt));
    // Two faces of equal area: the first one is measured.
    EXPECT_TRUE(sharpness(scene, {flatFace, sharpFace}, std::nullopt).isBlurry);
    EXPECT_FALSE(sharpness(scene, {sharpFace, flatFace}, std::nullopt).isBlurry);
}

// A face crop too small to measure is replaced by the whole-image value, while the result still
// reports measuredOnFace.
TEST_F(SharpnessExposureTest, UnmeasurableFaceCropsFallBackToTheWholeImage) {
    cv::Mat sharp = uniform(400, 300, 0);
    checker(sharp, cv::Rect(0, 0, 400, 300));
    const double whole = sharpnessValue(sharp, std::nullopt);

    // A tiny face: both crops under 16 pixels.
    const auto tiny = sharpness(sharp, {faceAt(QRectF(100, 100, 10, 10))}, std::nullopt);
    EXPECT_DOUBLE_EQ(tiny.laplacianVariance, whole);
    EXPECT_TRUE(tiny.measuredOnFace);

    // A face mostly outside the left border: its eye band keeps a 3-pixel strip
    // and the face crop 13 pixels. Neither can be measured, so the sharp image
    // must not read as out of focus.
    withSettings([](AnalysisSettings& s) { s.focus.facePadding = 0; });
    const auto edge = sharpness(sharp, {faceAt(QRectF(-87, 50, 100, 100))}, std::nullopt);
    EXPECT_DOUBLE_EQ(edge.laplacianVariance, whole);
    EXPECT_FALSE(edge.isBlurry);
}

// Thresholds are inclusive: a value equal to the blur or reliability threshold passes, and one
// just above fails.
TEST_F(SharpnessExposureTest, SharpnessThresholdsIncludeTheirValue) {
    cv::Mat sharp = uniform(64, 64, 0);
    checker(sharp, cv::Rect(0, 0, 64, 64));
    const double v = sharpnessValue(sharp, std::nullopt);
    withSettings([v](AnalysisSettings& s) {
        s.focus.blurScore = v;
        s.focus.landmarksReliableScore = v;
    });
    const auto at = sharpness(sharp, {}, std::nullopt);
    EXPECT_FALSE(at.isBlurry);
    EXPECT_TRUE(at.landmarksReliable);
    withSettings([v](AnalysisSettings& s) { s.focus.landmarksReliableScore = v + 1; });
    EXPECT_FALSE(sharpness(sharp, {}, std::nullopt).landmarksReliable);
}

// With default settings a mean below 40 is too dark and 220 or more is too bright, as the edge
// cases 39/40 and 219/220 show.
TEST_F(SharpnessExposureTest, ExposureOfUniformImages) {
    struct Case {
        int gray;
        bool dark, bright;
    };
    for (const Case& c : std::vector<Case>{{20, true, false},
                                           {39, true, false},
                                           {40, false, false},
                                           {128, false, false},
                                           {219, false, false},
                                           {220, false, true}}) {
        const auto e = exposure(uniform(64, 48, c.gray), {});
        EXPECT_DOUBLE_EQ(e.meanLuma, c.gray);
        EXPECT_EQ(e.isTooDark, c.dark) << c.gray;
        EXPECT_EQ(e.isTooBright, c.bright) << c.gray;
        EXPECT_FALSE(e.measuredOnFace);
    }
    // Every pixel at 10 counts as dark, so darkFraction is 1.
    const auto black = exposure(uniform(64, 48, 10), {});
    EXPECT_DOUBLE_EQ(black.darkFraction, 1);
    EXPECT_DOUBLE_EQ(black.brightFraction, 0);
}

TEST_F(SharpnessExposureTest, MostlyBlackAndBlownOutAtOnce) {
    // 80 % at 0 and 20 % at 250: mean 50, both too dark and too bright.
    cv::Mat image = uniform(100, 50, 0);
    image(cv::Rect(0, 0, 100, 10)).setTo(cv::Scalar::all(250));
    const auto e = exposure(image, {});
    EXPECT_DOUBLE_EQ(e.meanLuma, 50);
    EXPECT_DOUBLE_EQ(e.darkFraction, 0.8);
    EXPECT_DOUBLE_EQ(e.brightFraction, 0.2);
    EXPECT_TRUE(e.isTooDark);
    EXPECT_TRUE(e.isTooBright);

    withSettings([](AnalysisSettings& s) {
        s.exposure.darkPixelLevel = 0;
        s.exposure.brightPixelLevel = 300;
    });
    const auto clamped = exposure(image, {});
    EXPECT_DOUBLE_EQ(clamped.darkFraction, 0);    // nothing is below 0
    EXPECT_DOUBLE_EQ(clamped.brightFraction, 0);  // only 255 would count
    // A negative level counts every pixel as bright.
    withSettings([](AnalysisSettings& s) { s.exposure.brightPixelLevel = -5; });
    EXPECT_DOUBLE_EQ(exposure(image, {}).brightFraction, 1);
}

TEST_F(SharpnessExposureTest, ExposureOfTheLargestFace) {
    // A bright square inside a dark frame: measured on the face the exposure is fine, measured on
    // the whole image it is dark.
    cv::Mat night = uniform(400, 300, 15);
    night(cv::Rect(150, 100, 100, 100)).setTo(cv::Scalar::all(140));
    // The box sits 4 pixels inside the bright square, and the mean stays 140 to within 1e-9.
    const auto onFace = exposure(night, {faceAt(QRectF(154, 104, 92, 92))});
    EXPECT_TRUE(onFace.measuredOnFace);
    EXPECT_FALSE(onFace.isTooDark);
    EXPECT_NEAR(onFace.meanLuma, 140, 1e-9);
    // A face whose padded crop is under 16 × 16: the whole (dark) image.
    const auto small = exposure(night, {faceAt(QRectF(190, 140, 12, 12))});
    EXPECT_FALSE(small.measuredOnFace);
    EXPECT_TRUE(small.isTooDark);
}

TEST_F(SharpnessExposureTest, FailedExposureMeasurementIsNoFinding) {
    // A 3 × 3 image and an empty Mat both give no finding and zero measures rather than a dark
    // verdict.
    const auto e = exposure(uniform(3, 3, 0), {});
    EXPECT_FALSE(e.isTooDark);
    EXPECT_FALSE(e.isTooBright);
    EXPECT_DOUBLE_EQ(e.meanLuma, 0);
    EXPECT_DOUBLE_EQ(e.darkFraction, 0);
    EXPECT_FALSE(exposure(cv::Mat(), {}).isTooDark);
}

// A mean below 40 is dark on its own; at mean 55 a dark fraction of 0.78 also counts as dark but
// 0.77 does not, and at 56 even a fraction of 1 does not.
TEST_F(SharpnessExposureTest, ExposureVerdict) {
    EXPECT_TRUE(exposureVerdict(39.9, 0));
    EXPECT_FALSE(exposureVerdict(40, 0));
    EXPECT_TRUE(exposureVerdict(55, 0.78));
    EXPECT_FALSE(exposureVerdict(55, 0.77));
    EXPECT_FALSE(exposureVerdict(56, 1));
}
