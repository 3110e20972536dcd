/*
 * Turns a face in an image into a fixed-length descriptor. A FacePrinter takes the 5-point
 * landmark model from a process-wide cache and the ResNet layers from shared copies, then builds a
 * network of its own. print fits the five points inside a face box, cuts an aligned chip and runs
 * the network on it; printAlignedChip skips the fit and takes a chip that is already aligned.
 * Failures come back as pt-BR text in FeaturePrintResult, not as exceptions, and printPooled runs
 * each request on a printer borrowed from a pool sized by the processor count.
 */
#include "platform/vision/face_print.h"

#include "platform/vision/model_instances.h"
#include "platform/vision/print_model_files.h"

#include "platform/vision/dlib_net_reader.h"
#include "platform/vision/resnet_graph.h"

#include <dlib/image_processing.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/opencv/to_open_cv.h>

#include <QFile>
#include <cmath>
#include <map>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

namespace {

using FaceResNet = dlib_resnet::FaceResNet<FacePrinter::kDimension, FacePrinter::kChipSide>;

// Margin around the aligned face inside the chip, as the network was trained.
constexpr double kChipPadding = 0.25;

QString modelName() {
    return QString::fromLatin1(FacePrinter::kModelFile);
}
QString landmarkName() {
    return QString::fromLatin1(FacePrinter::kLandmarkFile);
}

// Tells the two failures apart by whether the file exists: a file that exists but fails to load
// reads broken, and an absent one reads missing.
QString loadError(const QString& path, const QString& name) {
    return QFile::exists(path) ? ModelLocator::brokenText(name) : ModelLocator::missingText(name);
}

// The 5-point landmark model, loaded once per file for the process and shared
// read-only (shape_predictor::operator() is const and keeps its scratch on the
// stack). A file that failed to load is tried again only when it has changed.
struct SharedPredictors {
    std::mutex mutex;  // guards entries
    struct Entry {
        PrintModelFiles::FileStamp stamp;
        std::shared_ptr<const dlib::shape_predictor> predictor;  // null when it failed
    };
    std::map<QString, Entry> entries;
};

// Cached per path and file stamp. A hit with an equal stamp returns the stored predictor, even a
// null one, so a failing file is only read again once its stamp changes.
std::shared_ptr<const dlib::shape_predictor> sharedPredictor(const QString& path) {
    static SharedPredictors shared;
    const PrintModelFiles::FileStamp stamp = PrintModelFiles::stampOf(path);
    {
        std::lock_guard lock(shared.mutex);
        const auto it = shared.entries.find(stamp.path);
        if (it != shared.entries.end() && it->second.stamp == stamp) return it->second.predictor;
    }
    // Loaded outside the lock; two threads racing here both load, one entry wins.
    std::shared_ptr<const dlib::shape_predictor> predictor;
    try {
        const auto file = ModelLocator::readFile(path);
        if (!file) throw dlib::serialization_error("unreadable");
        auto loaded = std::make_shared<dlib::shape_predictor>();
        ByteStream in(*file->bytes);
        dlib::deserialize(*loaded, in);
        // A model with any other part count is treated like an unreadable file, and the catch
        // below leaves predictor null.
        if (loaded->num_parts() != 5) throw dlib::serialization_error("not a 5-point model");
        predictor = std::move(loaded);
    } catch (const std::exception&) {
    }
    std::lock_guard lock(shared.mutex);
    // Stored even when null, so the failure is remembered for this stamp; when two threads race,
    // the later write replaces the earlier entry.
    shared.entries[stamp.path] = {stamp, predictor};
    return predictor;
}

}  // namespace

struct FacePrinter::Impl {
    // The network's layers (weights shared with every printer) and this
    // printer's own network made from them; null when the model failed to load.
    std::unique_ptr<ResNetGraph> graph;
    cv::dnn::Net net;
    std::shared_ptr<const dlib::shape_predictor> predictor;
    QString error;
    dlib::matrix<dlib::rgb_pixel> chip;
    cv::Mat bgr, blob;

    // Stops at the first failure, so a landmark model that fails leaves the network untried.
    // Either failure leaves graph or predictor null, which keeps isReady false and makes error the
    // text every later print returns.
    void load(const QString& modelPath, const QString& landmarkPath) {
        predictor = sharedPredictor(landmarkPath);
        if (!predictor) {
            error = loadError(landmarkPath, landmarkName());
            return;
        }
        try {
            // One static ModelCopies for all printers; the lambda parses a file's bytes into a
            // ResNetGraph when copies needs a fresh one.
            static PrintModelFiles::ModelCopies<ResNetGraph> copies;
            auto loaded = copies.copy(modelPath, [](const QByteArray& bytes, ResNetGraph& graph) {
                graph = dlib_resnet::readGraph<FaceResNet>(
                    std::string_view(bytes.constData(), std::size_t(bytes.size())), kChipSide);
            });
            // The net is built before graph is set, so if makeNet throws, graph stays null and the
            // printer reports a broken model.
            net = loaded->makeNet();
            graph = std::move(loaded);
        } catch (const std::exception&) {
            graph.reset();
            error = loadError(modelPath, modelName());
        }
    }

