// Face capture quality: every degradation lowers it step by step, and inputs
// that show no face give 0 rather than a made-up value.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <opencv2/imgproc.hpp>

#include "platform/vision/face_capture_quality.h"

namespace {

// A 600 × 600 gray-brown scene with a 200-pixel "face" at (200, 200): soft
// skin-like texture, two dark eyes, brows and a mouth with sharp edges.
cv::Mat faceScene() {
    // Uniform noise in ±40, blurred with sigma 2.5, gives a soft mottled texture rather than
    // per-pixel speckle, so the clean face is not taken for noisy.
    cv::Mat texture(600, 600, CV_32F);
    // A fixed seed builds the same scene on every run, so thresholds such as 0.75 hold repeatably.
    cv::RNG rng(20240611);
    rng.fill(texture, cv::RNG::UNIFORM, -40, 40);
    cv::GaussianBlur(texture, texture, cv::Size(), 2.5);
    cv::Mat scene(600, 600, CV_8UC3, cv::Scalar(95, 120, 150));
    // Each channel gets three times the blurred noise, and saturate_cast clamps the sum to 0…255:
    // a channel of 150 with texture −10 becomes 120.
    for (int y = 0; y < scene.rows; ++y)
        for (int x = 0; x < scene.cols; ++x)
            for (int c = 0; c < 3; ++c)
                scene.at<cv::Vec3b>(y, x)[c] =
                    cv::saturate_cast<uchar>(scene.at<cv::Vec3b>(y, x)[c] + 3 * texture.at<float>(y, x));
    const cv::Scalar dark(30, 35, 45), brow(40, 50, 60), lips(70, 70, 150);
    // Eyes at x 265 and 335, y 290, brows, nose line and mouth all lie inside the 200…400 square
    // that kFace marks.
    cv::ellipse(scene, {265, 290}, {22, 11}, 0, 0, 360, dark, cv::FILLED, cv::LINE_AA);
    cv::ellipse(scene, {335, 290}, {22, 11}, 0, 0, 360, dark, cv::FILLED, cv::LINE_AA);
    cv::line(scene, {240, 262}, {290, 258}, brow, 5, cv::LINE_AA);
    cv::line(scene, {310, 258}, {360, 262}, brow, 5, cv::LINE_AA);
    cv::line(scene, {300, 300}, {295, 345}, brow, 3, cv::LINE_AA);
    cv::ellipse(scene, {300, 370}, {38, 12}, 0, 0, 360, lips, cv::FILLED, cv::LINE_AA);
    return scene;
}

// The square covers exactly the face drawn by faceScene, and the detector confidence is high, so
// the clean case scores well above the degraded ones.
const FaceCaptureQuality::FaceSample kFace{cv::Rect2d(200, 200, 200, 200), 0.97f, 0.0, 0.0};

cv::Mat blurred(const cv::Mat& image, double sigma) {
    cv::Mat out;
    cv::GaussianBlur(image, out, cv::Size(), sigma);
    return out;
}

cv::Mat motion(const cv::Mat& image, int length, bool vertical) {
    // A row or column of equal weights summing to 1 averages `length` pixels along one axis,
    // smearing edges as motion does without changing overall brightness: length 5 gives weights of
    // 0.2.
    cv::Mat kernel = cv::Mat::ones(vertical ? length : 1, vertical ? 1 : length, CV_32F) / double(length);
    cv::Mat out;
    cv::filter2D(image, out, -1, kernel);
    return out;
}

cv::Mat noisy(const cv::Mat& image, double sigma) {
    // The image is widened to 16-bit signed so negative noise and sums above 255 survive the
    // addition; the final convertTo saturates back into 0…255. Seed 7 keeps the noise the same on
    // every run.
    cv::Mat noise(image.size(), CV_16SC3), wide, out;
    cv::RNG rng(7);
    rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
    image.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(out, CV_8UC3);
    return out;
}

cv::Mat gained(const cv::Mat& image, double gain) {
    cv::Mat out;
    // Every channel is multiplied by `gain` and saturated: below 1 darkens, above 1 clips
    // highlights, so 150 × 2.4 = 360 becomes 255.
    image.convertTo(out, -1, gain, 0);
    return out;
}

}  // namespace

