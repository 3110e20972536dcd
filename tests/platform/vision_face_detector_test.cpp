// Face detection, landmarks, eye gating and the model locator. Tests that need
// the models or fixture photos skip when scripts/setup has not fetched them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/vision/face_detector.h"
#include "platform/vision/model_locator.h"
#include "support/asset_paths.h"

namespace {

QString fixture(const char* name) {
    return test_support::fixturePath(QLatin1String(name)).value_or(QString());
}

bool modelsPresent() {
    for (const char* name :
         {"fr_detect.onnx", "fr_eye.onnx", "fr_pose.onnx", "shape_predictor_68_face_landmarks.dat"})
        if (!ModelLocator::locate(QString::fromLatin1(name))) return false;
    return true;
}

// The photo as the analysis sees it: long side at most 1,600 px.
cv::Mat analysisImage(const QString& path) {
    cv::Mat image = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
    const double s = 1600.0 / std::max(image.cols, image.rows);
    if (s < 1) cv::resize(image, image, cv::Size(), s, s, cv::INTER_AREA);
    return image;
}

#define REQUIRE_FIXTURE(var, name)                                                    \
    if (!modelsPresent()) GTEST_SKIP() << "vision models missing: run scripts/setup"; \
    const QString var = fixture(name);                                                \
    if (var.isEmpty()) GTEST_SKIP() << name << " missing: run scripts/setup"

double meanX(const FaceLandmarkRegion& r) {
    double sum = 0;
    for (const QPointF& p : r.normalizedPoints) sum += p.x();
    return sum / double(r.pointCount());
}

}  // namespace

TEST(VisionGeometry, LandmarkBoxIsTheSquareTheModelWasTrainedOn) {
    double x = 0, y = 0, side = 0;
    FaceDetector::landmarkBoxFromDetectorBox(100, 200, 80, 100, x, y, side);
    EXPECT_DOUBLE_EQ(side, 85.5);      // 0.95 × (80 + 100) / 2
    EXPECT_DOUBLE_EQ(x, 140 - 42.75);  // centred on the box's x centre
    EXPECT_DOUBLE_EQ(y, 256 - 42.75);  // 0.06 × 100 below the box's y centre
}

TEST(VisionGeometry, ScoreMapsFromTheOperatingThresholdToOne) {
    struct Case {
        float score, confidence;
    };
    for (const Case c : {Case{0.5f, 0}, Case{0.7f, 0}, Case{0.85f, 0.5f}, Case{1.0f, 1.0f}, Case{1.5f, 1.0f},
                         Case{std::nanf(""), 0}})
        EXPECT_NEAR(FaceDetector::confidenceFromScore(c.score), c.confidence, 1e-6) << c.score;
}

