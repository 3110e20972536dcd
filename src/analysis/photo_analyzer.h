#pragma once

// First-stage analysis of one photo: decode, face pass, sharpness and exposure.
//
// Threads: every operation may run on any thread, several photos at once; the
// only state kept between calls is the lane counter (and the face-detection
// service, replaced only by tests before any analysis runs). Each call borrows
// vision networks of its own (see platform/vision/face_detector.h).
//
// Errors: analyze() throws ImageAnalysisError when the photo cannot be read or
// decoded, and VisionError when the face models cannot run (missing or broken
// model file). Both derive from std::exception and carry their pt-BR text (see
// failureText()).
//
// Cancelling: analyze() and enrich() stop at the next step (see
// analysis_cancel.h) once the cancel flag their lane installed is set, by
// throwing AnalysisCancel::Stopped, which is not an std::exception.

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/face_landmarks.h"
#include "analysis/photo_analyzer_decoding.h"
#include "platform/vision/face_detector.h"
#include "platform/vision/face_observation.h"
#include "platform/vision/feature_print.h"

// The unit of analysis work: the photo row's id, its file, and its capture date
// when it was read before the run.
struct PhotoWork {
    QUuid id;
    QUrl url;
    std::optional<QDateTime> capturedAt;
};

namespace PhotoAnalyzer {

// Wall-clock milliseconds of the stages of one analyze() call.
struct StageTimings {
    double decode = 0;             // decoding the analysis image (and the capture date)
    double faces = 0;              // the face pass
    double sharpnessExposure = 0;  // sharpness and exposure together
};

// The observations of one detection: faces with landmarks, and faces with a
// capture quality (the same faces: the vision layer measures both at once).
struct FaceDetections {
    std::vector<FaceObservation> observations;
    std::vector<FaceObservation> qualityObservations;
};

// The process-wide settings of the vision libraries (their thread counts from
// the processors the process may use and the lanes that analyse at once, our
// dnn layers; see platform/vision/vision_libraries.h). Each program that
// analyses calls it once at start-up on the main thread, before the first
// analysis; later calls do nothing.
void configureVisionLibraries(int processors, int lanes);

// The models analyze() and enrich() use, as jobs that build them ahead of the
// first photo: each builds one model once per process (a later call only looks
// its files up), never throws, and may run on any thread beside the others and
// beside analyses, which then wait for a model being built instead of building
// it again. Longest first. With a face-detection service set by a test, the
// standard service's models are left out.
std::vector<std::function<void()>> modelPreparations();

// Analyses one photo. Throws (see above); never returns a partial result.
// With `analysisImage`, the analysis image it decoded is left there, so that
// the enrichment can measure the same pixels without decoding the file again
// (enrich(analysis, image)).
ImageAnalysis analyze(const PhotoWork& work, StageTimings* timings = nullptr,
                      cv::Mat* analysisImage = nullptr);

// Faces of the analysis image, measured and with their close-ups (cut from
// the photo's file through `source` when it has more pixels; see
// closeUpPass). Throws VisionError when the first detection cannot run.
std::vector<FaceMeasurement> facePass(const cv::Mat& image, std::int64_t lane,
                                      const SourceRegionReader& source = {});

// One detection on `image`. `upscale` is how many pixels of `image` make one
// pixel of the analysis image (a redrawn close-up has more than one);
// `wantPose` false skips the head-pose estimate, `knownYaw` then stands in for
// it where the vision layer needs a yaw. Throws VisionError.
FaceDetections detectFaces(const cv::Mat& image, std::int64_t lane, double upscale = 1.0,
                           bool wantPose = true, std::optional<double> knownYaw = std::nullopt);

// A FaceMeasurement from one observation found in `image`. The expression is
// read for the observation's head pitch, or `knownPitch` when it has none (a
// close-up looked at without the pose estimate).
FaceMeasurement measureFace(const FaceObservation& observation, const cv::Mat& image, bool usedCloseUp,
                            std::optional<double> knownPitch = std::nullopt);

// Faces without a capture quality take the quality of the quality observation
// that overlaps them most (intersection over union at least 0.3).
std::vector<FaceMeasurement> mergeCaptureQuality(std::vector<FaceMeasurement> faces,
                                                 const std::vector<FaceObservation>& qualityObservations,
                                                 const cv::Mat& image);

// A second detection on a redrawn crop around a face whose shorter side is from
// 24 pixels up to below `processing.minFaceDimension`; the face unchanged when
// it is outside that range or the close-up finds nothing. The crop is cut from
// the photo's file through `source` when that gives it with more pixels than
// the analysis image has (a file larger than the analysis size), otherwise
// from `image`. Only an observation of the same face counts: its box centre
// inside the face's box and its side at least half the face's.
FaceMeasurement closeUpPass(const FaceMeasurement& face, const cv::Mat& image, std::int64_t lane,
                            const SourceRegionReader& source = {});

// Spreading requests over compute devices: this machine's vision layer runs on
// the CPU only, so the setting is read and nothing else happens.
void assignComputeDevice(std::int64_t lane);

// The next lane number from the process-wide counter; the first is 1.
std::int64_t nextLane();

// A normalized box (origin lower-left, y up) in the pixels of a W × H image
// (origin top-left, y down).
QRectF pixelBounds(const QRectF& normalizedBox, double width, double height);

// The box the glasses test reads: `bounds` (pixels, origin top-left) moved
// sideways so that its middle falls on the gap between the eyes (the nose
// bridge): halfway between the inner edges of the two eye outlines, or of the
// two brows when an eye is missing. The glasses signals compare the middle of
// the box with its sides, while the face box is centred on the detector's box,
// which on a turned head sits off the nose bridge. `bounds` unchanged when
// neither pair is there or the gap is not finite.
QRectF glassesBox(const QRectF& bounds, const FaceLandmarks& landmarks);

// The pt-BR text of an error thrown by analyze() or by anything else a lane
// runs: our own errors give their text; any other exception gives the text of
// ImageAnalysisError::cannotDecodeImage, and its what() goes to the log
// (category "vantelio.analysis", warning).
QString failureText(const std::exception& error);
// The text of a failure that carries no text of its own (an exception that is
// not an std::exception): the same as for another library's error.
QString unexpectedFailureText();

// ---------------------------------------------------------------------------
// Enrichment: the second pass, horizon and feature prints
// (photo_analyzer_enrichment.cpp). Never throws (but see Cancelling above); runs on any thread, several
// photos at once. Prints go to FeaturePrintStore::shared(), each write under the
// store's lock; settings are read one field at a time.

// A copy of `analysis` whose horizonDegrees is the horizon found in the photo's
// analysis image (absent when none is found). Also stores the photo's scene
// print under analysis.id and each face's print under its id. A photo that can
// no longer be decoded comes back unchanged and stores nothing. Returns when
// every print is in the store.
ImageAnalysis enrich(const ImageAnalysis& analysis);
// The same on the analysis image analyze() decoded for `analysis` (its
// `analysisImage`), without reading the file: the same prints and horizon.
ImageAnalysis enrich(const ImageAnalysis& analysis, const cv::Mat& image);

// The horizon angle of the analysis image, in degrees (nothing when none is
// found), after storing the scene print and the face prints.
std::optional<double> horizonAndPrints(std::int64_t lane, const cv::Mat& image,
                                       const ImageAnalysis& analysis);

// storeFacePrint for every face; two or more faces in parallel.
void storeFacePrints(const cv::Mat& image, const std::vector<FaceMeasurement>& faces, std::int64_t lane);

// The print of one face: its box enlarged by `face.printPadding`, clipped to the
// image and rounded outward; no print for a crop under 16 pixels or under
// `face.minPrintSize` in either direction. True when a print was stored.
bool storeFacePrint(const FaceMeasurement& face, const cv::Mat& image, std::int64_t lane);

// The face print of the face inside `faceBox` (pixels of `crop`); null when
// the models cannot run or the crop is unusable.
FeaturePrintPtr featurePrint(const cv::Mat& crop, const QRectF& faceBox, std::int64_t lane);

// ---------------------------------------------------------------------------

// Replaces the face-detection service (tests). nullptr restores the standard one.
void setFaceDetectionService(std::shared_ptr<const FaceDetectionService> service);

}  // namespace PhotoAnalyzer
