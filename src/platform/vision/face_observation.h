#pragma once

// One detected face as the vision layer reports it: a plain value, copied freely
// and safe to hand between threads.
//
// Geometry:
//   boundingBox        normalized to the image the face was found in, origin at the
//                      lower-left corner, y upward; may reach beyond 0…1 at a border.
//                      It is the square the 68-point landmark model was trained on
//                      (brows to chin, ear to ear), in pixel proportions.
//   landmark points    normalized to boundingBox, (0, 0) its lower-left corner,
//                      (1, 1) its upper-right corner, y upward.
//
// "Left" and "right" name the subject's own sides: `leftEye` is the eye of the
// person's left, which lies on the image's right in a frontal face.

#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <optional>
#include <vector>

struct FaceLandmarkRegion {
    std::vector<QPointF> normalizedPoints;  // in face-box space, in outline order

    std::size_t pointCount() const { return normalizedPoints.size(); }
};

// Each region is absent when the vision layer cannot give it reliably. Eye
// regions are left out for faces whose eyes cannot be judged (too small in the
// analysed image, or turned too far); pupil regions are left out when the eye
// reads closed.
struct FaceObservationLandmarks {
    std::optional<FaceLandmarkRegion> leftEye;
    std::optional<FaceLandmarkRegion> rightEye;
    std::optional<FaceLandmarkRegion> leftPupil;   // one point: the iris centre
    std::optional<FaceLandmarkRegion> rightPupil;  // one point: the iris centre
    std::optional<FaceLandmarkRegion> outerLips;
    std::optional<FaceLandmarkRegion> innerLips;
    std::optional<FaceLandmarkRegion> leftEyebrow;
    std::optional<FaceLandmarkRegion> rightEyebrow;
};

struct FaceObservation {
    QRectF boundingBox;    // normalized, origin lower-left, y up
    float confidence = 0;  // 0…1
    std::optional<FaceObservationLandmarks> landmarks;
    std::optional<float> faceCaptureQuality;  // 0…1, see face_capture_quality.h
    std::optional<double> yaw;                // radians, positive when the face turns to the image's left
    std::optional<double> pitch;              // radians, negative when looking down
    std::optional<double> roll;               // radians
    // The animal check (see FaceDetector::kAnimalCheckSpread): the spread of
    // the landmark fits, and the ImageNet animal share when it was asked.
    float landmarkSpread = 0;
    std::optional<float> animalShare;
};
