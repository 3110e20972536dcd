#pragma once

// Stateless measurements and rules on faces, eyes and pixels.
//
// Landmark points are normalized to the face box (origin lower-left, y up);
// face boxes and images are in pixels (origin top-left, y down). Images are
// 8-bit BGR cv::Mat (1 and 4 channels are accepted too), orientation applied.
//
// Every function is pure apart from reading settings, one field at a time
// under the snapshot lock at the moment of use, and may run on any thread,
// several at once. None fails: input that cannot be measured gives 0, false,
// `unknown` or no value.

#include <QUrl>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/face_landmarks.h"
#include "analysis/gray_bitmap.h"
#include "settings/analysis_settings.h"

struct PhotoItem;

namespace FaceMetrics {

// ---- eye openness ----------------------------------------------------------

// Eye aspect ratio: mean opening in the measuring columns divided by the eye
// width; 0 with fewer than 4 points or a degenerate width.
double eyeAspectRatio(const LandmarkPoints& eye);
// The first pupil point lies strictly inside the eye box shrunk by 12 % on
// every side. False when `closedEyes.usePupil` is off or the input is degenerate.
bool pupil(const std::optional<LandmarkPoints>& pupilRegion, const LandmarkPoints& eye);
// Pupil offset from the eye box centre in box widths/heights (y up); nothing
// when the pupil is absent/empty, the eye has fewer than 3 points or its box is
// degenerate. Does not consult `closedEyes.usePupil`.
std::optional<std::pair<double, double>> pupilOffset(const std::optional<LandmarkPoints>& pupilRegion,
                                                     const LandmarkPoints& eye);

// ---- image helpers -----------------------------------------------------------

// 8-bit gray rendering; nothing when the image is smaller than 4 × 4 or has an
// unsupported type.
std::optional<GrayBitmap> grayBitmap(const cv::Mat& image);
// The image redrawn with its long side at `longSide` pixels (each side at least
// 16). Returns the very same image (shared data) when the long side is under 2,
// the scale is within 5 % of 1, or `longSide` is not a positive finite number.
cv::Mat resizedImage(const cv::Mat& image, double longSide);

// ---- eye state -----------------------------------------------------------------

// Whether the eye rule, with `closedEyes.usePupil` off, treats a face as
// wearing glasses: it was found wearing them and at least one of its eyes reads
// open to the eye-state network (a pupil point was recorded). The glasses
// signals also fire on a closed lid's lash line. With the pupil rule on, the
// face's glasses as found apply.
bool glassesAllowance(const std::vector<EyeMeasurement>& eyes, bool wearingGlasses);
// One eye's state by the ordered eye rule (confidence gate included).
EyeState eyeVerdict(bool pupilVisible, std::optional<float> captureQuality, bool wearingGlasses, double ear,
                    float faceConfidence);
// One eye as the face rule weighs it: its state by the ordered eye rule, given
// the glasses decision the face rule makes, and whether the eye-state network
// reads it open (a pupil point was recorded, visible or not).
struct EyeReading {
    EyeState state = EyeState::unknown;
    bool networkOpen = false;
};
// The readings of a face's eyes, in order: what `faceEyeState` decides from
// (without its landmarks test); every state `unknown` below the confidence gate.
std::vector<EyeReading> eyeReadings(const std::vector<EyeMeasurement>& eyes,
                                    std::optional<float> captureQuality, bool wearingGlasses,
                                    float faceConfidence);
// The state of a face's eyes. With `closedEyes.usePupil` off, the worst of its
// eyes' states. With it on, a face showing two or more eyes reads closed when
// the rule reads every eye closed, or when the network reads none of them open
// and the face wears no glasses (with glasses: uncertain); any other closed eye
// reads uncertain. The rule's rows take the face's glasses as found. `unknown`
// when landmarks are unreliable or the face is below the confidence gate.
// Photo and person states use it too.
EyeState faceEyeState(const std::vector<EyeMeasurement>& eyes, bool landmarksReliable,
                      std::optional<float> captureQuality, bool wearingGlasses, float faceConfidence);
// The user's per-photo label (true = closed) for the URL's exact path text.
std::optional<bool> eyeOverride(const QUrl& url);
// The photo's eye state; a user label wins over every measurement.
PhotoEyeState photoEyeState(const std::vector<FaceMeasurement>& faces, bool landmarksReliable,
                            std::optional<float> captureQuality, const QUrl& url);
// The smallest EAR of the eyes of the confident faces; what an eye lesson records.
std::optional<double> lessonFaces(const std::vector<FaceMeasurement>& faces);
// Threshold learned from the lessons; nothing while a class has fewer than
// `minPerClass` lessons. Always within 0.08 … 0.36.
std::optional<double> learnedClosedEAR(const std::vector<EyeLesson>& lessons, std::int64_t minPerClass);
// The value at fraction q of the sorted list (index rounded, halves away from
// zero); 0 for an empty list.
double quantile(const std::vector<double>& values, double q);
// Eyes of one person in a photo: closed wins over uncertain over open; nothing
// when the row has no analysis or none of the person's faces.
std::optional<EyeState> personEyeState(const PersonCluster& person, const PhotoItem& item);

// ---- expression ------------------------------------------------------------------

// The expression of a face whose head pitches by `pitch` radians (negative
// looking down; nothing: taken as level); the corner lift is levelled first.
FaceExpression expression(const FaceLandmarks& landmarks, std::optional<double> pitch = std::nullopt);
// The corner lift (face-box heights) a level head would show, from the lift
// measured on a head pitched by `pitch` radians; unchanged without a pitch.
double levelledLift(double lift, std::optional<double> pitch);
// Gap between brow and top of eye (the smaller side); nothing without a usable side.
std::optional<double> browEyeGap(const FaceLandmarks& landmarks);
PhotoExpression photoExpression(const std::vector<FaceMeasurement>& faces);

// ---- sharpness and exposure ------------------------------------------------------

std::optional<QRectF> largestFaceBounds(const std::vector<FaceMeasurement>& faces);
// Mean of gx² + gy² over interior pixels (central differences); 0 for a bitmap
// under 16 × 16.
double gradientEnergy(const GrayBitmap& bitmap);
double gradientEnergy(const cv::Mat& image);
// Focus energy of an 8-bit gray image (CV_8UC1): the mean squared second
// difference along the image's weakest direction (16 directions over half a
// turn), less what the image's sensor noise (from imaging::noiseSigma) adds, times
// a fixed gain. Blur in every direction (defocus) and blur along one direction
// only (motion) both bring it down; noise does not hold it up. 0 for another
// type or under 16 × 16.
double focusEnergy(const cv::Mat& gray);
// How much of the detail of an 8-bit gray image (CV_8UC1) lies at coarser
// scales than its finest: the mean squared second difference over all
// directions of the image redrawn at half its size (area averaging), over that
// of the image itself, the sensor noise taken out of each. Independent of
// contrast: low where edges are crisp at the image's own scale, high where
// they are spread over several pixels (a smear, or a picture redrawn from fewer
// pixels), whatever their contrast. Nothing for another type, under 16 × 16,
// or without detail above the noise.
std::optional<double> detailFalloff(const cv::Mat& gray);
// Sharpness: the focus energy of the face (the sharper of eye band and padded
// face, redrawn with the face at most 80 pixels wide, or 0.4 of its width when
// that is wider, the energy then scaled back to the 80-pixel measure) or of the
// whole image when there is no face box or no face crop can be measured.
double sharpnessValue(const cv::Mat& image, const std::optional<QRectF>& faceBox);
// The photo's sharpness. Out of focus below `focus.blurScore`, and also, up to
// 1.65 × `focus.blurScore`, when the largest face's padded crop, at the
// measuring scale, has a detail falloff of at least 4.27: a smeared face whose
// contrast holds its energy up.
SharpnessMeasurement sharpness(const cv::Mat& image, const std::vector<FaceMeasurement>& faces,
                               std::optional<float> captureQuality);
ExposureMeasurement exposure(const cv::Mat& image, const std::vector<FaceMeasurement>& faces);
// Too dark by mean level, or by mean level and share of dark pixels.
bool exposureVerdict(double meanLuma, double darkFraction);

// ---- score terms -------------------------------------------------------------------

// The focus value over `focus.scoreCap`, at most 1; a quotient that is not a
// number gives 1. A photo judged out of focus earns at most the term of
// `focus.blurScore`: a smeared face whose contrast holds its energy up scores
// no better than one at the threshold.
double sharpnessTerm(const SharpnessMeasurement& sharpness);
double eyesTerm(bool hasFaces, PhotoEyeState state, bool isBlurry);
double smileTerm(PhotoExpression expression);

}  // namespace FaceMetrics
