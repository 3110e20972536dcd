// The focus measure: unmeasurable input, and, with the fixture photos, the
// out-of-focus judgement's floor on a handful of labelled photos and their
// degraded copies (defocus, motion at 0° and 30°, camera noise).

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/face_metrics.h"
#include "analysis_test_support.h"
#include "focus_trial.h"
#include "support/asset_paths.h"

TEST(FocusEnergy, UnmeasurableImagesReadZero) {
    EXPECT_DOUBLE_EQ(FaceMetrics::focusEnergy(cv::Mat(100, 100, CV_8UC1, cv::Scalar(90))), 0);
    EXPECT_DOUBLE_EQ(FaceMetrics::focusEnergy(cv::Mat(15, 100, CV_8UC1, cv::Scalar(90))), 0);
    EXPECT_DOUBLE_EQ(FaceMetrics::focusEnergy(cv::Mat(100, 100, CV_8UC3, cv::Scalar(90))), 0);
    EXPECT_DOUBLE_EQ(FaceMetrics::focusEnergy(cv::Mat()), 0);
}

namespace {

class FocusSmearTest : public SettingsTest {};

// Crisp shapes (discs and bars of random gray levels) on mid-gray, from a
// fixed seed: detail down to the single pixel.
cv::Mat crispShapes(int side) {
    cv::Mat image(side, side, CV_8UC1, cv::Scalar(128));
    cv::RNG rng(20261217);
    for (int i = 0; i < 60; ++i) {
        const cv::Point at(rng.uniform(0, side), rng.uniform(0, side));
        const int level = rng.uniform(0, 256);
        if (i % 2)
            cv::circle(image, at, rng.uniform(2, 12), cv::Scalar(level), cv::FILLED, cv::LINE_8);
        else
            cv::rectangle(image, cv::Rect(at.x, at.y, rng.uniform(2, 30), rng.uniform(2, 6)),
                          cv::Scalar(level), cv::FILLED);
    }
    return image;
}

// `gray` with its contrast about mid-gray times `k`, as a BGR photo.
cv::Mat withContrast(const cv::Mat& gray, double k) {
    cv::Mat scaled, bgr;
    gray.convertTo(scaled, CV_8U, k, 128 * (1 - k));
    cv::cvtColor(scaled, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

}  // namespace

// Pictures made to read the same focus energy on a face filling the frame, so
// that energy alone calls them all sharp or all soft: those whose detail stops
// short of the pixel (defocused, or redrawn from fewer pixels) are out of focus
// up to 1.65 × focus.blurScore, those with crisp detail at a low contrast are
// not, however soft. A smear along one direction is left to the energy, which
// is read along the weakest direction.
TEST_F(FocusSmearTest, SmearedFacesAreOutOfFocusAtTheEnergyOfCrispOnes) {
    const cv::Mat crisp = crispShapes(100);
    const auto same = [](const cv::Mat& g) { return g.clone(); };
    const auto gaussian = [](double sigma) {
        return [sigma](const cv::Mat& g) {
            cv::Mat out;
            cv::GaussianBlur(g, out, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
            return out;
        };
    };
    const auto redrawnFrom = [](int side) {
        return [side](const cv::Mat& g) {
            cv::Mat small, out;
            cv::resize(g, small, cv::Size(side, side), 0, 0, cv::INTER_AREA);
            cv::resize(small, out, g.size(), 0, 0, cv::INTER_CUBIC);
            return out;
        };
    };
    struct Case {
        const char* name;
        std::function<cv::Mat(const cv::Mat&)> make;
        double energy;     // the focus energy the picture is made to read
        double blurScore;  // focus.blurScore
        bool outOfFocus;
    };
    const std::vector<Case> cases = {
        {"crisp, low contrast", same, 90, 70, false},
        {"crisp, low contrast, lower", same, 72, 70, false},
        {"slightly soft lens", gaussian(0.7), 90, 70, false},
        {"defocused", gaussian(1.0), 90, 70, true},
        {"redrawn from half its pixels", redrawnFrom(50), 90, 70, true},
        {"redrawn from half its pixels, just over the threshold", redrawnFrom(50), 72, 70, true},
        {"redrawn, above the smear ceiling", redrawnFrom(50), 125, 70, false},
        {"redrawn, under the ceiling of a higher threshold", redrawnFrom(50), 125, 80, true},
        {"crisp under a higher threshold", same, 90, 80, false},
    };
    const FaceMeasurement face = [] {
        FaceMeasurement f;
        f.id = QUuid::createUuid();
        f.pixelBounds = QRectF(10, 10, 80, 80);
        f.confidence = 0.9f;
        return f;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withSettings([&](AnalysisSettings& s) { s.focus.blurScore = c.blurScore; });
        const cv::Mat picture = c.make(crisp);
        // The contrast at which the face reads the wanted energy (energy grows with contrast).
        double low = 0, high = 1;
        ASSERT_GT(FaceMetrics::sharpnessValue(withContrast(picture, high), face.pixelBounds), c.energy);
        for (int i = 0; i < 30; ++i) {
            const double mid = (low + high) / 2;
            (FaceMetrics::sharpnessValue(withContrast(picture, mid), face.pixelBounds) < c.energy ? low
                                                                                                  : high) =
                mid;
        }
        const SharpnessMeasurement m =
            FaceMetrics::sharpness(withContrast(picture, high), {face}, std::nullopt);
        ASSERT_GE(m.laplacianVariance, c.blurScore);
        EXPECT_NEAR(m.laplacianVariance, c.energy, 5);
        cv::Mat gray;
        picture.convertTo(gray, CV_8U, high, 128 * (1 - high));
        EXPECT_EQ(m.isBlurry, c.outOfFocus)
            << "detail falloff of the whole picture: " << FaceMetrics::detailFalloff(gray).value_or(-1);
    }
}

// The detail falloff does not depend on contrast, and reads nothing where there
// is nothing to read.
TEST(DetailFalloff, ContrastFreeAndNothingOnFlatOrTinyImages) {
    cv::Mat soft;
    cv::GaussianBlur(crispShapes(100), soft, cv::Size(), 1.0, 1.0, cv::BORDER_REPLICATE);
    cv::Mat lower;
    soft.convertTo(lower, CV_8U, 0.5, 64);
    const auto full = FaceMetrics::detailFalloff(soft);
    const auto half = FaceMetrics::detailFalloff(lower);
    ASSERT_TRUE(full && half);
    EXPECT_NEAR(*half, *full, 0.1 * *full);
    EXPECT_GT(*full, *FaceMetrics::detailFalloff(crispShapes(100)));

    EXPECT_EQ(FaceMetrics::detailFalloff(cv::Mat(100, 100, CV_8UC1, cv::Scalar(90))), std::nullopt);
    EXPECT_EQ(FaceMetrics::detailFalloff(cv::Mat(15, 100, CV_8UC1, cv::Scalar(90))), std::nullopt);
    EXPECT_EQ(FaceMetrics::detailFalloff(cv::Mat(100, 100, CV_8UC3, cv::Scalar(90))), std::nullopt);
    EXPECT_EQ(FaceMetrics::detailFalloff(cv::Mat()), std::nullopt);
}

// The out-of-focus judgement on twelve labelled fixture photos (six sharp, one
// soft, five blurred as shot; one a portrait whose face fills the frame) and
// the degraded copies of the sharp ones,
// analysed as the application does. The floors sit a little under what
// focus-accuracy measured on these photos; the tool measures the whole
// labelled set.
TEST(FocusAccuracyFloor, LabelledPhotosAndDegradedCopies) {
    QString error;
    std::vector<FocusTrial::Photo> labelled =
        FocusTrial::readLabels(QStringLiteral(VANTELIO_SOURCE_DIR "/tests/data/focus_labels.tsv"),
                               test_support::fixturesDir(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QStringList chosen = {QStringLiteral("astronaut.png"),
                                QStringLiteral("camera.png"),
                                QStringLiteral("grace_hopper.jpg"),
                                QStringLiteral("dlib/faces/2008_002470.jpg"),
                                QStringLiteral("dlib/faces/2008_004176.jpg"),
                                QStringLiteral("dlib/faces/2008_001009.jpg"),
                                QStringLiteral("dlib/faces/Tom_Cruise_avp_2014_4.jpg"),
                                QStringLiteral("dlib/johns/John_Savage/000274_01099061.jpg"),
                                QStringLiteral("dlib/johns/John_Savage/000289_01099139.jpg"),
                                QStringLiteral("dlib/johns/John_Savage/000290_01099090.jpg"),
                                QStringLiteral("dlib/johns/John_Savage/000291_01099023.jpg"),
                                QStringLiteral("dlib/johns/John_Savage/000299_01099008.jpg")};
    std::vector<FocusTrial::Photo> photos;
    for (const FocusTrial::Photo& p : labelled)
        if (chosen.contains(p.relative)) photos.push_back(p);
    if (photos.size() != std::size_t(chosen.size())) GTEST_SKIP() << "fixture photos not installed";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Floor {
        std::vector<FocusTrial::Copy> copies;
        FocusTrial::Label from;
        bool flagWanted;
        double floor;  // least recall, or most false flags
    };
    using C = FocusTrial::Copy;
    const std::vector<Floor> floors = {
        {{C::defocus}, FocusTrial::Label::sharp, true, 0.8},                          // measured 6 of 6
        {{C::motion0, C::motion30}, FocusTrial::Label::sharp, true, 0.9},             // measured 12 of 12
        {{C::motion0Noisy, C::motion30Noisy}, FocusTrial::Label::sharp, true, 0.9},   // measured 12 of 12
        {{C::asShot, C::noise6, C::noise12}, FocusTrial::Label::sharp, false, 0.06},  // measured 0 of 18
        {{C::asShot}, FocusTrial::Label::soft, false, 0.0},                           // measured 0 of 1
        {{C::asShot}, FocusTrial::Label::blurred, true, 0.75},                        // measured 5 of 5
    };
    for (const Floor& f : floors) {
        int flagged = 0, total = 0;
        for (const FocusTrial::Photo& photo : photos) {
            if (photo.label != f.from) continue;
            for (const C copy : f.copies) {
                const FocusTrial::Outcome o = FocusTrial::judge(photo, copy, dir.path());
                if (!o.analysed) GTEST_SKIP() << "analysis cannot run: " << o.error.toStdString();
                ++total;
                flagged += o.flagged ? 1 : 0;
            }
        }
        SCOPED_TRACE(FocusTrial::copyName(f.copies.front()));
        ASSERT_GT(total, 0);
        const double rate = double(flagged) / total;
        if (f.flagWanted)
            EXPECT_GE(rate, f.floor) << flagged << " of " << total;
        else
            EXPECT_LE(rate, f.floor) << flagged << " of " << total;
    }
}
