/*
 * These tests cover PhotoAnalyzer::enrich, the second pass over an ImageAnalysis left by the
 * first. It reads the photo again from the analysis URL, or takes an image already decoded by
 * analyze. It sets horizonDegrees and puts a scene print under the analysis id and a face print
 * under each face id into the shared FeaturePrintStore. The store is a single shared instance, so
 * the fixture empties it before and after every test, and some tests empty it between steps. Tests
 * that need the print or face models, or the fixture photos, skip when these cannot be found.
 */
#include "analysis/feature_print_store.h"
#include "analysis/photo_analyzer.h"
#include "platform/vision/face_print.h"
#include "platform/vision/model_locator.h"
#include "platform/vision/scene_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/asset_paths.h"
#include "support/synthetic_scenes.h"

namespace {

// All four files must be found. The first one missing returns false, and the calling test skips.
bool faceModelsInstalled() {
    for (const char* name :
         {"fr_detect.onnx", "fr_eye.onnx", "fr_pose.onnx", "shape_predictor_68_face_landmarks.dat"})
        if (!ModelLocator::locate(QString::fromLatin1(name))) return false;
    return true;
}

bool printModelsInstalled() {
    return ModelLocator::locate(QString::fromLatin1(ScenePrinter::kModelFile)) &&
           ModelLocator::locate(QString::fromLatin1(FacePrinter::kModelFile)) &&
           ModelLocator::locate(QString::fromLatin1(FacePrinter::kLandmarkFile));
}

// Each face gets a fresh id, because face prints are stored and looked up by that id.
FaceMeasurement faceAt(const QRectF& bounds) {
    FaceMeasurement face;
    face.id = QUuid::createUuid();
    face.pixelBounds = bounds;
    face.confidence = 0.1f;  // every face is tried, whatever its confidence
    return face;
}

class Enrichment : public ::testing::Test {
  protected:
    // An invalid temporary directory stops the test here, before any photo is written.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        FeaturePrintStore::shared().removeAll();
    }
    void TearDown() override { FeaturePrintStore::shared().removeAll(); }

    // An analysis of `image`, written as PNG, as the first pass left it.
    ImageAnalysis analysisOf(const cv::Mat& image, std::vector<FaceMeasurement> faces = {}) {
        // The counter gives each photo written in a test its own file name, so several analyses
        // can exist side by side. imageSize is taken from the written matrix, as the first pass
        // would have set it.
        const QString path = dir.filePath(QStringLiteral("photo-%1.png").arg(++count));
        EXPECT_TRUE(cv::imwrite(QFile::encodeName(path).toStdString(), image));
        ImageAnalysis analysis;
        analysis.id = QUuid::createUuid();
        analysis.url = QUrl::fromLocalFile(path);
        analysis.fileName = QFileInfo(path).fileName();
        analysis.imageSize = QSizeF(image.cols, image.rows);
        analysis.faces = std::move(faces);
        return analysis;
    }

    QTemporaryDir dir;
    int count = 0;
};

}  // namespace

// Once the file is deleted, enrich returns the analysis as it was, keeping its id, faces and
// earlier horizon. It stores no scene or face print.
TEST_F(Enrichment, PhotoGoneSinceTheFirstPassComesBackUnchanged) {
    FaceMeasurement face = faceAt(QRectF(10, 10, 100, 100));
    ImageAnalysis analysis = analysisOf(test_support::tiltedLandscape(8.0), {face});
    analysis.horizonDegrees = 1.5;  // whatever was there stays
    ASSERT_TRUE(QFile::remove(analysis.url.toLocalFile()));

    const ImageAnalysis result = PhotoAnalyzer::enrich(analysis);
    EXPECT_EQ(result.horizonDegrees, std::optional<double>(1.5));
    EXPECT_EQ(result.id, analysis.id);
    EXPECT_EQ(result.faces.size(), 1u);
    EXPECT_EQ(FeaturePrintStore::shared().scenePrint(analysis.id), nullptr);
    EXPECT_EQ(FeaturePrintStore::shared().facePrint(face.id), nullptr);
}

