// The face pass over an injected face-detection service: box conversion,
// measurement, capture-quality merge, close-up gating and errors.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRectF>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <new>
#include <opencv2/core.hpp>
#include <stdexcept>

#include "analysis/photo_analyzer.h"
#include "analysis_test_support.h"
#include "support/image_fixtures.h"
#include "support/wait_until.h"

namespace {

using test_support::writeBytes;
using test_support::writeImage;

// Records every call and answers with what `respond` gives.
class FakeDetection final : public FaceDetectionService {
  public:
    struct Call {
        cv::Size size;
        FaceDetectionOptions options;
    };
    std::function<std::vector<FaceObservation>(const cv::Mat&, int call)> respond;

    std::vector<FaceObservation> detectFaces(const cv::Mat& image,
                                             const FaceDetectionOptions& options) const override {
        int index = 0;
        {
            std::lock_guard lock(m_mutex);
            index = int(m_calls.size());
            m_calls.push_back({image.size(), options});
        }
        return respond ? respond(image, index) : std::vector<FaceObservation>{};
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

  private:
    mutable std::mutex m_mutex;
    mutable std::vector<Call> m_calls;
};

FaceLandmarkRegion region(std::vector<QPointF> points) {
    return FaceLandmarkRegion{std::move(points)};
}

// An open eye in face-box space: corners at x0 and x0 + 0.2, opening 0.06.
FaceLandmarkRegion openEye(double x0) {
    return region({{x0, 0.6},
                   {x0 + 0.06, 0.63},
                   {x0 + 0.14, 0.63},
                   {x0 + 0.2, 0.6},
                   {x0 + 0.14, 0.57},
                   {x0 + 0.06, 0.57}});
}

FaceObservation observation(QRectF box, float confidence, bool withLandmarks = true) {
    FaceObservation o;
    o.boundingBox = box;
    o.confidence = confidence;
    if (withLandmarks) {
        FaceObservationLandmarks m;
        m.leftEye = openEye(0.6);
        m.rightEye = openEye(0.2);
        m.leftPupil = region({{0.7, 0.6}});
        m.rightPupil = region({{0.3, 0.6}});
        // A closed mouth with the corners well above the middle: a smile.
        m.outerLips = region({{0.3, 0.3}, {0.4, 0.25}, {0.5, 0.24}, {0.6, 0.25}, {0.7, 0.3}, {0.5, 0.2}});
        o.landmarks = m;
    }
    return o;
}

class FacePassTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        fake = std::make_shared<FakeDetection>();
        PhotoAnalyzer::setFaceDetectionService(fake);
    }
    void TearDown() override {
        PhotoAnalyzer::setFaceDetectionService(nullptr);
        SettingsTest::TearDown();
    }
    std::shared_ptr<FakeDetection> fake;
    cv::Mat image{1000, 1600, CV_8UC3, cv::Scalar(120, 130, 140)};
};

}  // namespace

TEST(PhotoAnalyzerGeometry, NormalizedBoxToPixelsFlipsY) {
    struct Case {
        QRectF box;
        double w, h;
        QRectF want;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, 1600, 1000, {0, 0, 1600, 1000}},
        {{0.25, 0.5, 0.1, 0.2}, 1600, 1000, {400, 300, 160, 200}},  // top edge at 1 − 0.5 − 0.2
        {{0.0, 0.9, 0.1, 0.1}, 200, 100, {0, 0, 20, 10}},           // touching the top
        {{-0.05, -0.1, 0.2, 0.2}, 100, 100, {-5, 90, 20, 20}},      // beyond the lower-left corner
    };
    for (const Case& c : cases) {
        const QRectF got = PhotoAnalyzer::pixelBounds(c.box, c.w, c.h);
        EXPECT_NEAR(got.x(), c.want.x(), 1e-9);
        EXPECT_NEAR(got.y(), c.want.y(), 1e-9);
        EXPECT_NEAR(got.width(), c.want.width(), 1e-9);
        EXPECT_NEAR(got.height(), c.want.height(), 1e-9);
    }
}

