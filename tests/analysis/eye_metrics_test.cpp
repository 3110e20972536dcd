#include <opencv2/core.hpp>

#include "analysis/face_metrics.h"
#include "analysis/glasses_detector.h"
#include "analysis_test_support.h"

using namespace FaceMetrics;

namespace {

class EyeMetricsTest : public SettingsTest {};

// A wide eye outline: corners at x 0 and 1, lids at ±0.1 near x 0.3 and 0.7.
const LandmarkPoints kEye{{0, 0}, {0.3, 0.1}, {0.7, 0.1}, {1, 0}, {0.7, -0.1}, {0.3, -0.1}};
// An eye whose box is x 0…1, y −0.5…0.5.
const LandmarkPoints kBoxEye{{0, 0}, {0.5, 0.5}, {1, 0}, {0.5, -0.5}};

GrayBitmap filled(std::int64_t w, std::int64_t h, std::uint8_t value) {
    return GrayBitmap{std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), value), w, h};
}

void paint(GrayBitmap& b, std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
           std::uint8_t v) {
    for (std::int64_t y = y0; y < y1; ++y)
        for (std::int64_t x = x0; x < x1; ++x) b.pixels[static_cast<std::size_t>(y * b.width + x)] = v;
}

// Low-contrast horizontal stripes 3 rows high (no row is far darker than the
// average), with a faint horizontal texture so that the vertical-edge energy is
// not zero.
GrayBitmap stripes(std::int64_t w, std::int64_t h) {
    GrayBitmap b = filled(w, h, 0);
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x)
            b.pixels[static_cast<std::size_t>(y * w + x)] =
                static_cast<std::uint8_t>(((y / 3) % 2 ? 140 : 120) + 2 * (x % 3));
    return b;
}

GrayBitmap transposed(const GrayBitmap& b) {
    GrayBitmap t = filled(b.height, b.width, 0);
    for (std::int64_t y = 0; y < b.height; ++y)
        for (std::int64_t x = 0; x < b.width; ++x)
            t.pixels[static_cast<std::size_t>(x * t.width + y)] = b.at(x, y);
    return t;
}

cv::Mat toMat(const GrayBitmap& b) {
    cv::Mat gray(static_cast<int>(b.height), static_cast<int>(b.width), CV_8UC1,
                 const_cast<std::uint8_t*>(b.pixels.data()));
    cv::Mat bgr;
    cv::merge(std::vector<cv::Mat>{gray, gray, gray}, bgr);
    return bgr;
}

}  // namespace

TEST_F(EyeMetricsTest, EyeAspectRatio) {
    EXPECT_DOUBLE_EQ(eyeAspectRatio({{0, 0}, {0.5, 0.2}, {1, 0}}), 0);                      // 3 points
    EXPECT_NEAR(eyeAspectRatio({{0, 0.5}, {0.5, 0.6}, {1, 0.5}, {0.5, 0.4}}), 0.2, 1e-12);  // 4 points
    EXPECT_NEAR(eyeAspectRatio(kEye), 0.2, 1e-12);
    // A column that catches one point contributes an opening of 0 and counts.
    EXPECT_NEAR(eyeAspectRatio({{0, 0}, {0.25, 0.1}, {0.5, 0.2}, {0.5, -0.2}, {1, 0}}), 0.2, 1e-12);
    // A tilted eye: the width is the corner-to-corner distance.
    EXPECT_NEAR(eyeAspectRatio({{0, 0}, {0.3, 0.4}, {0.7, 0.5}, {1, 0.3}, {0.7, 0.3}, {0.3, 0.2}}),
                0.2 / std::hypot(1.0, 0.3), 1e-12);
    // All points at one x: no width.
    EXPECT_DOUBLE_EQ(eyeAspectRatio({{0.5, 0}, {0.5, 0.1}, {0.5, 0.2}, {0.5, 0.3}}), 0);
    // No point near any column: the full vertical extent over the width.
    EXPECT_NEAR(eyeAspectRatio({{0, 0}, {0, 0.2}, {1, 0}, {1, 0.2}}), 0.2, 1e-12);
}

