/*
 * Implements the loupe's zoom rules as plain state changes: each operation updates scale, offset
 * and the focused face, then returns the animation the loupe should use to reach the new state.
 * Face zooms go through faceTarget, which maps a face's pixel bounds into the fitted photo rect
 * and picks a scale, and then through applyFaceZoom; the toggle request prefers the largest face.
 * Pinches and drags work relative to gestureScale and dragStart, which the matching Ended call
 * commits. Without that call, the next gesture starts from the old base.
 */
#include "ui/workspace/loupe_zoom.h"

#include <algorithm>
#include <cmath>

#include "ui/workspace/loupe_geometry.h"

LoupeZoom::LoupeZoom(double minScale, double maxScale) : m_minScale(minScale), m_maxScale(maxScale) {}

double LoupeZoom::clamped(double value) const {
    // Max is taken first, then min: with the defaults, 0.5 becomes 1 and 12 becomes 8, as long as
    // minScale ≤ maxScale.
    return std::min(std::max(value, m_minScale), m_maxScale);
}

void LoupeZoom::setScale(double v) {
    m_scale = v;
    m_gestureScale = v;
    // At or below fit the photo recentres; zooming out from 1.25 to 1, for example, drops any pan.
    if (v <= 1) {
        m_offset = QPointF();
        m_dragStart = QPointF();
    }
}

void LoupeZoom::resetZoom() {
    m_scale = 1;
    m_gestureScale = 1;
    m_offset = QPointF();
    m_dragStart = QPointF();
    m_focusedFaceID.reset();
}

void LoupeZoom::applyFaceZoom(double target, const QPointF& loupeCentre, const QPointF& faceCentre) {
    m_scale = target;
    m_gestureScale = target;
    // Scaling is about the loupe centre and the offset then moves the face centre onto it: loupe
    // centre (400, 300), face centre (500, 250) and target 2 give offset (−200, 100).
    m_offset = (loupeCentre - faceCentre) * target;
    // dragStart follows the offset, so a later drag pans from the face and not from the old pan.
    m_dragStart = m_offset;
    m_showFaceBoxes = true;
}

std::optional<LoupeZoom::FaceTarget> LoupeZoom::faceTarget(const ImageAnalysis* analysis, const QUuid& faceID,
                                                           const QSizeF& loupe) const {
    if (!analysis) return std::nullopt;
    const auto face = std::find_if(analysis->faces.begin(), analysis->faces.end(),
                                   [&](const FaceMeasurement& f) { return f.id == faceID; });
    const QSizeF image = analysis->imageSize;
    // A zero height is guarded as well as a zero width: both would divide by zero.
    if (face == analysis->faces.end() || !(image.width() > 0) || !(image.height() > 0)) return std::nullopt;

    const QRectF shown = LoupeGeometry::fittedRect(image, loupe);
    const QRectF& b = face->pixelBounds;
    // Face bounds are in analysed-image pixels; their centre is scaled into the fitted rect, whose
    // size may differ from the image's.
    const QPointF faceCentre(shown.x() + shown.width() * (b.x() + b.width() / 2) / image.width(),
                             shown.y() + shown.height() * (b.y() + b.height() / 2) / image.height());
    // The face's larger share of the image, floored at 0.08.
    const double fraction =
        std::max(kSmallestFaceFraction, std::max(b.width() / image.width(), b.height() / image.height()));
    // A 400×300 face in a 4000×3000 image is a 0.1 share, giving 5.5. A 2000-wide face (0.5) gives
    // 1.1, which is raised to 2.2. A 40-wide face is floored to 0.08 and gives 6.875.
    double target = kFaceShare / fraction;
    target = std::min(target, m_maxScale);
    target = std::max(target, kLeastFaceZoom);
    // The final clamp keeps the range rule even when kLeastFaceZoom lies outside
    // minScale…maxScale.
    target = clamped(target);
    return FaceTarget{target, QPointF(loupe.width() / 2, loupe.height() / 2), faceCentre};
}

LoupeZoom::Animation LoupeZoom::zoomToFace(const ImageAnalysis* analysis, const QUuid& faceID,
                                           const QSizeF& loupe) {
    const auto target = faceTarget(analysis, faceID, loupe);
    if (!target) return Animation::none;
    applyFaceZoom(target->scale, target->loupeCentre, target->faceCentre);
    return Animation::face;
}

