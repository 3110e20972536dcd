#pragma once

// The enlarged cut-outs under a compare card's photo: the two largest faces
// of the analysis, or the centre of a photo without faces, cut from the
// card's image at its full resolution.
//
// Face boxes are measured on the analysed image; the image cut here is the
// same photo, upright and uncropped, at another size, so a box maps by one
// scale factor per axis. Each box grows by 0.3 of its longer side on every
// side, is clipped to the image and rounded outward to whole pixels; a cut
// smaller than 24 × 24 pixels is left out (its id stays unused). There is no
// centre crop in place of faces that were all too small.
//
// Pure; any thread.

#include <QImage>
#include <QString>
#include <vector>

#include "analysis/analysis_records.h"

struct FocusCrop {
    int id = 0;     // index of the candidate it was cut from: 0 or 1
    QString label;  // "rosto", "rosto 1", "rosto 2" or "centro"
    QImage image;   // the cut-out, one point per pixel
};

namespace FocusCrops {

constexpr int kMinimumSide = 24;

// Larger face box (width × height of pixelBounds) first; equal areas keep their order.
void sortFacesByArea(std::vector<FaceMeasurement>& faces);

// At most two crops, in candidate order. A null image gives none; an analysis
// without faces or with an empty image size gives the centre crop.
std::vector<FocusCrop> focusCrops(const QImage& image, const ImageAnalysis* analysis);

}  // namespace FocusCrops