// A landscape tilted by -4 degrees must read within half a degree. The file name passes through
// unchanged.
TEST_F(Enrichment, SetsTheHorizonInDegreesOrLeavesItAbsent) {
    const ImageAnalysis tilted = analysisOf(test_support::tiltedLandscape(-4.0));
    const ImageAnalysis result = PhotoAnalyzer::enrich(tilted);
    ASSERT_TRUE(result.horizonDegrees.has_value());
    EXPECT_NEAR(*result.horizonDegrees, -4.0, 0.5);
    EXPECT_EQ(result.fileName, tilted.fileName);

    // Uniform random noise has no horizon. The earlier 12 degrees must be cleared, not kept.
    cv::Mat clutter(800, 1200, CV_8UC3);
    cv::randu(clutter, cv::Scalar::all(0), cv::Scalar::all(255));
    ImageAnalysis noHorizon = analysisOf(clutter);
    noHorizon.horizonDegrees = 12.0;  // an earlier value does not survive a pass without a horizon
    EXPECT_FALSE(PhotoAnalyzer::enrich(noHorizon).horizonDegrees.has_value());
}

TEST_F(Enrichment, StoresTheScenePrintAndThePrintsOfUsefulFaces) {
    if (!printModelsInstalled()) GTEST_SKIP() << "print models not installed";
    const auto photoPath = test_support::fixturePath(QStringLiteral("sample1.jpg"));
    if (!photoPath) GTEST_SKIP() << "fixture photos not installed";
    cv::Mat photo = cv::imread(QFile::encodeName(*photoPath).toStdString(), cv::IMREAD_COLOR);
    cv::resize(photo, photo, cv::Size(1200, 800), 0, 0, cv::INTER_AREA);

    // Padded by 12 % on each side, then clipped to the image and rounded outward;
    // a print needs 48 × 48 pixels.
    const struct {
        const char* name;
        QRectF bounds;
        bool printed;
    } cases[] = {
        {"30 × 40: 38 × 50 padded, too narrow", {400, 300, 30, 40}, false},
        {"60 × 70: 75 × 87 padded", {500, 300, 60, 70}, true},
        {"40 × 40: 50 × 50 padded", {700, 300, 40, 40}, true},
        {"clipped at the left edge to 48 wide", {-20, 300, 60, 70}, true},
        {"clipped at the left edge to 46 wide", {-22, 300, 60, 70}, false},
        {"clipped at the bottom edge to 47 high", {900, 760, 60, 50}, false},
        {"tiny", {600, 600, 10, 12}, false},
        {"outside the image", {1300, 300, 60, 70}, false},
        {"not a number", {qQNaN(), 300, 60, 70}, false},
    };
    // faces is built in the same order as cases, and the analysis keeps that order. Index i
    // therefore pairs each case with the id of its own face.
    std::vector<FaceMeasurement> faces;
    for (const auto& c : cases) faces.push_back(faceAt(c.bounds));
    const ImageAnalysis analysis = analysisOf(photo, faces);

    const ImageAnalysis result = PhotoAnalyzer::enrich(analysis);
    EXPECT_NE(FeaturePrintStore::shared().scenePrint(analysis.id), nullptr);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const FeaturePrintPtr print = FeaturePrintStore::shared().facePrint(faces[i].id);
        EXPECT_EQ(print != nullptr, cases[i].printed);
        if (print) {
            EXPECT_EQ(print->kind(), FeaturePrint::Kind::face);
        }
    }
    // Nothing else of the analysis changes.
    EXPECT_EQ(result.faces.size(), analysis.faces.size());
    // enrich must not drop, reorder or re-identify faces, even those too small or invalid to
    // print.
    EXPECT_EQ(result.faces.front().id, analysis.faces.front().id);
}

