// The print networks run on OpenCV's dnn with the weights of dlib's model
// files: what they compute is compared with dlib's own forward pass of the
// same files, which is the reference the prints and their thresholds were
// calibrated on.

#include "platform/imaging/image_scaling.h"
#include "platform/vision/dlib_net_reader.h"
#include "platform/vision/dlib_resnet_graph.h"
#include "platform/vision/face_print.h"
#include "platform/vision/feature_print.h"
#include "platform/vision/model_locator.h"
#include "platform/vision/scene_print.h"

#include <dlib/image_processing.h>
#include <dlib/opencv/cv_image.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <vector>

#include "support/asset_paths.h"

namespace {

using SceneNet = dlib_resnet::ImageNetResNet<ScenePrinter::kInputSide>;
using FaceNet = dlib_resnet::FaceResNet<FacePrinter::kDimension, FacePrinter::kChipSide>;

// std::nullopt when the locator finds no file of that name.
std::optional<QString> modelPath(const char* name) {
    return ModelLocator::locate(QString::fromLatin1(name));
}

// Returns null when the model is absent, so callers can skip. Otherwise the whole dlib network,
// with its weights, is read from the file into a new object.
template <class Net>
std::unique_ptr<Net> dlibNet(const char* file) {
    const auto path = modelPath(file);
    if (!path) return nullptr;
    auto net = std::make_unique<Net>();
    dlib::deserialize(QFile::encodeName(*path).toStdString()) >> *net;
    return net;
}

// IMREAD_COLOR gives three-channel 8-bit BGR; the Mat is empty if the file cannot be read.
cv::Mat readImage(const QString& path) {
    return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
}

// Copies the image pixel by pixel and swaps BGR into dlib's RGB order. The input must be 8-bit
// with three channels, as at<cv::Vec3b> reads it.
dlib::matrix<dlib::rgb_pixel> toDlib(const cv::Mat& bgr) {
    dlib::matrix<dlib::rgb_pixel> out(bgr.rows, bgr.cols);
    for (int r = 0; r < bgr.rows; ++r)
        for (int c = 0; c < bgr.cols; ++c) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(r, c);
            out(r, c) = dlib::rgb_pixel(p[2], p[1], p[0]);
        }
    return out;
}

// The tensor's elements, flat and in storage order, for comparison with OpenCV's blob.
std::vector<float> values(const dlib::tensor& t) {
    return {t.host(), t.host() + t.size()};
}
std::vector<float> values(const cv::Mat& m) {
    // A non-continuous Mat is cloned so one pointer range covers every element in row order. The
    // element type must be CV_32F.
    const cv::Mat c = m.isContinuous() ? m : m.clone();
    return {c.ptr<float>(), c.ptr<float>() + c.total()};
}

// Every element within float noise of dlib's: the scale of the whole output
// sets the bound, as summation order changes the last bits of large sums.
void expectClose(const std::vector<float>& ours, const std::vector<float>& dlibs, const std::string& what) {
    ASSERT_EQ(ours.size(), dlibs.size()) << what;
    // The largest magnitude in dlib's output sets the scale.
    float scale = 0;
    for (float v : dlibs) scale = std::max(scale, std::abs(v));
    // For a largest magnitude of 50 the bound is 0.005 + 0.00001 = 0.00501. The 1e-5 term means an
    // all-zero output does not demand exact equality.
    const float tolerance = 1e-4f * scale + 1e-5f;
    float worst = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const float d = std::abs(ours[i] - dlibs[i]);
        if (!(d <= worst)) worst = d, at = i;
    }
    // Only the worst element is reported, with its index and both values.
    EXPECT_LE(worst, tolerance) << what << ": element " << at << " is " << ours[at] << ", dlib " << dlibs[at];
}

// The pairwise distances of two lists of prints agree.
void expectSameDistances(const std::vector<FeaturePrint>& ours, const std::vector<FeaturePrint>& dlibs) {
    ASSERT_EQ(ours.size(), dlibs.size());
    // Each unordered pair is compared once (j > i): the nine scene photos give 36 pairs.
    for (std::size_t i = 0; i < ours.size(); ++i)
        for (std::size_t j = i + 1; j < ours.size(); ++j) {
            const auto a = printDistance(ours[i], ours[j]), b = printDistance(dlibs[i], dlibs[j]);
            // printDistance returns an optional; both lists must yield a distance for every pair.
            ASSERT_TRUE(a && b);
            // 1e-4 is absolute, since distances are taken between normalised prints.
            EXPECT_NEAR(*a, *b, 1e-4) << i << " vs " << j;
        }
}

