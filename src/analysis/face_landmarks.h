#pragma once

#include <QPointF>
#include <optional>
#include <vector>

// Points of one landmark region, normalized to the face box: x to the right,
// y upward, (0, 0) at the box's lower-left corner and (1, 1) at its upper-right.
using LandmarkPoints = std::vector<QPointF>;

// The landmark regions of one face that the measurements use. A region the
// detector did not give is absent; a present region may still be empty.
struct FaceLandmarks {
    std::optional<LandmarkPoints> leftEye;
    std::optional<LandmarkPoints> rightEye;
    std::optional<LandmarkPoints> leftPupil;
    std::optional<LandmarkPoints> rightPupil;
    std::optional<LandmarkPoints> outerLips;
    std::optional<LandmarkPoints> innerLips;
    std::optional<LandmarkPoints> leftEyebrow;
    std::optional<LandmarkPoints> rightEyebrow;
};