// Each degradation, in three growing steps, lowers the quality every time,
// and its strongest step leaves it well below the clean face's.
TEST(FaceCaptureQuality, FallsAsEachDegradationGrows) {
    const cv::Mat scene = faceScene();
    const float clean = FaceCaptureQuality::quality(scene, kFace);
    // The clean score must leave room above for every degradation to fall measurably.
    EXPECT_GT(clean, 0.75f);

    using Step = std::function<float(int)>;
    // The Step keeps `scene` by reference, so it is valid only while this test's scene lives.
    const auto onImage = [&](std::function<cv::Mat(int)> degrade) {
        return Step(
            [&scene, degrade](int step) { return FaceCaptureQuality::quality(degrade(step), kFace); });
    };
    // The image stays clean; only a copy of kFace is changed, so these cases isolate the sample's
    // own terms.
    const auto onSample = [&](std::function<void(FaceCaptureQuality::FaceSample&, int)> change) {
        return Step([&scene, change](int step) {
            FaceCaptureQuality::FaceSample face = kFace;
            change(face, step);
            return FaceCaptureQuality::quality(scene, face);
        });
    };
    const std::pair<const char*, Step> cases[] = {
        {"gaussian blur", onImage([&](int s) {
             return blurred(scene, std::array{1.0, 2.0, 4.0}[s]);
         })},
        {"horizontal motion", onImage([&](int s) {
             return motion(scene, std::array{5, 11, 25}[s], false);
         })},
        {"vertical motion", onImage([&](int s) {
             return motion(scene, std::array{5, 11, 25}[s], true);
         })},
        {"noise", onImage([&](int s) {
             return noisy(scene, std::array{8.0, 16.0, 32.0}[s]);
         })},
        {"under-exposure", onImage([&](int s) {
             return gained(scene, std::array{0.45, 0.25, 0.1}[s]);
         })},
        {"over-exposure", onImage([&](int s) {
             return gained(scene, std::array{1.6, 2.4, 4.0}[s]);
         })},
        {"frame cutting the face", Step([&scene](int s) {
             // The frame's left edge moves 30, 60, then 100 pixels into the face.
             const int cut = std::array{230, 260, 300}[s];
             FaceCaptureQuality::FaceSample face = kFace;
             // Coordinates become relative to the cropped image, so x goes from 200 to −30, −60
             // and −100: the square starts outside the frame.
             face.square.x -= cut;
             return FaceCaptureQuality::quality(scene(cv::Rect(cut, 0, scene.cols - cut, scene.rows)), face);
         })},
        {"head turned", onSample([](auto& f, int s) {
             // Degrees are converted to radians, the unit the sample holds.
             f.yaw = std::array{25.0, 45.0, 70.0}[s] * std::numbers::pi / 180;
         })},
        {"head tipped", onSample([](auto& f, int s) {
             f.pitch = std::array{-25.0, -45.0, -70.0}[s] * std::numbers::pi / 180;
         })},
        {"detector unsure", onSample([](auto& f, int s) {
             f.confidence = std::array{0.7f, 0.4f, 0.1f}[s];
         })},
    };
    for (const auto& [name, step] : cases) {
        SCOPED_TRACE(name);
        // Starting from the clean score means even the mildest step must already lower quality;
        // each later step must then beat the one before.
        float previous = clean;
        for (int s = 0; s < 3; ++s) {
            const float q = step(s);
            EXPECT_LT(q, previous) << "step " << s + 1;
            previous = q;
        }
        // The strongest step must end at least 15% under the clean score: a clean 0.8 requires
        // less than 0.68.
        EXPECT_LT(previous, clean * 0.85f);
    }
}

// A face the image does not show gets 0: nothing inside the frame, too few
// pixels, or a flat patch without any detail.
TEST(FaceCaptureQuality, NothingToSeeGivesZero) {
    const cv::Mat scene = faceScene();
    struct Case {
        const char* name;
        cv::Mat image;
        cv::Rect2d square;
    };
    const Case cases[] = {
        {"outside the image", scene, cv::Rect2d(700, 700, 200, 200)},
        {"six pixels wide", scene, cv::Rect2d(300, 300, 6, 6)},
        {"empty square", scene, cv::Rect2d(300, 300, 0, 0)},
        {"flat gray", cv::Mat(600, 600, CV_8UC3, cv::Scalar::all(128)), cv::Rect2d(200, 200, 200, 200)},
        {"no image", cv::Mat(), cv::Rect2d(200, 200, 200, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the square changes; confidence and pose stay as in kFace, so each zero comes from
        // what the image shows.
        FaceCaptureQuality::FaceSample face = kFace;
        face.square = c.square;
        // Exactly 0, not merely low.
        EXPECT_EQ(FaceCaptureQuality::quality(c.image, face), 0.0f);
    }
}

TEST(FaceCaptureQuality, CombinesTermsAsAWeightedGeometricMean) {
    const FaceCaptureQuality::Terms ideal{1, 1, 1, 1, 1, 1};
    EXPECT_FLOAT_EQ(FaceCaptureQuality::combine(ideal), 1.0f);
    // Halving one term lowers the quality by 2^−weight, whatever the others are.
    FaceCaptureQuality::Terms half = ideal;
    half.frontalness = 0.5;
    // In a weighted geometric mean each term enters as a factor raised to its weight, so one term
    // at 0.5 scales the result by 0.5 to that weight.
    EXPECT_NEAR(FaceCaptureQuality::combine(half), std::pow(0.5, FaceCaptureQuality::kWeights.frontalness),
                1e-6);
    FaceCaptureQuality::Terms both = half;
    both.detail = 0.8;
    FaceCaptureQuality::Terms detailOnly = ideal;
    detailOnly.detail = 0.8;
    // Because terms multiply, changing two together equals the product of changing each alone.
    EXPECT_NEAR(FaceCaptureQuality::combine(both),
                FaceCaptureQuality::combine(half) * FaceCaptureQuality::combine(detailOnly), 1e-6);
    // Out-of-range and missing values never leave 0…1.
    const FaceCaptureQuality::Terms wild{2, -1, std::nan(""), 1, 1, 1};
    // A negative and a NaN term among them give exactly 0 rather than NaN or a negative value, and
    // a term above 1 (below) still gives 1.
    EXPECT_EQ(FaceCaptureQuality::combine(wild), 0.0f);
    FaceCaptureQuality::Terms above = ideal;
    above.detail = 3;
    EXPECT_FLOAT_EQ(FaceCaptureQuality::combine(above), 1.0f);
    // A pose the vision layer could not give counts as frontal.
    FaceCaptureQuality::FaceSample unknownPose = kFace;
    unknownPose.yaw = std::nan("");
    // Yaw is marked unknown by NaN, pitch by clearing it; both forms must count as frontal.
    unknownPose.pitch.reset();
    // measure gives the separate terms that combine joins, so frontalness can be checked on its
    // own.
    EXPECT_DOUBLE_EQ(FaceCaptureQuality::measure(faceScene(), unknownPose).frontalness, 1.0);
}