TEST(PhotoAnalyzerLanes, CounterOnlyGrows) {
    const std::int64_t a = PhotoAnalyzer::nextLane();
    const std::int64_t b = PhotoAnalyzer::nextLane();
    EXPECT_GE(a, 1);
    EXPECT_EQ(b, a + 1);
}

TEST_F(FacePassTest, MeasureFaceFillsEyesLeftFirstAndCopiesTheObservation) {
    FaceObservation o = observation({0.25, 0.5, 0.1, 0.16}, 0.93f);
    o.yaw = 0.1;
    o.pitch = -0.2;
    o.faceCaptureQuality = 0.7f;
    const FaceMeasurement f = PhotoAnalyzer::measureFace(o, image, false);
    ASSERT_EQ(f.eyes.size(), 2u);
    EXPECT_EQ(f.eyes[0].side, EyeSide::left);
    EXPECT_EQ(f.eyes[1].side, EyeSide::right);
    EXPECT_NEAR(f.eyes[0].ear, 0.3, 1e-6);
    EXPECT_TRUE(f.eyes[0].pupilVisible);
    ASSERT_TRUE(f.eyes[0].pupilOffsetX.has_value());
    EXPECT_NEAR(*f.eyes[0].pupilOffsetX, 0.0, 1e-9);
    EXPECT_NE(f.eyes[0].id, f.eyes[1].id);
    EXPECT_EQ(f.pixelBounds, QRectF(400, 340, 160, 160));
    EXPECT_FLOAT_EQ(f.confidence, 0.93f);
    EXPECT_EQ(f.expression, FaceExpression::smiling);
    EXPECT_EQ(f.captureQuality, std::optional<float>(0.7f));
    EXPECT_EQ(f.yaw, std::optional<double>(0.1));
    EXPECT_EQ(f.pitch, std::optional<double>(-0.2));
    EXPECT_FALSE(f.roll.has_value());
    EXPECT_FALSE(f.usedCloseUp);
    EXPECT_FALSE(f.id.isNull());
}

TEST_F(FacePassTest, MeasureFaceWithoutEyeRegionsOrLandmarks) {
    FaceObservation noEyes = observation({0.2, 0.2, 0.1, 0.1}, 0.9f);
    noEyes.landmarks->leftEye.reset();
    noEyes.landmarks->rightPupil.reset();
    const FaceMeasurement one = PhotoAnalyzer::measureFace(noEyes, image, true);
    ASSERT_EQ(one.eyes.size(), 1u);  // the right eye alone, its pupil absent
    EXPECT_EQ(one.eyes[0].side, EyeSide::right);
    EXPECT_FALSE(one.eyes[0].pupilVisible);
    EXPECT_FALSE(one.eyes[0].pupilOffsetX.has_value());
    EXPECT_TRUE(one.usedCloseUp);

    const FaceMeasurement none =
        PhotoAnalyzer::measureFace(observation({0.2, 0.2, 0.1, 0.1}, 0.9f, false), image, false);
    EXPECT_TRUE(none.eyes.empty());
    EXPECT_EQ(none.expression, FaceExpression::unknown);
}