LoupeZoom::Animation LoupeZoom::zoomToLargestFace(const ImageAnalysis* analysis, const QSizeF& loupe) {
    if (!analysis || analysis->faces.empty()) return Animation::none;
    const FaceMeasurement* largest = nullptr;
    double largestArea = 0;
    for (const FaceMeasurement& face : analysis->faces) {
        const double area = face.pixelBounds.width() * face.pixelBounds.height();
        // The strict > keeps the earliest face among equal areas; !largest takes the first face
        // even when its area is zero.
        if (!largest || area > largestArea) {
            largest = &face;
            largestArea = area;
        }
    }
    // Focusing the face and zooming onto it give the same state whichever
    // runs first, so the focused-face rule that follows changes nothing.
    m_focusedFaceID = largest->id;
    return zoomToFace(analysis, largest->id, loupe);
}

LoupeZoom::Animation LoupeZoom::setFocusedFace(const std::optional<QUuid>& faceID,
                                               const ImageAnalysis* analysis, const QSizeF& loupe) {
    // Equal ids, including two empty ones, change nothing, so setting the same focused face again
    // does not zoom again after a pan.
    if (faceID == m_focusedFaceID) return Animation::none;
    m_focusedFaceID = faceID;
    if (!faceID) return Animation::none;
    return zoomToFace(analysis, *faceID, loupe);
}

LoupeZoom::Animation LoupeZoom::zoomIn() {
    // One step multiplies by 1.25: 1 → 1.25 → 1.5625. At 8 the clamp holds the scale.
    setScale(clamped(m_scale * kZoomStep));
    return Animation::standard;
}

LoupeZoom::Animation LoupeZoom::zoomOut() {
    setScale(clamped(m_scale / kZoomStep));
    return Animation::standard;
}

LoupeZoom::Animation LoupeZoom::slide(double v) {
    setScale(clamped(v));
    return Animation::standard;
}

LoupeZoom::Animation LoupeZoom::toggleZoom() {
    // The threshold is 1.05 rather than 1, so a scale just off fit still toggles in.
    if (m_scale > kToggleThreshold) {
        resetZoom();
    } else {
        setScale(clamped(kToggleScale));
    }
    return Animation::standard;
}

LoupeZoom::Animation LoupeZoom::handleCommand(LoupeCommand::Kind kind, const ImageAnalysis* analysis,
                                              const QSizeF& loupe) {
    switch (kind) {
        case LoupeCommand::Kind::toggleZoom:
            if (m_scale > kToggleThreshold) {
                resetZoom();
                return Animation::standard;
            }
            // A face of an analysis without a usable image size is focused, not zoomed to.
            if (analysis && !analysis->faces.empty()) return zoomToLargestFace(analysis, loupe);
            setScale(clamped(kToggleScale));
            return Animation::standard;
        case LoupeCommand::Kind::zoomIn:
            return zoomIn();
        case LoupeCommand::Kind::zoomOut:
            return zoomOut();
        case LoupeCommand::Kind::fit:
            resetZoom();
            return Animation::standard;
    }
    // Reached only for a kind outside the listed cases.
    return Animation::none;
}

LoupeZoom::Animation LoupeZoom::photoChanged() {
    // The reset also clears the focused face, so a face id of the previous photo is not kept.
    resetZoom();
    return Animation::standard;
}

void LoupeZoom::magnifyChanged(double m) {
    // A NaN would pass through the clamp's comparisons unchanged, so non-finite magnifications are
    // dropped.
    if (!std::isfinite(m)) return;
    // m is relative to the pinch start, so it multiplies gestureScale and not the running scale:
    // gestureScale 2 and m 1.5 give 3.
    m_scale = clamped(m * m_gestureScale);
}

void LoupeZoom::magnifyEnded() {
    // Commits the pinch, so the next one multiplies from here.
    m_gestureScale = m_scale;
}

void LoupeZoom::dragChanged(const QPointF& translation) {
    // The translation is measured since the drag began, so it adds to dragStart; at fit the drag
    // is ignored.
    if (m_scale > kPanThreshold) m_offset = m_dragStart + translation;
}

void LoupeZoom::dragEnded() {
    // Commits the pan, so the next drag adds to it.
    m_dragStart = m_offset;
}