TEST_F(Enrichment, FacePrintsMatchAcrossTwoPhotosOfTheSamePeople) {
    if (!printModelsInstalled()) GTEST_SKIP() << "print models not installed";
    const auto xml = test_support::fixturePath(QStringLiteral("dlib/faces/testing_with_face_landmarks.xml"));
    const auto photoPath = test_support::fixturePath(QStringLiteral("dlib/faces/2009_004587.jpg"));
    if (!xml || !photoPath) GTEST_SKIP() << "face fixtures not installed";
    // The two faces of this photo (hand-checked boxes of the fixture's landmark file).
    const cv::Mat photo = cv::imread(QFile::encodeName(*photoPath).toStdString(), cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty());
    const QRectF first(154, 46, 75, 76), second(266, 280, 63, 63);

    // The second frame is brightened (×1.15 + 12) and shifted right by 30 pixels, with the 30
    // uncovered columns left black. The face boxes are moved by the same 30 pixels.
    cv::Mat brighter;  // a second frame: brighter and shifted by 30 pixels
    photo.convertTo(brighter, -1, 1.15, 12);
    cv::Mat shifted(photo.size(), photo.type(), cv::Scalar::all(0));
    brighter(cv::Rect(0, 0, photo.cols - 30, photo.rows))
        .copyTo(shifted(cv::Rect(30, 0, photo.cols - 30, photo.rows)));

    const ImageAnalysis a = analysisOf(photo, {faceAt(first), faceAt(second)});
    const ImageAnalysis b =
        analysisOf(shifted, {faceAt(first.translated(30, 0)), faceAt(second.translated(30, 0))});
    PhotoAnalyzer::enrich(a);
    PhotoAnalyzer::enrich(b);

    // A missing print counts as distance 99. This fails the two same-person bounds, and the
    // EXPECT_TRUE reports it for the different-person check that 99 would otherwise pass.
    auto faceDistance = [](const FaceMeasurement& x, const FaceMeasurement& y) {
        const FeaturePrintPtr p = FeaturePrintStore::shared().facePrint(x.id);
        const FeaturePrintPtr q = FeaturePrintStore::shared().facePrint(y.id);
        EXPECT_TRUE(p && q);
        return p && q ? printDistance(*p, *q).value_or(99.0f) : 99.0f;
    };
    // The same person across the two frames must be within 0.62, and the two different people in
    // one frame must be farther apart than that.
    EXPECT_LE(faceDistance(a.faces[0], b.faces[0]), 0.62f);
    EXPECT_LE(faceDistance(a.faces[1], b.faces[1]), 0.62f);
    EXPECT_GT(faceDistance(a.faces[0], a.faces[1]), 0.62f);
    const FeaturePrintPtr sceneA = FeaturePrintStore::shared().scenePrint(a.id);
    const FeaturePrintPtr sceneB = FeaturePrintStore::shared().scenePrint(b.id);
    ASSERT_TRUE(sceneA && sceneB);
    EXPECT_LE(printDistance(*sceneA, *sceneB).value_or(99.0f), 0.85f);  // one burst scene
}