TEST(VisionGeometry, LandmarkSpreadIsTheFitsMeanDistanceFromTheirAverage) {
    const std::vector<cv::Point> shape{{10, 10}, {20, 30}, {40, 12}};
    std::vector<cv::Point> moved = shape;
    for (cv::Point& p : moved) p.x += 4;  // 2 px either side of the average
    std::vector<cv::Point> shorter(shape.begin(), shape.end() - 1);
    struct Case {
        const char* name;
        std::vector<std::vector<cv::Point>> fits;
        double side, spread;
    };
    const Case cases[] = {
        {"identical fits", {shape, shape, shape}, 160, 0},
        {"two fits 4 px apart", {shape, moved}, 160, 2.0 / 160},
        {"a third fit on the first",
         {shape, moved, shape},
         100,
         std::sqrt(2 * (4.0 / 3) * (4.0 / 3) + (8.0 / 3) * (8.0 / 3)) / std::sqrt(3.0) / 100},
        {"one fit", {shape}, 160, 0},
        {"fits of different lengths", {shape, shorter}, 160, 0},
        {"no side", {shape, moved}, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FaceDetector::landmarkSpread(c.fits, c.side), c.spread, 1e-12) << c.name;
}

TEST(ModelLocator, EnvironmentFolderComesFirstAndNamesAreNotPaths) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("probe-model.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QByteArray saved = qgetenv("VANTELIO_MODELS_DIR");
    qputenv("VANTELIO_MODELS_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(ModelLocator::searchPaths().value(0), QDir::cleanPath(dir.path()));
    EXPECT_TRUE(ModelLocator::searchPaths().contains(QStringLiteral("/usr/share/dlib")));
    EXPECT_EQ(ModelLocator::locate(QStringLiteral("probe-model.bin")),
              std::optional<QString>(file.fileName()));
    EXPECT_FALSE(ModelLocator::locate(QStringLiteral("no-such-model.onnx")));
    EXPECT_FALSE(ModelLocator::locate(dir.filePath(QStringLiteral("probe-model.bin"))));
    EXPECT_FALSE(ModelLocator::locate(QString()));
    if (saved.isNull())
        qunsetenv("VANTELIO_MODELS_DIR");
    else
        qputenv("VANTELIO_MODELS_DIR", saved);
}

TEST(FaceDetection, MissingModelGivesAClearErrorNotACrash) {
    // A thread that starts while no detector model can be found fails every
    // request with the pt-BR text; it never crashes.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QByteArray savedModels = qgetenv("VANTELIO_MODELS_DIR");
    const QByteArray savedAssets = qgetenv("VANTELIO_ASSETS_DIR");
    qputenv("VANTELIO_MODELS_DIR", QFile::encodeName(empty.path()));
    qputenv("VANTELIO_ASSETS_DIR", QFile::encodeName(empty.path()));
    if (ModelLocator::locate(QStringLiteral("fr_detect.onnx"))) {
        qputenv("VANTELIO_MODELS_DIR", savedModels);
        qputenv("VANTELIO_ASSETS_DIR", savedAssets);
        GTEST_SKIP() << "a detector model is installed system-wide";
    }
    QString message;
    std::async(std::launch::async, [&] {
        try {
            (void)FaceDetector::standard()->detectFaces(cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(90)), {});
        } catch (const VisionError& e) {
            message = e.description();
        }
    }).get();
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("VANTELIO_MODELS_DIR", savedModels);
    restore("VANTELIO_ASSETS_DIR", savedAssets);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Modelo de visão ausente: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("scripts/setup")));
}

TEST(FaceDetection, RejectsImagesItCannotReadAndFindsNothingInABlankOne) {
    if (!modelsPresent()) GTEST_SKIP() << "vision models missing: run scripts/setup";
    const auto service = FaceDetector::standard();
    EXPECT_THROW(service->detectFaces(cv::Mat(), {}), VisionError);
    EXPECT_THROW(service->detectFaces(cv::Mat(100, 100, CV_8UC1, cv::Scalar(0)), {}), VisionError);
    EXPECT_TRUE(service->detectFaces(cv::Mat(1067, 1600, CV_8UC3, cv::Scalar(90, 120, 150)), {}).empty());
}

TEST(FaceDetection, GroupPhotoGivesEveryFaceWithItsRegions) {
    REQUIRE_FIXTURE(path, "sample3.jpg");
    const cv::Mat image = analysisImage(path);
    const auto faces = FaceDetector::standard()->detectFaces(image, {});
    ASSERT_EQ(faces.size(), 3u);
    for (const FaceObservation& f : faces) {
        EXPECT_GE(f.confidence, 0.9f);
        EXPECT_GT(f.boundingBox.width(), 0.08);
        EXPECT_GE(f.boundingBox.x(), 0.0);
        EXPECT_LE(f.boundingBox.right(), 1.0);
        EXPECT_NEAR(f.boundingBox.width() * image.cols, f.boundingBox.height() * image.rows, 1e-6);  // square
        ASSERT_TRUE(f.landmarks);
        const FaceObservationLandmarks& m = *f.landmarks;
        ASSERT_TRUE(m.leftEye && m.rightEye && m.outerLips && m.innerLips && m.leftEyebrow && m.rightEyebrow);
        EXPECT_EQ(m.leftEye->pointCount(), 8u);  // two corners, three points on each lid
        EXPECT_EQ(m.outerLips->pointCount(), 12u);
        EXPECT_EQ(m.innerLips->pointCount(), 8u);
        // Open eyes: pupils found, inside the face box; the subject's left eye
        // lies on the image's right.
        ASSERT_TRUE(m.leftPupil && m.rightPupil);
        EXPECT_GT(meanX(*m.leftEye), meanX(*m.rightEye));
        // Eyes above the mouth (y up).
        EXPECT_GT(m.leftEye->normalizedPoints[0].y(), m.outerLips->normalizedPoints[0].y());
        ASSERT_TRUE(f.yaw && f.pitch && f.roll);
        EXPECT_LT(std::abs(*f.yaw), 0.5);
    }
}