// A print stores its values normalised, whatever the network's scale.
FeaturePrint facePrint(std::vector<float> values) {
    // The raw descriptor goes in as a face print of the current version, so it is normalised the
    // same way as the printer's output.
    return FeaturePrint(FeaturePrint::Kind::face, FeaturePrint::kFaceVersion, std::move(values));
}

QStringList scenePhotos() {
    // Only fixtures that are present are listed, so the list may be shorter than nine; the tests
    // skip below five.
    QStringList paths;
    for (const char* name : {"sample1.jpg", "sample2.jpg", "sample3.jpg", "sample4.jpg", "sample5.jpg",
                             "grace_hopper.jpg", "astronaut.png", "chelsea.png", "camera.png"})
        if (const auto path = test_support::fixturePath(QString::fromLatin1(name))) paths << *path;
    return paths;
}

QStringList faceChips(int step) {
    QStringList paths;
    const auto root = test_support::fixturePath(QStringLiteral("dlib/johns"));
    if (!root) return paths;
    // Every .jpg under the root, subdirectories included.
    QDirIterator it(*root, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
    // Sorted so that taking every step-th path picks the same chips whatever order the file system
    // lists them in.
    std::sort(paths.begin(), paths.end());
    QStringList every;
    // From index 0 in steps: 40 files with step 5 give indices 0, 5, …, 35, which is 8 chips.
    for (int i = 0; i < paths.size(); i += step) every << paths[i];
    return every;
}

}  // namespace

// The converted networks, output by output: the ImageNet network's pooled
// features (the scene print) and its 1000 logits (the animal share), and the
// face network's descriptor, on photos and face chips.
TEST(PrintNetworks, ComputeWhatDlibComputesOnTheSameWeights) {
    auto scene = dlibNet<SceneNet>(ScenePrinter::kModelFile);
    auto face = dlibNet<FaceNet>(FacePrinter::kModelFile);
    if (!scene || !face) GTEST_SKIP() << "print models not installed";
    const QStringList photos = scenePhotos();
    const QStringList chips = faceChips(5);
    if (photos.size() < 5 || chips.size() < 8) GTEST_SKIP() << "fixture photos not installed";

    // The loaded dlib network becomes a layer graph, and makeNet builds an OpenCV dnn network from
    // it.
    const ResNetGraph sceneGraph = dlib_resnet::toGraph(*scene, ScenePrinter::kInputSide);
    cv::dnn::Net sceneNet = sceneGraph.makeNet();
    for (const QString& path : photos) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        // Both sides get the same 227×227 area-resized square, so only the networks can differ.
        const cv::Mat square = imaging::areaResize(readImage(path), cv::Size(227, 227));
        const dlib::matrix<dlib::rgb_pixel> input = toDlib(square);
        // Calling a dlib subnetwork runs the forward pass up to it. Per the test's comment,
        // layer<2> gives the pooled features and layer<1> the logits.
        const std::vector<float> pooled = values(dlib::layer<2>(*scene)(input));
        const std::vector<float> logits = values(dlib::layer<1>(*scene)(input));
        cv::Mat blob;
        sceneGraph.inputBlob(square, false, blob);
        sceneNet.setInput(blob);
        std::vector<cv::Mat> outs;
        // Both named outputs come from one forward pass, in the order asked for; the names match
        // dlib's layer indexes.
        sceneNet.forward(outs, std::vector<cv::String>{"layer2", "layer1"});
        ASSERT_EQ(outs.size(), 2u);
        expectClose(values(outs[0]), pooled, "pooled features");
        expectClose(values(outs[1]), logits, "logits");
    }

    const ResNetGraph faceGraph = dlib_resnet::toGraph(*face, FacePrinter::kChipSide);
    cv::dnn::Net faceNet = faceGraph.makeNet();
    for (const QString& path : chips) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        cv::Mat chip;
        // Both networks get the same 150×150 area-resized chip.
        cv::resize(readImage(path), chip, cv::Size(150, 150), 0, 0, cv::INTER_AREA);
        const dlib::matrix<dlib::rgb_pixel> input = toDlib(chip);
        const dlib::matrix<float, 0, 1> descriptor = (*face)(input);
        cv::Mat blob;
        faceGraph.inputBlob(chip, false, blob);
        faceNet.setInput(blob);
        // The face graph's last output, layer1, must match dlib's whole network, its descriptor.
        expectClose(values(faceNet.forward("layer1")), {descriptor.begin(), descriptor.end()}, "descriptor");
    }
}