TEST_F(EyeMetricsTest, EyeAspectRatioFollowsTheSamplingSettings) {
    withSettings([](AnalysisSettings& s) { s.closedEyes.verticalSamples.clear(); });
    // Empty list: full extent / width. Two points share the smallest x: the first is the corner.
    EXPECT_NEAR(eyeAspectRatio({{0, 0}, {0, 0.3}, {1, 0}, {0.5, 0.1}}), 0.3, 1e-12);
    EXPECT_NEAR(eyeAspectRatio(kEye), 0.2, 1e-12);

    withSettings([](AnalysisSettings& s) {
        s.closedEyes.verticalSamples = {0.3};
        s.closedEyes.verticalSampleWidth = 0.01;
    });
    EXPECT_NEAR(eyeAspectRatio({{0, 0}, {0.3, 0.15}, {0.3, -0.15}, {0.5, 0.4}, {1, 0}}), 0.3, 1e-12);
}

TEST_F(EyeMetricsTest, PupilVisibilityUsesAStrictInset) {
    const auto region = [](double x, double y) {
        return std::optional<LandmarkPoints>(LandmarkPoints{{x, y}});
    };
    EXPECT_TRUE(pupil(region(0.5, 0), kBoxEye));
    EXPECT_TRUE(pupil(region(0.13, 0.37), kBoxEye));
    EXPECT_FALSE(pupil(region(0.12, 0), kBoxEye));  // on the inset line
    EXPECT_FALSE(pupil(region(0.5, 0.38), kBoxEye));
    EXPECT_FALSE(pupil(region(0.95, 0), kBoxEye));
    EXPECT_FALSE(pupil(std::nullopt, kBoxEye));
    EXPECT_FALSE(pupil(LandmarkPoints{}, kBoxEye));
    EXPECT_FALSE(pupil(region(0.5, 0), {{0, 0}, {1, 0.5}}));                   // 2 eye points
    EXPECT_FALSE(pupil(region(0.5, 0), {{0.5, 0}, {0.5, 0.5}, {0.5, -0.5}}));  // no width
    // Only the first point of the pupil region counts.
    EXPECT_FALSE(pupil(LandmarkPoints{{0.99, 0}, {0.5, 0}}, kBoxEye));
}

TEST_F(EyeMetricsTest, PupilOffset) {
    const auto offset = pupilOffset(LandmarkPoints{{0.75, 0.25}}, kBoxEye);
    ASSERT_TRUE(offset);
    EXPECT_DOUBLE_EQ(offset->first, 0.25);
    EXPECT_DOUBLE_EQ(offset->second, 0.25);
    EXPECT_FALSE(pupilOffset(std::nullopt, kBoxEye));
    EXPECT_FALSE(pupilOffset(LandmarkPoints{}, kBoxEye));
    EXPECT_FALSE(pupilOffset(LandmarkPoints{{0.5, 0}}, {{0.5, 0}, {0.5, 0.5}, {0.5, -0.5}}));

    // Switching the pupil rule off hides the pupil but keeps the offsets.
    withSettings([](AnalysisSettings& s) { s.closedEyes.usePupil = false; });
    EXPECT_FALSE(pupil(LandmarkPoints{{0.5, 0}}, kBoxEye));
    EXPECT_TRUE(pupilOffset(LandmarkPoints{{0.5, 0}}, kBoxEye));
}

TEST(GlassesSignals, Span) {
    using Range = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(GlassesDetector::span(0.08, 0.22, 100), Range(8, 22));
    EXPECT_EQ(GlassesDetector::span(0.5, 0.2, 10), Range(5, 5));
    EXPECT_EQ(GlassesDetector::span(-1, 2, 10), Range(0, 10));
    EXPECT_EQ(GlassesDetector::span(0.19, 0.39, 10), Range(1, 3));
}