TEST(PhotoAnalyzerGeometry, GlassesBoxCentresOnTheGapBetweenTheEyes) {
    const QRectF bounds(400, 300, 200, 200);
    const LandmarkPoints leftHalf{{0.05, 0.6}, {0.15, 0.62}, {0.25, 0.6}};
    const LandmarkPoints rightHalf{{0.35, 0.6}, {0.45, 0.62}, {0.55, 0.6}};
    const LandmarkPoints leftBrow{{0.1, 0.75}, {0.3, 0.78}};
    const LandmarkPoints rightBrow{{0.5, 0.78}, {0.7, 0.75}};
    struct Case {
        const char* name;
        FaceLandmarks marks;
        double x;
    };
    FaceLandmarks eyes;
    eyes.rightEye = leftHalf;  // the subject's right eye is on the image's left
    eyes.leftEye = rightHalf;
    FaceLandmarks swapped;
    swapped.rightEye = rightHalf;
    swapped.leftEye = leftHalf;
    FaceLandmarks eyesOverBrows = eyes;
    eyesOverBrows.rightEyebrow = leftBrow;
    eyesOverBrows.leftEyebrow = rightBrow;
    FaceLandmarks oneEyeAndBrows = eyesOverBrows;
    oneEyeAndBrows.leftEye.reset();
    FaceLandmarks oneEye;
    oneEye.rightEye = leftHalf;
    FaceLandmarks emptyEye = eyes;
    emptyEye.leftEye = LandmarkPoints{};
    FaceLandmarks centred;
    centred.rightEye = LandmarkPoints{{0.2, 0.6}, {0.4, 0.6}};
    centred.leftEye = LandmarkPoints{{0.6, 0.6}, {0.8, 0.6}};
    const Case cases[] = {
        {"gap at 0.3: 40 px left", eyes, 360},
        {"either eye may be on either side", swapped, 360},
        {"the eyes win over the brows", eyesOverBrows, 360},
        {"an eye missing: the brows (gap at 0.4)", oneEyeAndBrows, 380},
        {"one eye and no brows: unchanged", oneEye, 400},
        {"an empty eye outline: unchanged", emptyEye, 400},
        {"no landmarks: unchanged", FaceLandmarks{}, 400},
        {"already centred", centred, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF got = PhotoAnalyzer::glassesBox(bounds, c.marks);
        EXPECT_NEAR(got.x(), c.x, 1e-9);
        EXPECT_EQ(got.y(), bounds.y());
        EXPECT_EQ(got.size(), bounds.size());
    }
}

TEST_F(FacePassTest, GlassesAreJudgedOnTheBoxCentredBetweenTheEyes) {
    // Face box (400, 300, 200, 200) with the gap between the eyes at 0.3 of its
    // width: the glasses box is 40 px further left. A short dark bar across that
    // gap, in the row of the eyes, is a frame's bridge there (a dark row in the
    // middle columns and strong horizontal edges), but lies off the middle
    // columns of the unshifted box, where only the edges would count.
    FaceObservation o = observation({0.25, 0.5, 0.125, 0.2}, 0.9f);
    o.landmarks->rightEye = openEye(0.05);
    o.landmarks->leftEye = openEye(0.35);
    image(cv::Rect(440, 362, 40, 3)).setTo(cv::Scalar(30, 30, 30));
    const FaceMeasurement bridged = PhotoAnalyzer::measureFace(o, image, false);
    EXPECT_TRUE(bridged.wearingGlasses);
    EXPECT_EQ(bridged.pixelBounds, QRectF(400, 300, 200, 200));

    // Eyes centred in the box: the same bar is read from the unshifted box.
    o.landmarks->rightEye = openEye(0.2);
    o.landmarks->leftEye = openEye(0.6);
    EXPECT_FALSE(PhotoAnalyzer::measureFace(o, image, false).wearingGlasses);
}

TEST_F(FacePassTest, CaptureQualityGoesToTheBestOverlapFromThreeTenths) {
    // Face: 100 × 100 px at (0, 0) of a 1000 × 1000 image.
    const cv::Mat square(1000, 1000, CV_8UC3, cv::Scalar::all(0));
    FaceMeasurement f = face({});
    f.pixelBounds = QRectF(0, 0, 100, 100);
    const auto qualityBox = [](double shiftPx, float q) {
        FaceObservation o;  // 100 × 100 px box shifted right
        o.boundingBox = QRectF(shiftPx / 1000, 0.9, 0.1, 0.1);
        o.faceCaptureQuality = q;
        return o;
    };
    // IoU of two 100-px squares offset by d: (100 − d) / (100 + d).
    const double at029 = 100 * (1 - 0.29) / (1 + 0.29);  // ≈ 55.04 px → IoU 0.29
    const double at030 = 100 * (1 - 0.3) / (1 + 0.3);    // ≈ 53.85 px → IoU 0.30
    EXPECT_FALSE(
        PhotoAnalyzer::mergeCaptureQuality({f}, {qualityBox(at029, 0.8f)}, square)[0].captureQuality);
    EXPECT_EQ(
        PhotoAnalyzer::mergeCaptureQuality({f}, {qualityBox(at030 - 0.01, 0.8f)}, square)[0].captureQuality,
        std::optional<float>(0.8f));
    // Equal overlaps: the first keeps it. A face with its own quality keeps it.
    EXPECT_EQ(PhotoAnalyzer::mergeCaptureQuality({f}, {qualityBox(10, 0.4f), qualityBox(10, 0.9f)}, square)[0]
                  .captureQuality,
              std::optional<float>(0.4f));
    FaceMeasurement own = f;
    own.captureQuality = 0.2f;
    EXPECT_EQ(PhotoAnalyzer::mergeCaptureQuality({own}, {qualityBox(0, 0.9f)}, square)[0].captureQuality,
              std::optional<float>(0.2f));
    EXPECT_TRUE(PhotoAnalyzer::mergeCaptureQuality({}, {qualityBox(0, 0.9f)}, square).empty());
}

TEST_F(FacePassTest, CloseUpRunsOnlyForFacesFrom24PxToBelowTheMinimum) {
    struct Case {
        QRectF bounds;
        bool closeUp;
    };
    const Case cases[] = {
        {{500, 400, 30, 20}, false},    // shorter side 20 < 24
        {{500, 400, 100, 120}, true},   // 100 < 140
        {{500, 400, 140, 200}, false},  // not below 140
        {{1590, 400, 10, 30}, false},   // too small anyway
        {{500, 400, 24, 24}, true},     // exactly 24
    };
    fake->respond = [](const cv::Mat&, int) {
        return std::vector<FaceObservation>{observation({0.3, 0.3, 0.4, 0.4}, 0.95f)};
    };
    for (const Case& c : cases) {
        const std::size_t before = fake->calls().size();
        FaceMeasurement f = face({});
        f.pixelBounds = c.bounds;
        const FaceMeasurement out = PhotoAnalyzer::closeUpPass(f, image, 1);
        EXPECT_EQ(fake->calls().size() > before, c.closeUp) << c.bounds.width() << "×" << c.bounds.height();
        EXPECT_EQ(out.usedCloseUp, c.closeUp);
    }
}

TEST_F(FacePassTest, CloseUpCropIsEnlargedAndRedrawnToTheRecropSize) {
    fake->respond = [](const cv::Mat&, int) {
        return std::vector<FaceObservation>{observation({0.3, 0.3, 0.4, 0.4}, 0.95f)};
    };
    FaceMeasurement f = face({});
    f.pixelBounds = QRectF(500, 400, 100, 120);
    f.yaw = 0.9;
    (void)PhotoAnalyzer::closeUpPass(f, image, 1);
    const auto calls = fake->calls();
    ASSERT_EQ(calls.size(), 1u);
    // 170 × 204 crop, long side redrawn to 512.
    EXPECT_EQ(calls[0].size, cv::Size(426, 512));
    EXPECT_NEAR(calls[0].options.upscale, 512.0 / 204.0, 1e-9);
    EXPECT_EQ(calls[0].options.knownYaw, std::optional<double>(0.9));

    // A box at the border whose enlarged, clipped box is 15 px wide: no close-up.
    FaceMeasurement edge = face({});
    edge.pixelBounds = QRectF(1595.5, 400, 30, 30);  // enlarged from x 1585: 15 px inside
    const std::size_t before = fake->calls().size();
    (void)PhotoAnalyzer::closeUpPass(edge, image, 1);
    EXPECT_EQ(fake->calls().size(), before);
}

TEST_F(FacePassTest, CloseUpIsCutFromTheFileWhenItHasMoreDetailAndMeasuresOnlyThatFace) {
    FaceMeasurement first = face({});
    first.pixelBounds = QRectF(500, 400, 100, 120);
    first.confidence = 0.5f;
    fake->respond = [](const cv::Mat&, int) {
        FaceObservation eyeAsFace = observation({0.6, 0.6, 0.12, 0.12}, 0.99f);  // a part of the face
        FaceObservation neighbour = observation({0.0, 0.0, 0.2, 0.5}, 0.98f);    // at the margin
        FaceObservation same = observation({0.25, 0.2, 0.5, 0.6}, 0.9f);
        return std::vector<FaceObservation>{eyeAsFace, neighbour, same};
    };
    struct Case {
        cv::Size fromFile;  // what the file gives (empty: nothing)
        double detail;      // the detector's pixels per pixel of what it was cut from
    };
    const Case cases[] = {
        {cv::Size(340, 408), 512.0 / 408.0},  // twice the analysis pixels: used
        {cv::Size(170, 204), 512.0 / 204.0},  // no more than the analysis image has
        {cv::Size(), 512.0 / 204.0},          // a file that cannot be cut (not JPEG)
    };
    for (const Case& c : cases) {
        QRectF asked;
        int askedSide = 0;
        const PhotoAnalyzer::SourceRegionReader source = [&](const QRectF& region, int side) {
            asked = region;
            askedSide = side;
            return c.fromFile.empty() ? cv::Mat() : cv::Mat(c.fromFile, CV_8UC3, cv::Scalar(90, 90, 90));
        };
        const std::size_t before = fake->calls().size();
        const FaceMeasurement merged = PhotoAnalyzer::closeUpPass(first, image, 1, source);
        const auto calls = fake->calls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().size, cv::Size(426, 512));
        EXPECT_NEAR(calls.back().options.upscale, c.detail, 1e-9);
        // The crop of the analysis image, as fractions of it: 170 × 204 from (465, 358).
        EXPECT_NEAR(asked.x(), 465.0 / 1600, 1e-9);
        EXPECT_NEAR(asked.y(), 358.0 / 1000, 1e-9);
        EXPECT_NEAR(asked.width(), 170.0 / 1600, 1e-9);
        EXPECT_NEAR(asked.height(), 204.0 / 1000, 1e-9);
        EXPECT_EQ(askedSide, 512);
        // Neither the eye taken for a face nor the neighbour lends its reading.
        EXPECT_TRUE(merged.usedCloseUp);
        EXPECT_FLOAT_EQ(merged.confidence, 0.9f);
    }
}