TEST(FaceDetection, EyesAreLeftOutWhenTheyCannotBeJudged) {
    REQUIRE_FIXTURE(profile, "camera.png");
    const auto service = FaceDetector::standard();
    // Turned beyond 45°: the face is reported, its eyes are not.
    const auto turned = service->detectFaces(analysisImage(profile), {});
    ASSERT_EQ(turned.size(), 1u);
    ASSERT_TRUE(turned[0].yaw);
    EXPECT_GT(std::abs(*turned[0].yaw), FaceDetector::kMaxEyeJudgedYaw);
    EXPECT_FALSE(turned[0].landmarks->leftEye || turned[0].landmarks->rightEye);
    EXPECT_TRUE(turned[0].landmarks->outerLips);

    // A frontal face under 36 px of the analysis image: no eyes, also when it
    // is looked at again in a redrawn close-up that makes it large.
    const QString frontal = fixture("astronaut.png");
    ASSERT_FALSE(frontal.isEmpty());
    cv::Mat small;
    cv::resize(analysisImage(frontal), small, cv::Size(), 0.33, 0.33, cv::INTER_AREA);
    const auto tiny = service->detectFaces(small, {});
    ASSERT_EQ(tiny.size(), 1u);
    EXPECT_LT(tiny[0].boundingBox.width() * small.cols, FaceDetector::kMinEyeJudgedFaceSide);
    EXPECT_FALSE(tiny[0].landmarks->leftEye);
    cv::Mat redrawn;
    cv::resize(small, redrawn, cv::Size(), 4, 4, cv::INTER_LINEAR);
    FaceDetectionOptions closeUp;
    closeUp.upscale = 4;
    closeUp.wantPose = false;
    const auto again = service->detectFaces(redrawn, closeUp);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_FALSE(again[0].landmarks->leftEye);
    EXPECT_FALSE(again[0].yaw);
    // The same redrawn face judged at its own size keeps its eyes.
    EXPECT_TRUE(service->detectFaces(redrawn, {})[0].landmarks->leftEye);
}

TEST(FaceDetection, SmallFacesInALargeImageAreFound) {
    REQUIRE_FIXTURE(path, "astronaut.png");
    const cv::Mat source = analysisImage(path);
    // Four copies of the portrait, each shrunk so that its face is about 26 px
    // wide, on a plain 1,600 × 1,067 background.
    cv::Mat canvas(1067, 1600, CV_8UC3, cv::Scalar(110, 120, 125));
    cv::Mat thumb;
    cv::resize(source, thumb, cv::Size(), 0.28, 0.28, cv::INTER_AREA);
    const cv::Point spots[] = {{200, 200}, {1200, 250}, {400, 800}, {1300, 850}};
    for (const cv::Point& p : spots) thumb.copyTo(canvas(cv::Rect(p, thumb.size())));
    const auto faces = FaceDetector::standard()->detectFaces(canvas, {});
    EXPECT_EQ(faces.size(), 4u);
    for (const FaceObservation& f : faces) {
        EXPECT_LT(f.boundingBox.width() * canvas.cols, 40);
        EXPECT_FALSE(f.landmarks->leftEye);  // far too small to judge
    }
}