TEST(GlassesSignals, EachSignalFiresOnItsPatternOnly) {
    const GrayBitmap plain = filled(100, 40, 150);

    GrayBitmap bridge = plain;  // middle columns darker than the sides
    paint(bridge, 42, 58, 0, 40, 136);
    GrayBitmap faintBridge = plain;
    paint(faintBridge, 42, 58, 0, 40, 137);

    GrayBitmap frameRow = plain;  // one dark row across the middle columns
    paint(frameRow, 0, 100, 10, 11, 110);

    GrayBitmap glints = plain;  // 8 of the 600 pixels of the left eye region near white
    paint(glints, 10, 11, 15, 23, 240);
    GrayBitmap fewGlints = plain;
    paint(fewGlints, 10, 11, 15, 22, 240);

    const GrayBitmap horizontal = stripes(100, 40);
    const GrayBitmap vertical = transposed(stripes(40, 100));

    struct Case {
        const char* name;
        const GrayBitmap* bitmap;
        bool middle, row, bright, edges;
    };
    const std::vector<Case> cases = {
        {"plain", &plain, false, false, false, false},
        {"bridge 14 darker", &bridge, true, false, false, false},
        {"bridge 13 darker", &faintBridge, false, false, false, false},
        {"dark frame row", &frameRow, false, true, false, false},
        {"glints 1.33 %", &glints, false, false, true, false},
        {"glints 1.17 %", &fewGlints, false, false, false, false},
        {"horizontal stripes", &horizontal, false, false, false, true},
        {"vertical stripes", &vertical, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlassesDetector::middleContrast(*c.bitmap), c.middle) << c.name;
        EXPECT_EQ(GlassesDetector::darkRow(*c.bitmap), c.row) << c.name;
        EXPECT_EQ(GlassesDetector::brightSpots(*c.bitmap), c.bright) << c.name;
        EXPECT_EQ(GlassesDetector::horizontalEdges(*c.bitmap), c.edges) << c.name;
    }
    // A black band has no mean to compare against.
    EXPECT_FALSE(GlassesDetector::middleContrast(filled(100, 40, 0)));
}

TEST_F(EyeMetricsTest, GlassesDetectionOnTheEyeBand) {
    // Horizontal stripes fire exactly one signal (horizontal edges).
    const cv::Mat image = toMat(stripes(400, 400));
    const QRectF face(100, 100, 200, 200);

    withSettings([](AnalysisSettings& s) { s.closedEyes.glassesMinSignals = 1; });
    EXPECT_TRUE(GlassesDetector::detect(image, face));
    EXPECT_FALSE(GlassesDetector::detect(toMat(filled(400, 400, 128)), face));
    // The band clipped by the left border to 4 pixels: too small to judge.
    EXPECT_FALSE(GlassesDetector::detect(image, QRectF(-180, 100, 200, 200)));
    // A band about 21 pixels wide: under the 24-pixel bitmap minimum.
    EXPECT_FALSE(GlassesDetector::detect(image, QRectF(100, 100, 25, 200)));

    withSettings([](AnalysisSettings& s) { s.closedEyes.glassesMinSignals = 0; });
    EXPECT_TRUE(GlassesDetector::detect(image, face));
    withSettings([](AnalysisSettings& s) { s.closedEyes.glassesMinSignals = 2; });
    EXPECT_FALSE(GlassesDetector::detect(image, face));
    withSettings([](AnalysisSettings& s) {
        s.closedEyes.glassesMinSignals = 1;
        s.closedEyes.useGlassesDetection = false;
    });
    EXPECT_FALSE(GlassesDetector::detect(image, face));
}

TEST(ImageHelpers, GrayBitmapAndResize) {
    EXPECT_FALSE(grayBitmap(cv::Mat(100, 3, CV_8UC3, cv::Scalar(0, 0, 0))));
    EXPECT_FALSE(grayBitmap(cv::Mat()));
    const auto white = grayBitmap(cv::Mat(4, 5, CV_8UC3, cv::Scalar(255, 255, 255)));
    ASSERT_TRUE(white);
    EXPECT_EQ(white->width, 5);
    EXPECT_EQ(white->height, 4);
    EXPECT_EQ(white->pixels, std::vector<std::uint8_t>(20, 255));
    // Row 0 is the top row, and a crop (non-continuous) renders correctly.
    cv::Mat twoTone(10, 8, CV_8UC3, cv::Scalar(0, 0, 0));
    twoTone.rowRange(0, 5).setTo(cv::Scalar(255, 255, 255));
    const auto crop = grayBitmap(twoTone(cv::Rect(2, 3, 4, 4)));
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->at(0, 0), 255);
    EXPECT_EQ(crop->at(3, 3), 0);

    const cv::Mat image(300, 200, CV_8UC3, cv::Scalar(10, 20, 30));
    EXPECT_EQ(resizedImage(image, 310).data, image.data);  // within 5 %: the same image
    const cv::Mat smaller = resizedImage(image, 150);
    EXPECT_EQ(smaller.rows, 150);
    EXPECT_EQ(smaller.cols, 100);
    const cv::Mat thin = resizedImage(cv::Mat(1000, 20, CV_8UC3, cv::Scalar::all(0)), 100);
    EXPECT_EQ(thin.rows, 100);
    EXPECT_EQ(thin.cols, 16);  // never below 16
    EXPECT_EQ(resizedImage(image, std::nan("")).data, image.data);
}