TEST_F(Enrichment, TheImageTheFirstStageDecodedGivesWhatTheFileGives) {
    if (!printModelsInstalled() || !faceModelsInstalled()) GTEST_SKIP() << "vision models not installed";
    const auto photoPath = test_support::fixturePath(QStringLiteral("sample1.jpg"));
    if (!photoPath) GTEST_SKIP() << "fixture photos not installed";
    // Larger than the analysis size, so that both paths scale while decoding.
    cv::Mat photo = cv::imread(QFile::encodeName(*photoPath).toStdString(), cv::IMREAD_COLOR);
    cv::resize(photo, photo, cv::Size(), 3.0, 3.0, cv::INTER_CUBIC);
    const QString path = dir.filePath(QStringLiteral("large.jpg"));
    ASSERT_TRUE(cv::imwrite(QFile::encodeName(path).toStdString(), photo));

    // analyze fills image with the analysis image it decoded. Its size must equal imageSize, and
    // it must be smaller than the 3× upscaled file.
    cv::Mat image;
    const ImageAnalysis first = PhotoAnalyzer::analyze(
        {QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt}, nullptr, &image);
    ASSERT_FALSE(first.faces.empty());
    ASSERT_EQ(QSizeF(image.cols, image.rows), first.imageSize);
    ASSERT_LT(image.cols, photo.cols);

    // The prints of the photo and of each face, taken out of the store.
    const auto prints = [&first] {
        std::vector<FeaturePrintPtr> out{FeaturePrintStore::shared().scenePrint(first.id)};
        for (const FaceMeasurement& face : first.faces)
            out.push_back(FeaturePrintStore::shared().facePrint(face.id));
        FeaturePrintStore::shared().removeAll();
        return out;
    };
    const ImageAnalysis fromImage = PhotoAnalyzer::enrich(first, image);
    const std::vector<FeaturePrintPtr> ahead = prints();
    const ImageAnalysis fromFile = PhotoAnalyzer::enrich(first);
    const std::vector<FeaturePrintPtr> decoded = prints();

    EXPECT_EQ(fromImage.horizonDegrees, fromFile.horizonDegrees);
    ASSERT_EQ(ahead.size(), decoded.size());
    ASSERT_NE(ahead.front(), nullptr);
    for (std::size_t i = 0; i < ahead.size(); ++i) {
        SCOPED_TRACE(i == 0 ? std::string("scene") : "face " + std::to_string(i));
        ASSERT_EQ(ahead[i] != nullptr, decoded[i] != nullptr);
        if (ahead[i]) {
            // The two paths must agree exactly: a distance of 0, not just a small one, for the
            // scene print and for every face print.
            EXPECT_EQ(printDistance(*ahead[i], *decoded[i]), std::optional<float>(0.0f));
        }
    }
    // An empty image stands for one that could not be kept: nothing changes.
    EXPECT_EQ(PhotoAnalyzer::enrich(first, cv::Mat()).horizonDegrees, first.horizonDegrees);
    EXPECT_EQ(FeaturePrintStore::shared().scenePrint(first.id), nullptr);
}

// A photo one pixel wide or high (the longest side a JPEG can have) holds no
// face: both stages end with no faces, not with a failed detection.
TEST_F(Enrichment, ASliverOfAPhotoHasNoFaces) {
    if (!printModelsInstalled() || !faceModelsInstalled()) GTEST_SKIP() << "vision models not installed";
    // Each size is filled with random pixels, overwriting the initial colour, and written to the
    // same path, replacing the previous case.
    for (const cv::Size size : {cv::Size(1, 65500), cv::Size(65500, 1), cv::Size(7, 20000)}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        cv::Mat pixels(size, CV_8UC3, cv::Scalar(60, 120, 180));
        cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(255));
        const QString path = dir.filePath(QStringLiteral("sliver.jpg"));
        ASSERT_TRUE(cv::imwrite(QFile::encodeName(path).toStdString(), pixels));
        cv::Mat image;
        const ImageAnalysis first = PhotoAnalyzer::analyze(
            {QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt}, nullptr, &image);
        EXPECT_TRUE(first.faces.empty());
        // Even a sliver is bounded so that its long side is the 1600-pixel analysis size.
        EXPECT_EQ(std::max(first.imageSize.width(), first.imageSize.height()), 1600);
        const ImageAnalysis enriched = PhotoAnalyzer::enrich(first, image);
        EXPECT_TRUE(enriched.faces.empty());
        // The store is emptied each round, so the prints of one size cannot carry over into the
        // next.
        FeaturePrintStore::shared().removeAll();
    }
}