// Photos on several threads at once, and the detector's passes and the faces
// of one photo run side by side (each on a thread of its own, started last
// first), give the single-threaded answer, faces in the same order.
TEST(FaceDetection, ThreadsAndFacesSideBySideGetTheSameAnswer) {
    REQUIRE_FIXTURE(path, "sample6.jpg");
    const cv::Mat image = analysisImage(path);
    const auto service = FaceDetector::standard();
    const auto reference = service->detectFaces(image, {});
    ASSERT_GE(reference.size(), 2u);

    FaceDetectionOptions sideBySide;
    std::atomic<int> calls{0};
    sideBySide.forEach = [&calls](std::size_t count, const std::function<void(std::size_t)>& work) {
        ++calls;
        std::vector<std::future<void>> faces;
        for (std::size_t i = count; i-- > 0;) faces.push_back(std::async(std::launch::async, work, i));
        for (auto& face : faces) face.get();
    };
    std::vector<std::future<std::vector<FaceObservation>>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::async(std::launch::async, [&, i] {
            return service->detectFaces(image, i % 2 ? sideBySide : FaceDetectionOptions{});
        }));
    for (auto& run : runs) {
        const auto faces = run.get();
        ASSERT_EQ(faces.size(), reference.size());
        for (std::size_t i = 0; i < faces.size(); ++i) {
            EXPECT_EQ(faces[i].boundingBox, reference[i].boundingBox);
            EXPECT_EQ(faces[i].confidence, reference[i].confidence);
            EXPECT_EQ(faces[i].landmarks->leftEye->normalizedPoints,
                      reference[i].landmarks->leftEye->normalizedPoints);
            EXPECT_EQ(faces[i].landmarks->rightPupil.has_value(),
                      reference[i].landmarks->rightPupil.has_value());
            EXPECT_EQ(faces[i].yaw, reference[i].yaw);
            EXPECT_EQ(faces[i].faceCaptureQuality, reference[i].faceCaptureQuality);
        }
    }
    EXPECT_EQ(calls.load(), 2 * 2);  // each run side by side: the detector's passes, then the faces
}

// Lanes starting together on a fresh process: eight threads detect at once,
// their faces measured side by side. Each model file of the face pass is read
// from disk once for the whole process, whatever the number of threads (none
// reads its own copy; the networks are built from the shared bytes).
TEST(FaceDetection, EveryModelFileIsReadOncePerProcess) {
    REQUIRE_FIXTURE(path, "sample6.jpg");
    const cv::Mat image = analysisImage(path);
    const auto service = FaceDetector::standard();
    FaceDetectionOptions sideBySide;
    sideBySide.forEach = [](std::size_t count, const std::function<void(std::size_t)>& work) {
        std::vector<std::future<void>> faces;
        for (std::size_t i = 0; i < count; ++i) faces.push_back(std::async(std::launch::async, work, i));
        for (auto& face : faces) face.get();
    };
    std::vector<std::future<std::size_t>> lanes;
    for (int i = 0; i < 8; ++i)
        lanes.push_back(
            std::async(std::launch::async, [&] { return service->detectFaces(image, sideBySide).size(); }));
    for (auto& lane : lanes) EXPECT_GE(lane.get(), 2u);
    for (const char* name :
         {"fr_detect.onnx", "fr_eye.onnx", "fr_pose.onnx", "shape_predictor_68_face_landmarks.dat"})
        EXPECT_EQ(ModelLocator::readCount(QString::fromLatin1(name)), 1) << name;
}

// A model file's bytes are shared while anyone holds them; a file that changes
// is read again, and so is one whose bytes nobody holds any more.
TEST(ModelLocator, ReadsAFileOnceWhileItsBytesAreHeldAndAgainWhenItChanges) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("probe-read.bin"));
    const auto write = [&](const QByteArray& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    };
    write("first");
    const QByteArray saved = qgetenv("VANTELIO_MODELS_DIR");
    qputenv("VANTELIO_MODELS_DIR", QFile::encodeName(dir.path()));
    const QString name = QStringLiteral("probe-read.bin");
    {
        const auto a = ModelLocator::read(name);
        const auto b = ModelLocator::read(name);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->bytes, b->bytes);  // the same bytes, not a copy
        EXPECT_EQ(*a->bytes, QByteArray("first"));
        EXPECT_EQ(ModelLocator::readCount(name), 1);
        write("second, longer");
        const auto c = ModelLocator::read(name);
        ASSERT_TRUE(c);
        EXPECT_EQ(*c->bytes, QByteArray("second, longer"));
        EXPECT_EQ(ModelLocator::readCount(name), 2);
    }
    EXPECT_TRUE(ModelLocator::read(name));
    EXPECT_EQ(ModelLocator::readCount(name), 3);
    EXPECT_FALSE(ModelLocator::read(QStringLiteral("no-such-model.bin")));
    if (saved.isNull())
        qunsetenv("VANTELIO_MODELS_DIR");
    else
        qputenv("VANTELIO_MODELS_DIR", saved);
}

