#pragma once

// The yes/no problems of a photo row, derived from its analysis with the
// thresholds in effect. Callers: applying results and re-scoring (main thread).

#include "analysis/analysis_records.h"

struct PhotoFlags {
    PhotoEyeState photoEyeState = PhotoEyeState::unknown;
    bool hasClosedEyes = false;     // mixed or closed
    bool hasUncertainEyes = false;  // uncertain
    bool isOutOfFocus = false;
    bool isTooDark = false;
    bool isTooBright = false;
    bool hasLookingAway = false;
    bool hasProfile = false;  // profile or looking down
    bool hasCroppedFace = false;
    bool isTilted = false;  // false until the horizon is measured
    PhotoExpression expression = PhotoExpression::unknown;

    static PhotoFlags derive(const ImageAnalysis& analysis);
};

// A horizon angle present and at least `face.horizonDegrees` off level.
bool isTiltedHorizon(const std::optional<double>& horizonDegrees);
// At least one face of the analysis is cropped by the image border.
bool anyFaceCropped(const ImageAnalysis& analysis);