// The printers the analysis uses give dlib's prints (normalised, as stored),
// and the distances between them (the burst, duplicate and people thresholds)
// do not move.
TEST(PrintNetworks, PrintersGiveDlibsPrintsAndDistances) {
    auto scene = dlibNet<SceneNet>(ScenePrinter::kModelFile);
    auto face = dlibNet<FaceNet>(FacePrinter::kModelFile);
    const auto sceneFile = modelPath(ScenePrinter::kModelFile);
    const auto faceFile = modelPath(FacePrinter::kModelFile);
    const auto landmarkFile = modelPath(FacePrinter::kLandmarkFile);
    if (!scene || !face || !landmarkFile) GTEST_SKIP() << "print models not installed";
    const QStringList photos = scenePhotos();
    const QStringList chips = faceChips(3);
    if (photos.size() < 5 || chips.size() < 8) GTEST_SKIP() << "fixture photos not installed";

    // sceneFile is present here, because dlibNet found the same file for scene.
    ScenePrinter scenePrinter(*sceneFile);
    ASSERT_TRUE(scenePrinter.isReady());
    std::vector<FeaturePrint> ours, dlibs;
    for (const QString& path : photos) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        const cv::Mat photo = readImage(path);
        const FeaturePrintResult r = scenePrinter.print(photo);
        ASSERT_TRUE(r.print) << r.error.toStdString();
        // The reference goes through FeaturePrint from dlib's pooled features of the same resized
        // input, so both sides are normalised the same way before comparison.
        const FeaturePrint reference(
            FeaturePrint::Kind::scene, FeaturePrint::kSceneVersion,
            values(dlib::layer<2>(*scene)(toDlib(imaging::areaResize(photo, cv::Size(227, 227))))));
        expectClose(r.print->values(), reference.values(), "scene print");
        ours.push_back(*r.print);
        dlibs.push_back(reference);
    }
    expectSameDistances(ours, dlibs);

    // Faces: aligned chips as they are, and faces found in a photo (the
    // landmark fit and the chip drawn by dlib, then either network).
    FacePrinter facePrinter(*faceFile, *landmarkFile);
    // FacePrinter needs both the descriptor model and the landmark model.
    ASSERT_TRUE(facePrinter.isReady());
    dlib::shape_predictor landmarks;
    // dlib's own landmark fit, used to build the reference chip.
    dlib::deserialize(QFile::encodeName(*landmarkFile).toStdString()) >> landmarks;
    ours.clear();
    dlibs.clear();
    for (const QString& path : chips) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        const cv::Mat chip = readImage(path);
        cv::Mat sized;
        cv::resize(chip, sized, cv::Size(150, 150), 0, 0, cv::INTER_AREA);
        // dlib sees the chip resized to 150×150, while the printer gets the chip unresized, so the
        // printer must do the same resize.
        const dlib::matrix<float, 0, 1> aligned = (*face)(toDlib(sized));
        const FeaturePrintResult a = facePrinter.printAlignedChip(chip);
        ASSERT_TRUE(a.print) << a.error.toStdString();
        expectClose(a.print->values(), facePrint({aligned.begin(), aligned.end()}).values(), "aligned chip");

        const dlib::cv_image<dlib::bgr_pixel> view(chip);
        // The whole chip serves as the face box, with inclusive edges, hence cols − 1 and rows −
        // 1.
        const auto shape = landmarks(view, dlib::rectangle(0, 0, chip.cols - 1, chip.rows - 1));
        dlib::matrix<dlib::rgb_pixel> drawn;
        // dlib aligns the face from the landmarks into a 150-pixel chip with 0.25 padding. This is
        // the path the printer must reproduce.
        dlib::extract_image_chip(view, dlib::get_face_chip_details(shape, 150, 0.25), drawn);
        const dlib::matrix<float, 0, 1> found = (*face)(drawn);
        // QRectF takes a width and height, so this box covers the same whole image as the dlib
        // rectangle above.
        const FeaturePrintResult b = facePrinter.print(chip, QRectF(0, 0, chip.cols, chip.rows));
        ASSERT_TRUE(b.print) << b.error.toStdString();
        const FeaturePrint reference = facePrint({found.begin(), found.end()});
        expectClose(b.print->values(), reference.values(), "face in a photo");
        ours.push_back(*b.print);
        dlibs.push_back(reference);
    }
    expectSameDistances(ours, dlibs);
}

