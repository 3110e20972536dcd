#pragma once

// Face prints: a 128-value description of a person's face (dlib's face
// recognition ResNet on a chip aligned with its 5-point landmark model),
// compared with printDistance to cluster people.
//
// Threads: a FacePrinter is not thread-safe (the network keeps its activations
// inside). FacePrinter::printPooled may be called from any number of threads at
// once: each call has a printer of its own for its duration, taken from a
// process-wide pool (a few MB each: the network's weights, about 22 MB, are
// read once per process and shared). The landmark model is loaded once per
// file and shared read-only.

#include "platform/vision/feature_print.h"

#include <QRectF>
#include <QString>
#include <memory>

namespace cv {
class Mat;
}

class FacePrinter {
  public:
    static constexpr const char* kModelFile = "dlib_face_recognition_resnet_model_v1.dat";
    static constexpr const char* kLandmarkFile = "shape_predictor_5_face_landmarks.dat";
    // Side of the aligned face chip the network reads.
    static constexpr int kChipSide = 150;
    static constexpr int kDimension = 128;

    // Loads both models; never throws. A missing or unreadable file leaves the
    // printer unusable, with error() saying why.
    FacePrinter(const QString& modelPath, const QString& landmarkPath);
    ~FacePrinter();
    FacePrinter(const FacePrinter&) = delete;
    FacePrinter& operator=(const FacePrinter&) = delete;

    bool isReady() const;
    // pt-BR; empty when ready.
    QString error() const;

    // The print of the face inside `faceBox` (pixels of `image`, origin top-left;
    // the square box of a face detector, brows to chin). The face is aligned on
    // its eye corners and nose and drawn into a chip; chip pixels outside the
    // image are black. `image` is 8-bit BGR, BGRA or gray, row 0 at the top.
    FeaturePrintResult print(const cv::Mat& image, const QRectF& faceBox);

    // The print of a face chip that is already aligned (kChipSide square).
    FeaturePrintResult printAlignedChip(const cv::Mat& chip);

    // The same with a printer of the process-wide pool, whose models are found
    // through the model locator. Thread-safe.
    static FeaturePrintResult printPooled(const cv::Mat& image, const QRectF& faceBox);
    // Makes one printer of that pool ahead of its first use (nothing when one
    // is idle already, a model is missing or broken). Thread-safe.
    static void preparePooled();

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
