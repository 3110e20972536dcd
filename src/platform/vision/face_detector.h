#pragma once

// Face detection with landmarks, eye state, pupils and head pose: the vision
// layer's stand-in for the face-landmarks request.
//
// Threads: FaceDetector::detect may be called from any number of threads at
// once. Each call borrows networks of its own for its length from a set the
// process keeps (as many as the most calls ever running at once); the
// landmark model is loaded once and shared read-only. Parallelism comes from
// running photos in parallel lanes, from measuring the faces of one image side
// by side when the caller gives FaceDetectionOptions::forEach, and from
// OpenCV's parallel loops inside the networks' layers (their thread count: see
// vision_libraries.h).

#include "platform/vision/face_observation.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <opencv2/core/types.hpp>

namespace cv {
class Mat;
}

// A vision request that could not run: a model file is missing or unreadable,
// or the image is unusable. `description()` is the pt-BR text shown to the user.
class VisionError : public std::runtime_error {
  public:
    explicit VisionError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description) {}
    const QString& description() const { return m_description; }

  private:
    QString m_description;
};

struct FaceDetectionOptions {
    // How many pixels of the given image make one pixel of the photo it was
    // cut from (a close-up crop redrawn larger has upscale > 1; the photo is
    // the analysis image, or the full-resolution file for a close-up cut
    // from it). Eye judgement is gated on the face's size in those pixels.
    double upscale = 1.0;
    // Estimate yaw, pitch and roll (the most expensive per-face step).
    bool wantPose = true;
    // Yaw (radians) already measured for the face being looked at again; used by
    // the eye gate when wantPose is false.
    std::optional<double> knownYaw;
    // Report faces the animal check takes for animals instead of leaving them
    // out (for tools that measure the check).
    bool keepAnimalFaces = false;
    // Runs work(0) … work(count − 1) and returns when every call is done; the
    // calls may run at once on other threads (each then borrows networks of
    // its own) and write only their own result. The faces found in an image
    // are measured through it, in the order found whatever order the calls
    // run in; so are the detector's passes over the image (the whole image,
    // its tiles, the second looks). Empty: one after the other on the calling
    // thread. An exception
    // of a call must reach the caller of forEach.
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& work)> forEach;
};

// The face-detection service the analysis calls: an interface so that tests can
// hand the analysis observations of their own.
class FaceDetectionService {
  public:
    virtual ~FaceDetectionService() = default;
    // Faces of an 8-bit BGR image (row 0 at the top), in detection order.
    // Throws VisionError when the request cannot run; an image without faces
    // gives an empty list.
    virtual std::vector<FaceObservation> detectFaces(const cv::Mat& image,
                                                     const FaceDetectionOptions& options) const = 0;
};

namespace FaceDetector {

// Size, in pixels of the photo the face was seen at (see
// FaceDetectionOptions::upscale), of the smallest face whose eyes are judged,
// and the largest yaw (radians) at which they are.
// Below about 37 pixels an eye is three or four pixels high and neither the
// lids nor the eye-state network can be read reliably: on the labelled fixture
// faces, open eyes of 31 to 37 pixel faces read closed.
inline constexpr double kMinEyeJudgedFaceSide = 37.0;
inline constexpr double kMaxEyeJudgedYaw = 0.785398;  // 45°

// The landmark fit check. Each face is fitted from three starting boxes
// (see landmarkSpread); where the fits disagree on a region, the model did not
// find it in the pixels and its reading would be a guess. A mouth whose fits
// spread kMaxMouthFitSpread of its width or more is left out (its expression
// reads unknown), and so is an eye whose fits spread kMaxEyeFitSpread of its
// width or more (its state reads unknown). Measured on the labelled fixture
// faces: mouths and eyes the model found spread up to 0.025 and 0.065; mouths
// and eyes behind hair, turned away or blurred to a smear from 0.03 and 0.09.
inline constexpr double kMaxMouthFitSpread = 0.03;
inline constexpr double kMaxEyeFitSpread = 0.08;

// The animal check. The detector also finds some animals' faces (a cat's
// close-up scores 0.95). On a first look (upscale 1), every face at least
// kAnimalCheckMinSide pixels wide is confirmed by two signals of the face
// pass: the spread of its three landmark fits (landmarkSpread), low on
// people's faces because the model was trained on them, and, when the spread
// is kAnimalCheckSpread or more, the ImageNet network's animal share of the
// face with a fifth of its side around it (ScenePrinter::animalShare). A face
// whose share is kAnimalShare or more is left out. Without the ImageNet model
// the face is kept. Measured on the fixtures: people's faces spread up to 0.0099
// (0.029 in dark, noisy or blurred copies) with shares up to 0.08 (0.35);
// the faces of the cat and dogs spread from 0.0096 with shares from 0.97.
inline constexpr double kAnimalCheckMinSide = 60.0;
inline constexpr double kAnimalCheckSpread = 0.007;
inline constexpr double kAnimalShare = 0.6;

// Mean over the points of the root-mean-square distance of each fit's point
// from the fits' average point, as a share of `side` (the face's side in the
// fits' pixels). 0 with fewer than two fits or a side that is not positive.
double landmarkSpread(const std::vector<std::vector<cv::Point>>& fits, double side);

// The service backed by the models found through ModelLocator.
std::shared_ptr<const FaceDetectionService> standard();

// Build the standard service's models ahead of the first image, each once per
// process (a later call only looks the files up): the 68-point landmark model,
// and one instance each of the detector, eye and pose networks. Any thread; the
// two may run side by side, and beside detections, which then wait for the
// landmark model being built rather than build it again. A model that cannot
// be built is left for the detection that needs it to report.
void prepareLandmarks();
void prepareNetworks();

// Detector score (0…1 softmax of the face class) to the reported confidence:
// linear from the detector's operating threshold 0.7 (confidence 0) to 1.
float confidenceFromScore(float score);

// The square box the 68-point model expects, from a detector box (x, y, w, h in
// pixels, origin top-left): side 0.95 × (w + h) / 2, centred 0.06 × h below the
// detector box's centre.
void landmarkBoxFromDetectorBox(double x, double y, double w, double h, double& outX, double& outY,
                                double& outSide);

}  // namespace FaceDetector
