/*
 * Checks HorizonDetector::detect against synthetic landscapes tilted by a known angle, converting
 * its result from radians to degrees before comparing. The detector must find the angle in colour,
 * grey, small and portrait images. It must return an empty optional for noise, blobs, smooth
 * texture, flat, empty or tiny input, and for edges that do not agree on one near-level line.
 */
#include "platform/vision/horizon_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "support/synthetic_scenes.h"

namespace {

using test_support::tiltedLandscape;

// Scales by 180/π, so 0.0524 rad comes out at about 3.0°.
double toDegrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

}  // namespace

TEST(HorizonDetector, MeasuresATiltedHorizonWithinHalfADegree) {
    // Both signs, zero and a sub-degree tilt are covered, so a result with the wrong sign or one
    // rounded to whole degrees would fail.
    for (double degrees : {-12.0, -6.0, -2.5, 0.0, 0.8, 3.0, 7.5, 15.0}) {
        SCOPED_TRACE(degrees);
        const auto angle = HorizonDetector::detect(tiltedLandscape(degrees));
        ASSERT_TRUE(angle.has_value());
        EXPECT_NEAR(toDegrees(*angle), degrees, 0.5);
    }
}

TEST(HorizonDetector, WorksOnGraySmallAndPortraitImages) {
    cv::Mat gray;
    cv::cvtColor(tiltedLandscape(4.0), gray, cv::COLOR_BGR2GRAY);
    const auto fromGray = HorizonDetector::detect(gray);
    ASSERT_TRUE(fromGray.has_value());
    EXPECT_NEAR(toDegrees(*fromGray), 4.0, 0.5);

    // Only this 300 by 200 case gets the looser 0.7° bound; the others keep 0.5°.
    const auto small = HorizonDetector::detect(tiltedLandscape(-5.0, 300, 200));
    ASSERT_TRUE(small.has_value());
    EXPECT_NEAR(toDegrees(*small), -5.0, 0.7);

    const auto portrait = HorizonDetector::detect(tiltedLandscape(6.0, 800, 1200));
    ASSERT_TRUE(portrait.has_value());
    EXPECT_NEAR(toDegrees(*portrait), 6.0, 0.5);
}

TEST(HorizonDetector, GivesNothingWithoutClearEvidence) {
    cv::RNG rng(11);

    cv::Mat noise(800, 1200, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);

    cv::Mat blobs(800, 1200, CV_8UC3, cv::Scalar(120, 140, 160));
    for (int i = 0; i < 300; ++i)
        cv::circle(blobs, cv::Point(rng.uniform(0, 1200), rng.uniform(0, 800)), rng.uniform(5, 60),
                   cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)), cv::FILLED,
                   cv::LINE_AA);

    cv::Mat smoothTexture(800, 1200, CV_8UC1);
    rng.fill(smoothTexture, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(smoothTexture, smoothTexture, cv::Size(0, 0), 6.0);

    cv::Mat flat(800, 1200, CV_8UC3, cv::Scalar(90, 90, 90));

    // Two long edges that disagree by 14° (a roof line and a slope): no single horizon.
    cv::Mat disagreeing(800, 1200, CV_8UC3, cv::Scalar(200, 200, 200));
    // The first polygon's top edge rises 126 px across the 1199 px width. The second is painted
    // over the lower part and its top edge falls 126 px, so the two long edges slope in opposite
    // directions.
    cv::fillPoly(disagreeing,
                 std::vector<std::vector<cv::Point>>{{{0, 300}, {1199, 300 - 126}, {1199, 799}, {0, 799}}},
                 cv::Scalar(60, 60, 60), cv::LINE_AA);
    cv::fillPoly(disagreeing,
                 std::vector<std::vector<cv::Point>>{{{0, 600}, {1199, 600 + 126}, {1199, 799}, {0, 799}}},
                 cv::Scalar(140, 140, 140), cv::LINE_AA);

    // A steep line only (a pole leaning 40°).
    cv::Mat steep(800, 1200, CV_8UC3, cv::Scalar(200, 200, 200));
    // The end x is 200 + 800/tan 40°, about 953 px further, so the line crosses the full 800 px
    // height at 40° from level.
    cv::line(steep, cv::Point(200, 799), cv::Point(200 + int(800 / std::tan(40 * std::numbers::pi / 180)), 0),
             cv::Scalar(20, 20, 20), 6, cv::LINE_AA);

    const struct {
        const char* name;
        cv::Mat image;
    } cases[] = {{"noise", noise},
                 {"blobs", blobs},
                 {"smooth texture", smoothTexture},
                 {"flat", flat},
                 {"disagreeing edges", disagreeing},
                 {"steep line", steep},
                 {"empty", cv::Mat()},
                 {"tiny", cv::Mat(20, 30, CV_8UC3)}};
    // The empty and 20 by 30 cases must also give no value rather than fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(HorizonDetector::detect(c.image).has_value());
    }
}
