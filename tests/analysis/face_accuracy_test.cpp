// The smile and closed-eye judgements against the hand-made labels of the
// fixture photos (tests/data/face_labels.tsv). The floors sit a little under
// what face-accuracy measures, so a change that loses accuracy fails here.

#include <gtest/gtest.h>

#include <QDir>
#include <atomic>
#include <thread>
#include <vector>

#include "analysis/photo_analyzer.h"
#include "face_accuracy_scoring.h"
#include "platform/vision/model_locator.h"
#include "support/asset_paths.h"

namespace {

// Measured with face-accuracy: smiles 0.92 / 0.71 (71 of 100 found, 6 false),
// photos with a closed or downcast eye 1.00 / 0.88 (7 of 8 found, none false).
constexpr double kSmilePrecisionFloor = 0.88;
// Set under the measured 0.71 recall for smiles.
constexpr double kSmileRecallFloor = 0.67;
// The closed-photo floors sit under the measured 1.00 precision and 0.88 recall.
constexpr double kClosedPrecisionFloor = 0.85;
constexpr double kClosedRecallFloor = 0.85;

// Stops at the first model that ModelLocator cannot find.
bool faceModelsPresent() {
    for (const char* name :
         {"fr_detect.onnx", "fr_eye.onnx", "fr_pose.onnx", "shape_predictor_68_face_landmarks.dat"})
        if (!ModelLocator::locate(QString::fromLatin1(name))) return false;
    return true;
}

TEST(FaceAccuracy, SmilesAndClosedEyesHoldTheirMeasuredPrecisionAndRecall) {
    // Missing models or fixture photos skip the test instead of failing it.
    if (!faceModelsPresent()) GTEST_SKIP() << "vision models missing: run scripts/setup";
    QString error;
    const auto labels =
        FaceAccuracy::readLabels(QStringLiteral(VANTELIO_SOURCE_DIR "/tests/data/face_labels.tsv"), &error);
    ASSERT_TRUE(labels) << error.toStdString();
    const QStringList photos = FaceAccuracy::labelledPhotos(*labels);
    for (const QString& p : photos)
        if (!test_support::fixturePath(p)) GTEST_SKIP() << p.toStdString() << " missing: run scripts/setup";

    // Sized up front, so each worker writes only its own slot and no lock is needed.
    std::vector<std::pair<QString, ImageAnalysis>> analyses(std::size_t(photos.size()));
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    const auto work = [&] {
        // The atomic post-increment hands each photo index to exactly one thread. A thread stops
        // once the counter passes the last photo.
        for (int i = next++; i < photos.size(); i = next++) {
            const PhotoWork w{QUuid::createUuid(), QUrl::fromLocalFile(*test_support::fixturePath(photos[i])),
                              QDateTime::fromSecsSinceEpoch(0)};
            try {
                analyses[std::size_t(i)] = {photos[i], PhotoAnalyzer::analyze(w)};
            } catch (const std::exception&) {
                // A throwing analysis leaves its slot default and is counted, and the assertion
                // after the joins fails on any count above zero.
                ++failures;
            }
        }
    };
    std::vector<std::thread> threads;
    // Four workers share the single counter.
    for (int t = 0; t < 4; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(failures.load(), 0);

    const FaceAccuracy::Result r = FaceAccuracy::score(*labels, analyses);
    // Lists the mismatched photos, joined by newlines, so every failed floor prints them.
    const std::string wrong = r.wrong.join(QLatin1Char('\n')).toStdString();
    // Each labelled face must still be matched before precision and recall mean anything.
    EXPECT_EQ(r.matchedFaces, r.labelledFaces) << "a labelled face is no longer found";
    EXPECT_GE(r.smiles.precision(), kSmilePrecisionFloor) << wrong;
    EXPECT_GE(r.smiles.recall(), kSmileRecallFloor) << wrong;
    EXPECT_GE(r.closedPhoto.precision(), kClosedPrecisionFloor) << wrong;
    EXPECT_GE(r.closedPhoto.recall(), kClosedRecallFloor) << wrong;
}

}  // namespace