// Every face comes with its capture quality, and a blurred or darkened copy of
// the same face gets less.
TEST(FaceDetection, CaptureQualityComesWithEveryFaceAndFallsWhenDegraded) {
    REQUIRE_FIXTURE(path, "astronaut.png");
    const cv::Mat image = analysisImage(path);
    const auto service = FaceDetector::standard();
    const auto clean = service->detectFaces(image, {});
    ASSERT_EQ(clean.size(), 1u);
    ASSERT_TRUE(clean[0].faceCaptureQuality);
    EXPECT_GT(*clean[0].faceCaptureQuality, 0.75f);
    cv::Mat blurred, dark;
    cv::GaussianBlur(image, blurred, cv::Size(), 3);
    image.convertTo(dark, -1, 0.2, 0);
    for (const cv::Mat& copy : {blurred, dark}) {
        const auto faces = service->detectFaces(copy, {});
        ASSERT_EQ(faces.size(), 1u);
        ASSERT_TRUE(faces[0].faceCaptureQuality);
        EXPECT_LT(*faces[0].faceCaptureQuality, *clean[0].faceCaptureQuality - 0.1f);
    }
}

// A cat's and dogs' faces the detector takes for faces are left out; asked to
// keep them, it shows what gave them away.
TEST(FaceDetection, AnimalFacesAreNotFaces) {
    REQUIRE_FIXTURE(cat, "chelsea.png");
    const QString dogs = fixture("dlib/faces/dogs.jpg");
    if (dogs.isEmpty()) GTEST_SKIP() << "dlib/faces/dogs.jpg missing: run scripts/setup";
    const auto service = FaceDetector::standard();
    for (const QString& path : {cat, dogs}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(service->detectFaces(analysisImage(path), {}).empty());
    }
    FaceDetectionOptions keep;
    keep.keepAnimalFaces = true;
    const auto faces = service->detectFaces(analysisImage(cat), keep);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_GT(faces[0].confidence, 0.9f);  // the detector alone is fooled
    EXPECT_GE(faces[0].landmarkSpread, FaceDetector::kAnimalCheckSpread);
    ASSERT_TRUE(faces[0].animalShare);
    EXPECT_GE(*faces[0].animalShare, FaceDetector::kAnimalShare);
}

// No person of the fixture photos is lost to the animal check.
TEST(FaceDetection, EveryPersonOfTheFixturesIsKept) {
    if (!modelsPresent()) GTEST_SKIP() << "vision models missing: run scripts/setup";
    const std::pair<const char*, std::size_t> photos[] = {
        {"sample1.jpg", 3},
        {"sample2.jpg", 3},
        {"sample3.jpg", 3},
        {"sample4.jpg", 4},
        {"sample5.jpg", 5},
        {"sample6.jpg", 4},
        {"astronaut.png", 1},
        {"camera.png", 1},
        {"grace_hopper.jpg", 1},
        {"dlib/faces/2008_001322.jpg", 3},
        {"dlib/faces/2008_002506.jpg", 3},
        {"dlib/faces/bald_guys.jpg", 24},
        {"dlib/faces/Tom_Cruise_avp_2014_4.jpg", 1},
    };
    const auto service = FaceDetector::standard();
    for (const auto& [name, count] : photos) {
        SCOPED_TRACE(name);
        const QString path = fixture(name);
        if (path.isEmpty()) GTEST_SKIP() << name << " missing: run scripts/setup";
        const auto faces = service->detectFaces(analysisImage(path), {});
        EXPECT_EQ(faces.size(), count);
        for (const FaceObservation& f : faces) {
            if (f.animalShare) {
                EXPECT_LT(*f.animalShare, FaceDetector::kAnimalShare);
            }
        }
    }
}