namespace {

// Writes another picture into the photo's file in place, at the size the file
// had, and sets its modification time back: only the change time, which no
// program can set, tells the file from the photo it held.
bool rewriteAtTheSameSizeAndTime(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat was {};
    if (::stat(name.constData(), &was) != 0) return false;
    QByteArray other = test_support::encodeImage(cv::Mat(600, 800, CV_8UC3, cv::Scalar(40, 200, 90)), "jpg");
    if (other.size() > was.st_size) return false;
    other.append(QByteArray(was.st_size - other.size(), '\0'));  // after the picture's end
    // File times come from a coarse clock: the rewrite waits until it has moved
    // past the old change time, as it has for any later save.
    const QByteArray probe = name + ".clock";
    const bool later = test_support::waitUntil([&] {
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        struct stat now {};
        const bool stamped = fd >= 0 && ::futimens(fd, nullptr) == 0 && ::fstat(fd, &now) == 0;
        if (fd >= 0) ::close(fd);
        return stamped &&
               (now.st_ctim.tv_sec > was.st_ctim.tv_sec ||
                (now.st_ctim.tv_sec == was.st_ctim.tv_sec && now.st_ctim.tv_nsec > was.st_ctim.tv_nsec));
    });
    ::unlink(probe.constData());
    if (!later) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(other) != other.size()) return false;
    file.close();
    const struct timespec times[2] = {was.st_atim, was.st_mtim};
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
}

}  // namespace

