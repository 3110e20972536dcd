/*
 * Picks up to two regions of a photo, its largest faces or else its centre, and cuts them out at
 * the image's own resolution. faceCandidates scales the analysed face boxes to the image, enlarges
 * them and labels them. focusCrops clips each candidate to the image, rounds it outward to whole
 * pixels, drops cuts that are non-finite, empty or too small, and copies the pixels.
 */
#include "ui/culling/focus_crops.h"

#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cmath>

namespace {

struct Candidate {
    QRectF rect;
    QString label;
};

// Rounding outward, forgiving the last bits of floating-point error so that
// an edge computed as 728.0000000001 stays at 728.
QRect roundOutward(const QRectF& r) {
    constexpr double kSlack = 1e-6;
    const int left = static_cast<int>(std::floor(r.left() + kSlack));
    const int top = static_cast<int>(std::floor(r.top() + kSlack));
    const int right = static_cast<int>(std::ceil(r.right() - kSlack));
    const int bottom = static_cast<int>(std::ceil(r.bottom() - kSlack));
    // QRect with two points is inclusive, hence the -1. Left 10.3 and right 50.7 give 10 and 51,
    // so the rectangle spans 10 to 50 and is 41 wide.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

std::vector<Candidate> faceCandidates(const ImageAnalysis& analysis, double width, double height) {
    // A copy is sorted so the analysis stays untouched; only the two largest faces are kept.
    std::vector<FaceMeasurement> faces = analysis.faces;
    FocusCrops::sortFacesByArea(faces);
    if (faces.size() > 2) faces.resize(2);
    // The analysed size is non-zero here because focusCrops checks it before calling.
    const double sx = width / analysis.imageSize.width();
    const double sy = height / analysis.imageSize.height();
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const QRectF& b = faces[i].pixelBounds;
        QRectF box(b.x() * sx, b.y() * sy, b.width() * sx, b.height() * sy);
        // A 100 × 60 box grows by 30 on every side, to 160 × 120.
        const double grow = 0.3 * std::max(box.width(), box.height());
        box.adjust(-grow, -grow, grow, grow);
        const QString label =
            faces.size() == 1 ? QStringLiteral("rosto") : QStringLiteral("rosto ") + QString::number(i + 1);
        out.push_back({box, label});
    }
    return out;
}

}  // namespace

void FocusCrops::sortFacesByArea(std::vector<FaceMeasurement>& faces) {
    std::stable_sort(faces.begin(), faces.end(), [](const FaceMeasurement& a, const FaceMeasurement& b) {
        return a.pixelBounds.width() * a.pixelBounds.height() >
               b.pixelBounds.width() * b.pixelBounds.height();
    });
}

std::vector<FocusCrop> FocusCrops::focusCrops(const QImage& image, const ImageAnalysis* analysis) {
    if (image.isNull()) return {};
    const double width = image.width();
    const double height = image.height();

    std::vector<Candidate> candidates;
    if (analysis && !analysis->faces.empty() && analysis->imageSize.width() > 0 &&
        analysis->imageSize.height() > 0) {
        candidates = faceCandidates(*analysis, width, height);
    } else {
        // A square of 0.3 of the shorter side, centred: for 4000 × 3000, s = 900 at (1550, 1050).
        const double s = 0.3 * std::min(width, height);
        candidates.push_back({QRectF((width - s) / 2, (height - s) / 2, s, s), QStringLiteral("centro")});
    }

    std::vector<FocusCrop> crops;
    const QRectF bounds(0, 0, width, height);
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const QRectF& r = candidates[k].rect;
        if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) ||
            !std::isfinite(r.height()))
            continue;
        const QRectF clipped = r.intersected(bounds);
        if (clipped.isEmpty()) continue;
        const QRect cut = roundOutward(clipped);
        if (cut.width() < kMinimumSide || cut.height() < kMinimumSide) continue;
        QImage pixels = image.copy(cut);
        if (pixels.isNull()) continue;
        pixels.setDevicePixelRatio(1);
        // The id is the candidate index, so a skipped candidate leaves its id unused.
        crops.push_back({static_cast<int>(k), candidates[k].label, std::move(pixels)});
    }
    return crops;
}
