// The focus measure: unmeasurable input, and, with the fixture photos, the
// out-of-focus judgement's floor on a handful of labelled photos and their
// degraded copies (defocus, motion at 0° and 30°, camera noise).

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <opencv2/core.hpp>

#include "analysis/face_metrics.h"
#include "focus_trial.h"
#include "support/asset_paths.h"

TEST(FocusEnergy, UnmeasurableImagesReadZero) {
    EXPECT_DOUBLE_EQ(FaceMetrics::focusEnergy(cv::Mat(100, 100, CV_8UC1, cv::Scalar(90))), 0);
    EXPECT_DOUBLE_EQ(FaceMetrics::focusEnergy(cv::Mat(15, 100, CV_8UC1, cv::Scalar(90))), 0);
    EXPECT_DOUBLE_EQ(FaceMetrics::focusEnergy(cv::Mat(100, 100, CV_8UC3, cv::Scalar(90))), 0);
    EXPECT_DOUBLE_EQ(FaceMetrics::focusEnergy(cv::Mat()), 0);
}

// The out-of-focus judgement on seven labelled fixture photos (six sharp, one
// soft; one a portrait whose face fills the frame) and their degraded copies,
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
                                QStringLiteral("dlib/faces/Tom_Cruise_avp_2014_4.jpg")};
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
        {{C::motion0, C::motion30}, FocusTrial::Label::sharp, true, 0.85},            // measured 11 of 12
        {{C::motion0Noisy, C::motion30Noisy}, FocusTrial::Label::sharp, true, 0.9},   // measured 12 of 12
        {{C::asShot, C::noise6, C::noise12}, FocusTrial::Label::sharp, false, 0.06},  // measured 0 of 18
        {{C::asShot}, FocusTrial::Label::soft, false, 0.0},                           // measured 0 of 1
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