// A close-up is cut from the photo's file only while it is the file the
// analysis image was decoded from: a photo replaced or rewritten in between
// gives nothing (the close-up then comes from the analysis image), never the
// other photo's pixels at this photo's face boxes.
TEST(SourceRegionReaderTest, OnlyTheFileThatWasDecodedIsCut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [](const QString& path, int width) {
        return test_support::writeBytes(
            path, test_support::encodeImage(test_support::quadrantPattern(width, 600), "jpg"));
    };
    struct Case {
        const char* name;
        std::function<bool(const QString&)> change;  // between the decode and the close-up
        bool cut;
    };
    const Case cases[] = {
        {"unchanged", [](const QString&) { return true; }, true},
        {"replaced by another photo",
         [&](const QString& p) {
             return write(p + ".new", 900) && ::rename(qPrintable(p + ".new"), qPrintable(p)) == 0;
         },
         false},
        {"rewritten in place", [&](const QString& p) { return write(p, 700); }, false},
        {"rewritten in place at the same size, its modification time set back", rewriteAtTheSameSizeAndTime,
         false},
        {"truncated", [](const QString& p) { return QFile(p).resize(1000); }, false},
        {"removed", [](const QString& p) { return QFile::remove(p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".jpg");
        ASSERT_TRUE(write(path, 800));
        const std::optional<PhotoAnalyzer::FileIdentity> decoded = PhotoAnalyzer::fileIdentity(path);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_TRUE(c.change(path));
        const cv::Mat cut = PhotoAnalyzer::sourceRegionReader(QUrl::fromLocalFile(path), *decoded)(
            QRectF(0, 0, 0.5, 0.5), 400);
        EXPECT_EQ(!cut.empty(), c.cut);
        if (c.cut) {
            EXPECT_EQ(cut.size(), cv::Size(400, 300));
        }
    }
    EXPECT_FALSE(PhotoAnalyzer::fileIdentity(QStringLiteral("/no/such/photo.jpg")).has_value());
}

TEST_F(FacePassTest, CloseUpMergesThePickedObservation) {
    FaceMeasurement first =
        PhotoAnalyzer::measureFace(observation({0.3, 0.5, 0.06, 0.1}, 0.7f), image, false);
    first.wearingGlasses = true;
    first.yaw = 0.2;
    first.captureQuality = std::nullopt;
    fake->respond = [](const cv::Mat&, int) {
        FaceObservation weak = observation({0.1, 0.1, 0.3, 0.3}, 0.8f);
        FaceObservation strong = observation({0.3, 0.3, 0.4, 0.4}, 0.96f);
        strong.landmarks->leftEye.reset();    // the picked one has only a right eye
        strong.landmarks->outerLips.reset();  // and an unknown expression
        strong.faceCaptureQuality = 0.66f;
        strong.yaw = -0.5;
        strong.pitch = 0.1;
        FaceObservation tie = observation({0.5, 0.5, 0.4, 0.4}, 0.96f);
        return std::vector<FaceObservation>{weak, strong, tie};
    };
    const FaceMeasurement merged = PhotoAnalyzer::closeUpPass(first, image, 3);
    EXPECT_EQ(merged.id, first.id);
    EXPECT_EQ(merged.pixelBounds, first.pixelBounds);
    ASSERT_EQ(merged.eyes.size(), 1u);
    EXPECT_EQ(merged.eyes[0].side, EyeSide::right);
    EXPECT_FLOAT_EQ(merged.confidence, 0.96f);
    EXPECT_EQ(merged.expression, first.expression);  // close-up's unknown does not replace it
    EXPECT_TRUE(merged.usedCloseUp);
    EXPECT_TRUE(merged.wearingGlasses);
    EXPECT_EQ(merged.captureQuality, std::optional<float>(0.66f));
    EXPECT_EQ(merged.yaw, std::optional<double>(0.2));
    EXPECT_EQ(merged.pitch, std::optional<double>(0.1));
    EXPECT_FALSE(merged.roll.has_value());
}

TEST_F(FacePassTest, ExpressionIsReadForTheHeadPitch) {
    // Corners 0.045 above the middle: a smile on a level head, the lift a
    // bowed head alone gives a neutral mouth.
    const auto withLift = [](FaceObservation o) {
        o.landmarks->outerLips = region({{0.3, 0.295}, {0.5, 0.26}, {0.7, 0.295}, {0.5, 0.24}});
        return o;
    };
    FaceObservation level = withLift(observation({0.3, 0.5, 0.06, 0.1}, 0.9f));
    level.pitch = -0.09;
    EXPECT_EQ(PhotoAnalyzer::measureFace(level, image, false).expression, FaceExpression::smiling);
    FaceObservation bowed = level;
    bowed.pitch = -0.6;
    bowed.yaw = 0.0;
    bowed.roll = 0.0;
    EXPECT_EQ(PhotoAnalyzer::measureFace(bowed, image, false).expression, FaceExpression::neutral);

    // A close-up looked at without the pose estimate reads the first look's pitch.
    FaceMeasurement first = PhotoAnalyzer::measureFace(bowed, image, false);
    fake->respond = [&](const cv::Mat&, int) {
        return std::vector<FaceObservation>{withLift(observation({0.3, 0.3, 0.4, 0.4}, 0.95f))};
    };
    const FaceMeasurement merged = PhotoAnalyzer::closeUpPass(first, image, 1);
    ASSERT_TRUE(merged.usedCloseUp);
    EXPECT_FALSE(fake->calls().back().options.wantPose);
    EXPECT_EQ(merged.expression, FaceExpression::neutral);
}

TEST_F(FacePassTest, FailedOrEmptyCloseUpKeepsTheFirstMeasurement) {
    const FaceMeasurement first =
        PhotoAnalyzer::measureFace(observation({0.3, 0.5, 0.06, 0.1}, 0.7f), image, false);
    const std::function<std::vector<FaceObservation>(const cv::Mat&, int)> answers[] = {
        [](const cv::Mat&, int) -> std::vector<FaceObservation> {
            throw VisionError(QStringLiteral("falhou"));
        },
        [](const cv::Mat&, int) { return std::vector<FaceObservation>{}; },
        [](const cv::Mat&, int) {
            return std::vector<FaceObservation>{observation({0.3, 0.3, 0.4, 0.4}, 0.99f, false)};
        },
    };
    for (const auto& answer : answers) {
        fake->respond = answer;
        const FaceMeasurement out = PhotoAnalyzer::closeUpPass(first, image, 1);
        EXPECT_FALSE(out.usedCloseUp);
        EXPECT_EQ(out.id, first.id);
        EXPECT_FLOAT_EQ(out.confidence, first.confidence);
        EXPECT_EQ(out.eyes.size(), first.eyes.size());
    }
}

TEST_F(FacePassTest, FacePassKeepsDetectionOrderAndRaisesDetectionFailure) {
    fake->respond = [](const cv::Mat& img, int) {
        if (img.cols != 1600) return std::vector<FaceObservation>{observation({0.3, 0.3, 0.4, 0.4}, 0.99f)};
        // A large face, then a small one that gets a close-up.
        return std::vector<FaceObservation>{observation({0.1, 0.5, 0.15, 0.24}, 0.9f),
                                            observation({0.6, 0.5, 0.05, 0.08}, 0.8f)};
    };
    const auto faces = PhotoAnalyzer::facePass(image, 1);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_NEAR(faces[0].pixelBounds.x(), 160, 1e-9);
    EXPECT_FALSE(faces[0].usedCloseUp);
    EXPECT_NEAR(faces[1].pixelBounds.x(), 960, 1e-9);
    EXPECT_TRUE(faces[1].usedCloseUp);
    EXPECT_FLOAT_EQ(faces[1].confidence, 0.99f);

    fake->respond = [](const cv::Mat&, int) -> std::vector<FaceObservation> {
        throw VisionError(QStringLiteral("Modelo de visão ausente: x."));
    };
    EXPECT_THROW(PhotoAnalyzer::facePass(image, 1), VisionError);
}

TEST_F(FacePassTest, AnalyzeAssemblesTheResultAndReportsBadInput) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("IMG_0007.png"));
    cv::Mat pixels(300, 400, CV_8UC3, cv::Scalar(90, 140, 200));
    ASSERT_TRUE(writeImage(photo, pixels));
    fake->respond = [](const cv::Mat&, int) { return std::vector<FaceObservation>{}; };

    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
    const PhotoWork work{QUuid::createUuid(), QUrl::fromLocalFile(photo), when};
    PhotoAnalyzer::StageTimings timings;
    const ImageAnalysis a = PhotoAnalyzer::analyze(work, &timings);
    EXPECT_EQ(a.id, work.id);
    EXPECT_EQ(a.url, work.url);
    EXPECT_EQ(a.fileName, QStringLiteral("IMG_0007.png"));
    EXPECT_EQ(a.capturedAt, std::optional<QDateTime>(when));
    EXPECT_EQ(a.imageSize, QSizeF(400, 300));
    EXPECT_TRUE(a.faces.empty());
    EXPECT_FALSE(a.sharpness.captureQuality.has_value());
    EXPECT_EQ(a.expression, PhotoExpression::unknown);
    EXPECT_FALSE(a.horizonDegrees.has_value());
    EXPECT_GE(timings.decode, 0);

    // Without a capture date the file's own date is read.
    const ImageAnalysis dated =
        PhotoAnalyzer::analyze({QUuid::createUuid(), QUrl::fromLocalFile(photo), std::nullopt});
    EXPECT_TRUE(dated.capturedAt.has_value());

    // Bad input gives the decoding errors with their pt-BR text.
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    ASSERT_TRUE(writeBytes(text, QByteArrayLiteral("isto não é uma foto")));
    const QString empty = dir.filePath(QStringLiteral("empty.jpg"));
    ASSERT_TRUE(writeBytes(empty, QByteArray()));
    for (const QString& path : {text, empty, dir.filePath(QStringLiteral("missing.jpg"))}) {
        try {
            (void)PhotoAnalyzer::analyze({QUuid::createUuid(), QUrl::fromLocalFile(path), when});
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const ImageAnalysisError& e) {
            EXPECT_FALSE(PhotoAnalyzer::failureText(e).isEmpty());
            EXPECT_EQ(PhotoAnalyzer::failureText(e), e.errorDescription());
        }
    }

    // A detection that cannot run fails the photo with the vision layer's text.
    fake->respond = [](const cv::Mat&, int) -> std::vector<FaceObservation> {
        throw VisionError(QStringLiteral("Modelo de visão ausente: fr_detect.onnx."));
    };
    try {
        (void)PhotoAnalyzer::analyze(work);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(PhotoAnalyzer::failureText(e), QStringLiteral("Modelo de visão ausente: fr_detect.onnx."));
    }
}

