// The flat landmark cascade must place every point exactly where the model's
// reference evaluator (dlib's shape_predictor) does, and refuse broken files.

#include <gtest/gtest.h>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/serialize.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "platform/vision/landmark_cascade.h"
#include "platform/vision/model_locator.h"
#include "support/asset_paths.h"

namespace {

// Returns an empty string when the locator finds no model; the test then skips. encodeName gives
// the local 8-bit file-name encoding that std::ifstream and dlib expect.
std::string modelPath() {
    const auto path = ModelLocator::locate(QStringLiteral("shape_predictor_68_face_landmarks.dat"));
    return path ? QFile::encodeName(*path).toStdString() : std::string();
}

// dlib rectangles include their right and bottom edges and cv::Rect excludes them, so one is taken
// off the far corner: {170, 95, 200, 200} becomes (170, 95)–(369, 294). The parts are copied in
// dlib's order, each coordinate cut to int.
std::vector<cv::Point> reference(const dlib::shape_predictor& sp, const cv::Mat& bgr, const cv::Rect& box) {
    const dlib::cv_image<dlib::bgr_pixel> image(bgr);
    const dlib::full_object_detection shape =
        sp(image, dlib::rectangle(box.x, box.y, box.br().x - 1, box.br().y - 1));
    std::vector<cv::Point> out;
    for (unsigned long i = 0; i < shape.num_parts(); ++i)
        out.emplace_back(int(shape.part(i).x()), int(shape.part(i).y()));
    return out;
}

}  // namespace

TEST(LandmarkCascade, FitsExactlyAsTheReferenceEvaluator) {
    const std::string model = modelPath();
    const auto photo = test_support::fixturePath(QStringLiteral("grace_hopper.jpg"));
    if (model.empty() || !photo) GTEST_SKIP() << "landmark model or fixture missing: run scripts/setup";
    const cv::Mat image = cv::imread(QFile::encodeName(*photo).toStdString(), cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());

    dlib::shape_predictor sp;
    // dlib and the cascade read the same file, so any difference in the points comes from
    // evaluation alone.
    dlib::deserialize(model) >> sp;
    const auto cascade = LandmarkCascade::load(model);
    ASSERT_EQ(cascade->parts(), 68);

    // The face, boxes jittered around it as the face pass draws them, a box
    // reaching past the image's corner, a tiny box and one on background.
    const std::vector<cv::Rect> boxes{{170, 95, 200, 200},  {162, 87, 216, 216}, {178, 103, 184, 184},
                                      {-60, -40, 200, 200}, {400, 500, 12, 12},  {20, 400, 120, 120}};
    // All boxes in one call; the result keeps the boxes' order, one point list per box.
    const auto together = cascade->fitAll(image, boxes);
    ASSERT_EQ(together.size(), boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto expected = reference(sp, image, boxes[i]);
        // The points must be equal, with no tolerance. Each box is checked in the batch and again
        // alone, so fitting several boxes together must not change any box's points.
        EXPECT_EQ(together[i], expected) << "box " << i;
        EXPECT_EQ(cascade->fitAll(image, {boxes[i]}).front(), expected) << "box " << i << " alone";
    }
    // No boxes gives no results rather than an error.
    EXPECT_TRUE(cascade->fitAll(image, {}).empty());
}

TEST(LandmarkCascade, BrokenFilesAreRefused) {
    const std::string model = modelPath();
    if (model.empty()) GTEST_SKIP() << "landmark model missing: run scripts/setup";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes the bytes to a file in the temporary directory and returns that file's path. The
    // directory is removed when dir goes out of scope.
    const auto write = [&](const char* name, const std::string& bytes) {
        const std::string path = QFile::encodeName(dir.filePath(QString::fromLatin1(name))).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    std::ifstream in(model, std::ios::binary);
    // The first 1 << 20 bytes of the real model. It starts as a valid file does but stops partway,
    // so load must notice that the data ran out.
    std::string head(1 << 20, '\0');
    in.read(head.data(), std::streamsize(head.size()));

    // A path that does not exist must throw std::runtime_error like the damaged files.
    EXPECT_THROW(LandmarkCascade::load(dir.filePath(QStringLiteral("absent.dat")).toStdString()),
                 std::runtime_error);
    EXPECT_THROW(LandmarkCascade::load(write("empty.dat", "")), std::runtime_error);
    EXPECT_THROW(LandmarkCascade::load(write("text.dat", "not a landmark model at all")), std::runtime_error);
    EXPECT_THROW(LandmarkCascade::load(write("truncated.dat", head)), std::runtime_error);
    // Version 1, a shape of two zeros, then a count of forests no file could hold.
    const std::string header("\x01\x01\x81\x02\x81\x01\x01\x00\x01\x28\x01\x00\x01\x28", 14);
    // Loading must throw before it reserves room for a count of that size.
    EXPECT_THROW(LandmarkCascade::load(write("huge.dat", header + "\x08" + std::string(8, '\xff'))),
                 std::runtime_error);
    // The same header, given as a std::string_view with nothing after it, must also throw.
    EXPECT_THROW(LandmarkCascade::load(std::string_view(header)), std::runtime_error);
}
