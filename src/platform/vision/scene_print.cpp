#include "platform/vision/scene_print.h"

#include "platform/imaging/image_scaling.h"
#include "platform/vision/model_instances.h"
#include "platform/vision/print_model_files.h"

#include "platform/vision/dlib_resnet_blocks.h"

#include <dlib/dnn.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

namespace {

using namespace dlib_resnet;

// The ImageNet ResNet-34 of dlib's model file, layer for layer.

template <typename SUBNET>
using level1 = ares<512, ares<512, ares_down<512, SUBNET>>>;
template <typename SUBNET>
using level2 = ares<256, ares<256, ares<256, ares<256, ares<256, ares_down<256, SUBNET>>>>>>;
template <typename SUBNET>
using level3 = ares<128, ares<128, ares<128, ares_down<128, SUBNET>>>>;
template <typename SUBNET>
using level4 = ares<64, ares<64, ares<64, SUBNET>>>;

using ImageNetResNet = dlib::loss_multiclass_log<
    dlib::fc<1000, dlib::avg_pool_everything<level1<level2<level3<level4<dlib::max_pool<
                       3, 3, 2, 2,
                       dlib::relu<dlib::affine<dlib::con<
                           64, 7, 7, 2, 2, dlib::input_rgb_image_sized<ScenePrinter::kInputSide>>>>>>>>>>>>;

QString modelName() {
    return QString::fromLatin1(ScenePrinter::kModelFile);
}

}  // namespace

struct ScenePrinter::Impl {
    std::unique_ptr<ImageNetResNet> net;
    QString error;
    dlib::matrix<dlib::rgb_pixel> input;
    cv::Mat resized;

    void load(const QString& path) {
        net.reset();
        error.clear();
        try {
            static PrintModelFiles::ModelCopies<ImageNetResNet> copies;
            net = copies.copy(path, [](const QByteArray& bytes, ImageNetResNet& loaded) {
                ByteStream in(bytes);
                dlib::deserialize(loaded, in);
                if (dlib::layer<1>(loaded).layer_details().get_num_outputs() != 1000)
                    throw dlib::serialization_error("unexpected classifier size");
            });
        } catch (const std::exception&) {
            // dlib reports a missing file, a truncated file and a foreign file alike.
            error = QFile::exists(path) ? ModelLocator::brokenText(modelName())
                                        : ModelLocator::missingText(modelName());
        }
    }
};

ScenePrinter::ScenePrinter(const QString& modelPath) : d(std::make_unique<Impl>()) {
    d->load(modelPath);
}

ScenePrinter::~ScenePrinter() = default;

bool ScenePrinter::isReady() const {
    return d->net != nullptr;
}

QString ScenePrinter::error() const {
    return d->error;
}

bool ScenePrinter::setInput(const cv::Mat& image) {
    if (image.empty() || image.depth() != CV_8U ||
        (image.channels() != 1 && image.channels() != 3 && image.channels() != 4))
        return false;
    // The whole image, squeezed into the network's square: prints of photos of
    // any shape compare, and a small crop or shift barely moves the print.
    d->resized = imaging::areaResize(image, cv::Size(kInputSide, kInputSide));
    if (d->resized.channels() == 1)
        cv::cvtColor(d->resized, d->resized, cv::COLOR_GRAY2BGR);
    else if (d->resized.channels() == 4)
        cv::cvtColor(d->resized, d->resized, cv::COLOR_BGRA2BGR);

    d->input.set_size(kInputSide, kInputSide);
    for (int r = 0; r < kInputSide; ++r) {
        const auto* row = d->resized.ptr<cv::Vec3b>(r);
        for (int c = 0; c < kInputSide; ++c)
            d->input(r, c) = dlib::rgb_pixel(row[c][2], row[c][1], row[c][0]);
    }
    return true;
}

FeaturePrintResult ScenePrinter::print(const cv::Mat& image) {
    if (!d->net) return {nullptr, d->error};
    if (!setInput(image)) return {nullptr, QStringLiteral("Imagem inválida para a impressão da cena.")};

    // Forward up to the global average pool; the classifier above it is not run.
    auto& pooled = dlib::layer<2>(*d->net);
    const dlib::tensor& out = pooled(d->input);
    if (out.size() != std::size_t(kDimension)) return {nullptr, ModelLocator::brokenText(modelName())};
    std::vector<float> values(out.host(), out.host() + kDimension);
    return {std::make_shared<const FeaturePrint>(FeaturePrint::Kind::scene, FeaturePrint::kSceneVersion,
                                                 std::move(values)),
            QString()};
}

std::optional<double> ScenePrinter::animalShare(const cv::Mat& image) {
    if (!d->net || !setInput(image)) return std::nullopt;
    const dlib::tensor& logits = dlib::layer<1>(*d->net)(d->input);
    if (logits.size() != 1000) return std::nullopt;
    const float* v = logits.host();
    const float top = *std::max_element(v, v + 1000);
    double all = 0, animals = 0;
    for (int i = 0; i < 1000; ++i) {
        const double e = std::exp(double(v[i]) - top);
        all += e;
        if (i <= 397 && !(i >= 365 && i <= 384)) animals += e;
    }
    return animals / all;
}

void ScenePrinter::preparePooled() {
    pool().run(
        {modelName()}, [](const QStringList& paths) { return std::make_unique<ScenePrinter>(paths[0]); },
        [](ScenePrinter&) { return FeaturePrintResult{}; });
}

PrintModelFiles::PrinterPool<ScenePrinter>& ScenePrinter::pool() {
    // About 110 MB a printer. Half the processors' worth: with fewer, the lanes
    // queue here and eight lanes run under four times one; with six lanes the
    // whole run stays under 1.2 GiB of 24-MP photos.
    static PrintModelFiles::PrinterPool<ScenePrinter> printers(int(std::thread::hardware_concurrency() / 2));
    return printers;
}

FeaturePrintResult ScenePrinter::printPooled(const cv::Mat& image) {
    return pool().run(
        {modelName()}, [](const QStringList& paths) { return std::make_unique<ScenePrinter>(paths[0]); },
        [&](ScenePrinter& printer) { return printer.print(image); });
}

std::optional<double> ScenePrinter::animalSharePooled(const cv::Mat& image) {
    std::optional<double> share;
    pool().run(
        {modelName()}, [](const QStringList& paths) { return std::make_unique<ScenePrinter>(paths[0]); },
        [&](ScenePrinter& printer) {
            share = printer.animalShare(image);
            return FeaturePrintResult{};
        });
    return share;
}
