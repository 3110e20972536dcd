#include "platform/vision/scene_print.h"

#include "platform/imaging/image_scaling.h"
#include "platform/vision/model_instances.h"
#include "platform/vision/print_model_files.h"

#include "platform/vision/dlib_net_reader.h"
#include "platform/vision/resnet_graph.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

namespace {

using ImageNetResNet = dlib_resnet::ImageNetResNet<ScenePrinter::kInputSide>;

QString modelName() {
    return QString::fromLatin1(ScenePrinter::kModelFile);
}

}  // namespace

struct ScenePrinter::Impl {
    // The network's layers (weights shared with every printer) and this
    // printer's own network made from them; null when the model failed to load.
    std::unique_ptr<ResNetGraph> graph;
    cv::dnn::Net net;
    QString error;
    cv::Mat resized, blob;
    std::vector<cv::Mat> outputs;

    void load(const QString& path) {
        graph.reset();
        error.clear();
        try {
            static PrintModelFiles::ModelCopies<ResNetGraph> copies;
            auto loaded = copies.copy(path, [](const QByteArray& bytes, ResNetGraph& graph) {
                graph = dlib_resnet::readGraph<ImageNetResNet>(
                    std::string_view(bytes.constData(), std::size_t(bytes.size())), kInputSide);
            });
            net = loaded->makeNet();
            graph = std::move(loaded);
        } catch (const std::exception&) {
            graph.reset();
            error = QFile::exists(path) ? ModelLocator::brokenText(modelName())
                                        : ModelLocator::missingText(modelName());
        }
    }

    // The output of layer<index> (1 or 2) of the dlib network for the input
    // set, or nothing when the network refuses to run. Both are computed every
    // time (the classifier costs next to nothing): a network asked for other
    // outputs than the last time lays out its memory again.
    std::optional<cv::Mat> forward(std::size_t index) {
        static const std::vector<cv::String> names{ResNetGraph::layerName(1), ResNetGraph::layerName(2)};
        try {
            net.forward(outputs, names);
        } catch (const cv::Exception&) {
            return std::nullopt;
        }
        if (outputs.size() != names.size()) return std::nullopt;
        return outputs[index == 1 ? 0 : 1];
    }
};

ScenePrinter::ScenePrinter(const QString& modelPath) : d(std::make_unique<Impl>()) {
    d->load(modelPath);
}

ScenePrinter::~ScenePrinter() = default;

bool ScenePrinter::isReady() const {
    return d->graph != nullptr;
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
    d->graph->inputBlob(d->resized, false, d->blob);
    d->net.setInput(d->blob);
    return true;
}

FeaturePrintResult ScenePrinter::print(const cv::Mat& image) {
    if (!d->graph) return {nullptr, d->error};
    if (!setInput(image)) return {nullptr, QStringLiteral("Imagem inválida para a impressão da cena.")};

    // The global average pool's output.
    const std::optional<cv::Mat> out = d->forward(2);
    if (!out || out->total() != std::size_t(kDimension) || !out->isContinuous())
        return {nullptr, ModelLocator::brokenText(modelName())};
    std::vector<float> values(out->ptr<float>(), out->ptr<float>() + kDimension);
    return {std::make_shared<const FeaturePrint>(FeaturePrint::Kind::scene, FeaturePrint::kSceneVersion,
                                                 std::move(values)),
            QString()};
}

std::optional<double> ScenePrinter::animalShare(const cv::Mat& image) {
    if (!d->graph || !setInput(image)) return std::nullopt;
    const std::optional<cv::Mat> logits = d->forward(1);
    if (!logits || logits->total() != 1000 || !logits->isContinuous()) return std::nullopt;
    const float* v = logits->ptr<float>();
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
    // About 6 MB a printer (its activations; the weights are shared): one for
    // each processor, so the lanes do not queue here.
    static PrintModelFiles::PrinterPool<ScenePrinter> printers{int(std::thread::hardware_concurrency())};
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