namespace {

// A missing key gives an empty string. Two graphs that both lack a setting then compare equal, and
// a setting present in only one of them shows as a difference.
std::string setting(const cv::dnn::LayerParams& p, const char* key) {
    std::ostringstream text;
    if (p.has(key)) text << p.get(key);
    return text.str();
}

// Every layer of two graphs alike: names, kinds, inputs, settings and every
// weight bit for bit.
void expectSameGraph(const ResNetGraph& a, const ResNetGraph& b) {
    EXPECT_EQ(a.inputSide, b.inputSide);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a.mean[c], b.mean[c]);
    EXPECT_EQ(a.divisor, b.divisor);
    // Layers are compared by position, so both graphs must list them in the same order.
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (std::size_t i = 0; i < a.layers.size(); ++i) {
        const cv::dnn::LayerParams& p = a.layers[i].params;
        const cv::dnn::LayerParams& q = b.layers[i].params;
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.name, q.name);
        EXPECT_EQ(p.type, q.type);
        EXPECT_EQ(a.layers[i].inputs, b.layers[i].inputs);
        // Only these settings are compared; any other key a layer carries is not checked.
        for (const char* key : {"num_output", "kernel_h", "kernel_w", "stride_h", "stride_w", "pad_h",
                                "pad_w", "pool", "global_pooling", "operation", "bias_term", "paddings"})
            EXPECT_EQ(setting(p, key), setting(q, key)) << key;
        ASSERT_EQ(p.blobs.size(), q.blobs.size());
        for (std::size_t k = 0; k < p.blobs.size(); ++k) {
            ASSERT_EQ(p.blobs[k].total(), q.blobs[k].total());
            EXPECT_EQ(p.blobs[k].size, q.blobs[k].size);
            // memcmp compares bytes, so 0.0 against −0.0 counts as a difference, which == on
            // floats would not catch.
            EXPECT_EQ(std::memcmp(p.blobs[k].ptr<float>(), q.blobs[k].ptr<float>(),
                                  p.blobs[k].total() * sizeof(float)),
                      0)
                << "blob " << k;
        }
    }
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // An empty array if the file cannot be opened; the assertions below stop the test then.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The model files read straight into graphs give the graphs made from dlib's
// own reading; a damaged file or a file of the other network is refused.
TEST(PrintNetworks, ModelFilesReadStraightIntoTheGraphsDlibsReadingGives) {
    const auto scenePath = modelPath(ScenePrinter::kModelFile);
    const auto facePath = modelPath(FacePrinter::kModelFile);
    if (!scenePath || !facePath) GTEST_SKIP() << "print models not installed";
    const QByteArray scene = fileBytes(*scenePath), face = fileBytes(*facePath);
    ASSERT_FALSE(scene.isEmpty());
    ASSERT_FALSE(face.isEmpty());
    // A view of the first size bytes without copying, so each truncation reuses the same buffer;
    // the QByteArray must outlive the view.
    const auto view = [](const QByteArray& bytes, qsizetype size) {
        return std::string_view(bytes.constData(), std::size_t(size));
    };

    // Reading the bytes directly must give exactly the graph that toGraph makes from dlib's own
    // deserialisation of the same file.
    expectSameGraph(
        dlib_resnet::readGraph<SceneNet>(view(scene, scene.size()), ScenePrinter::kInputSide),
        dlib_resnet::toGraph(*dlibNet<SceneNet>(ScenePrinter::kModelFile), ScenePrinter::kInputSide));
    expectSameGraph(dlib_resnet::readGraph<FaceNet>(view(face, face.size()), FacePrinter::kChipSide),
                    dlib_resnet::toGraph(*dlibNet<FaceNet>(FacePrinter::kModelFile), FacePrinter::kChipSide));

    // Cut anywhere (in a header, in the weights, just before the end), or of
    // the other network: an exception, never a graph.
    for (const qsizetype size :
         {qsizetype(0), qsizetype(3), qsizetype(100), face.size() / 2, face.size() - 1}) {
        SCOPED_TRACE(size);
        EXPECT_THROW((void)dlib_resnet::readGraph<FaceNet>(view(face, size), FacePrinter::kChipSide),
                     std::runtime_error);
    }
    // Each network's file read as the other network must throw, in both directions.
    EXPECT_THROW((void)dlib_resnet::readGraph<SceneNet>(view(face, face.size()), ScenePrinter::kInputSide),
                 std::runtime_error);
    EXPECT_THROW((void)dlib_resnet::readGraph<FaceNet>(view(scene, scene.size()), FacePrinter::kChipSide),
                 std::runtime_error);
}
