#pragma once

// Scene prints: a 512-value description of a whole photo (the pooled features of
// an ImageNet ResNet-34), compared with printDistance to find duplicates and
// bursts.
//
// Threads: a ScenePrinter is not thread-safe (the network keeps its activations
// inside). ScenePrinter::printPooled may be called from any number of threads at
// once: each call has a printer of its own for its duration, taken from a
// process-wide pool (one printer per concurrent call, about 6 MB each: the
// network's weights, about 85 MB, are read once per process and shared).

#include "platform/vision/feature_print.h"

#include <QString>
#include <memory>
#include <optional>

namespace cv {
class Mat;
}
namespace PrintModelFiles {
template <class Printer>
class PrinterPool;
}

class ScenePrinter {
  public:
    static constexpr const char* kModelFile = "resnet34_1000_imagenet_classifier.dnn";
    // Side, in pixels, of the square the whole photo is drawn into.
    static constexpr int kInputSide = 227;
    static constexpr int kDimension = 512;

    // Loads the network from the file; never throws. A missing or unreadable
    // file leaves the printer unusable, with error() saying why.
    explicit ScenePrinter(const QString& modelPath);
    ~ScenePrinter();
    ScenePrinter(const ScenePrinter&) = delete;
    ScenePrinter& operator=(const ScenePrinter&) = delete;

    bool isReady() const;
    // pt-BR; empty when ready.
    QString error() const;

    // The print of an 8-bit image (BGR, BGRA or gray; row 0 at the top). No print
    // and the reason when the printer is unusable or the image is empty or of
    // another pixel type.
    FeaturePrintResult print(const cv::Mat& image);

    // The same with a printer of the process-wide pool, whose model is found
    // through the model locator. Thread-safe.
    static FeaturePrintResult printPooled(const cv::Mat& image);

    // What share of the network's ImageNet answer for an image (drawn into its
    // square, like a print) goes to animals: the classes of fish, birds,
    // reptiles, amphibians, invertebrates and mammals, dogs and cats among
    // them (0…397), the primates (365…384) left out since a person can look
    // like one. 0…1; nothing when the printer is unusable or the image is not
    // an 8-bit image. Costs one run of the whole network, as a print does.
    std::optional<double> animalShare(const cv::Mat& image);
    // The same with a printer of the pool that printPooled uses. Thread-safe.
    static std::optional<double> animalSharePooled(const cv::Mat& image);
    // Makes one printer of that pool ahead of its first use (nothing when one
    // is idle already, the model is missing or broken). Thread-safe.
    static void preparePooled();

  private:
    static PrintModelFiles::PrinterPool<ScenePrinter>& pool();
    // Draws the image into the network's input; false when it is not an 8-bit image.
    bool setInput(const cv::Mat& image);

    struct Impl;
    std::unique_ptr<Impl> d;
};