namespace {

QStringList g_logged;  // written by the message handler below, on the test's thread

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_logged.push_back(message);
}

}  // namespace

// Errors of other libraries never reach the user in English: the photo gets the
// analysis error's pt-BR text and the original text goes to the log.
TEST_F(FacePassTest, ForeignErrorsGiveThePtBrTextAndLogTheirOwn) {
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("IMG_0008.png"));
    ASSERT_TRUE(writeImage(photo, cv::Mat(120, 160, CV_8UC3, cv::Scalar(90, 140, 200))));
    const PhotoWork work{QUuid::createUuid(), QUrl::fromLocalFile(photo), QDateTime::fromSecsSinceEpoch(1)};
    const std::vector<std::function<void()>> throwers = {
        [] { throw std::runtime_error("vector::_M_range_check: out of range"); },
        [] { throw std::bad_alloc(); },
        [] { CV_Error(cv::Error::StsOutOfRange, "index out of range"); },
    };
    for (const auto& thrower : throwers) {
        fake->respond = [&thrower](const cv::Mat&, int) -> std::vector<FaceObservation> {
            thrower();
            return {};
        };
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
        QString text;
        std::string original;
        try {
            (void)PhotoAnalyzer::analyze(work);
        } catch (const std::exception& e) {
            original = e.what();
            text = PhotoAnalyzer::failureText(e);
        }
        qInstallMessageHandler(previous);
        SCOPED_TRACE(original);
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(text, ImageAnalysisError::cannotDecodeImage().errorDescription());
        ASSERT_EQ(g_logged.size(), 1);
        EXPECT_TRUE(g_logged.front().contains(QString::fromStdString(original)));
    }
}