    // The network's output for `pixels` (kChipSide square, 8-bit, RGB or BGR order).
    FeaturePrintResult describeChip(const cv::Mat& pixels, bool rgb) {
        // An OpenCV error, an output of the wrong size or layout, or any non-finite value all read
        // as a broken model rather than a bad image.
        cv::Mat values;
        try {
            graph->inputBlob(pixels, rgb, blob);
            net.setInput(blob);
            values = net.forward(ResNetGraph::layerName(1));  // the descriptor, layer<1>
        } catch (const cv::Exception&) {
            return {nullptr, ModelLocator::brokenText(modelName())};
        }
        if (values.total() != std::size_t(kDimension) || !values.isContinuous())
            return {nullptr, ModelLocator::brokenText(modelName())};
        std::vector<float> out(values.ptr<float>(), values.ptr<float>() + kDimension);
        for (float v : out)
            if (!std::isfinite(v)) return {nullptr, ModelLocator::brokenText(modelName())};
        return {std::make_shared<const FeaturePrint>(FeaturePrint::Kind::face, FeaturePrint::kFaceVersion,
                                                     std::move(out)),
                QString()};
    }

    // `image` as 8-bit BGR; false for an unusable image.
    bool toBgr(const cv::Mat& image) {
        // Only 8-bit images with 1, 3 or 4 channels are accepted. A 3-channel image is taken as
        // BGR and shares its pixels with bgr instead of being converted.
        if (image.empty() || image.depth() != CV_8U) return false;
        switch (image.channels()) {
            case 3:
                bgr = image;
                return true;
            case 1:
                cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
                return true;
            case 4:
                cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR);
                return true;
            default:
                return false;
        }
    }
};

FacePrinter::FacePrinter(const QString& modelPath, const QString& landmarkPath)
    : d(std::make_unique<Impl>()) {
    d->load(modelPath, landmarkPath);
}

FacePrinter::~FacePrinter() = default;

bool FacePrinter::isReady() const {
    return d->graph != nullptr && d->predictor != nullptr;
}

QString FacePrinter::error() const {
    return d->error;
}

namespace {
QString badImageText() {
    return QStringLiteral("Imagem inválida para a impressão do rosto.");
}
}  // namespace

FeaturePrintResult FacePrinter::print(const cv::Mat& image, const QRectF& faceBox) {
    if (!isReady()) return {nullptr, d->error};
    if (!d->toBgr(image)) return {nullptr, badImageText()};
    const QRectF box = faceBox.normalized();
    // The box may reach past the image, but not beyond four times its larger side: for 640×480 the
    // limit is 2560. It must also be finite and at least one pixel on each side.
    const double limit = 4.0 * std::max(image.cols, image.rows);
    if (!std::isfinite(box.left()) || !std::isfinite(box.top()) || !std::isfinite(box.right()) ||
        !std::isfinite(box.bottom()) || box.width() < 1.0 || box.height() < 1.0 ||
        std::abs(box.left()) > limit || std::abs(box.top()) > limit || box.right() > limit ||
        box.bottom() > limit)
        return {nullptr, badImageText()};

    // cv_image wraps the pixels in place, so a non-continuous view such as a region of a larger
    // Mat is copied first.
    if (!d->bgr.isContinuous()) d->bgr = d->bgr.clone();
    const dlib::cv_image<dlib::bgr_pixel> view(d->bgr);
    // dlib rectangles include their right and bottom edges, so those edges are rounded and then
    // reduced by one: a box from 10 to 110 becomes 10…109, which is 100 pixels.
    const dlib::rectangle rect(long(std::lround(box.left())), long(std::lround(box.top())),
                               long(std::lround(box.right())) - 1, long(std::lround(box.bottom())) - 1);
    // The five fitted points set the rotation and scale of the chip, a kChipSide square with a
    // kChipPadding margin. dlib's chip is in RGB order, so describeChip gets rgb true.
    const dlib::full_object_detection shape = (*d->predictor)(view, rect);
    dlib::extract_image_chip(view, dlib::get_face_chip_details(shape, kChipSide, kChipPadding), d->chip);
    return d->describeChip(dlib::toMat(d->chip), true);
}

FeaturePrintResult FacePrinter::printAlignedChip(const cv::Mat& chip) {
    if (!isReady()) return {nullptr, d->error};
    if (!d->toBgr(chip)) return {nullptr, badImageText()};
    // The chip is trusted to be aligned already. It is only resized with INTER_AREA when it is not
    // kChipSide square, and it stays in BGR order, so rgb is false.
    cv::Mat sized = d->bgr;
    if (sized.cols != kChipSide || sized.rows != kChipSide)
        cv::resize(d->bgr, sized, cv::Size(kChipSide, kChipSide), 0, 0, cv::INTER_AREA);
    return d->describeChip(sized, false);
}

namespace {

PrintModelFiles::PrinterPool<FacePrinter>& facePrinters() {
    // A few MB a printer (the weights are shared): one for each processor.
    static PrintModelFiles::PrinterPool<FacePrinter> pool{int(std::thread::hardware_concurrency())};
    return pool;
}

std::unique_ptr<FacePrinter> makeFacePrinter(const QStringList& paths) {
    return std::make_unique<FacePrinter>(paths[0], paths[1]);
}

}  // namespace

// The two file names identify the printer kind in the pool. image and faceBox are captured by
// reference and used only while run lasts.
FeaturePrintResult FacePrinter::printPooled(const cv::Mat& image, const QRectF& faceBox) {
    return facePrinters().run({modelName(), landmarkName()}, makeFacePrinter,
                              [&](FacePrinter& printer) { return printer.print(image, faceBox); });
}

// Runs a no-op through the pool so that a printer and its models exist before the first print; the
// empty result is discarded.
void FacePrinter::preparePooled() {
    facePrinters().run({modelName(), landmarkName()}, makeFacePrinter,
                       [](FacePrinter&) { return FeaturePrintResult{}; });
}
