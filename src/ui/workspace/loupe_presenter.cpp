/*
 * Turns a photo and the loupe's zoom state into the texts, flags and colours the loupe widgets
 * display: the pill and panel texts, which bottom bar shows, the zoom controls' states and the
 * face-box strokes. It keeps no state of its own.
 */
#include "ui/workspace/loupe_presenter.h"

#include "analysis/face_metrics.h"
#include "library/file_url.h"
#include "settings/pt_br_number.h"
#include "ui/kit/color.h"
#include "ui/kit/system_color.h"
#include "ui/workspace/point_number.h"

namespace LoupePresenter {

QString fileName(const PhotoItem& item) {
    return FileUrl::lastPathComponent(item.url);
}

std::optional<QString> pillTime(const PhotoItem& item) {
    // Nothing when the date is missing or invalid; otherwise converted to local time before only
    // the time is formatted.
    if (!item.capturedAt || !item.capturedAt->isValid()) return std::nullopt;
    return PtBrNumber::locale().toString(item.capturedAt->toLocalTime().time(), QLocale::ShortFormat);
}

InfoLines infoLines(const PhotoItem& item) {
    InfoLines lines;
    lines.fileName = fileName(item);
    lines.captureTime = item.captureTimeText();
    // The score line appears only with an analysis; the score has two decimals and the count is
    // the number of detected faces.
    if (item.analysis)
        lines.scoreLine = QStringLiteral("Score ") + PointNumber::fixed(item.analysis->combinedScore(), 2) +
                          QStringLiteral(" · ") + QString::number(qulonglong(item.analysis->faces.size())) +
                          QStringLiteral(" rosto(s)");
    lines.verdict = item.verdictText();
    return lines;
}

BottomBar bottomBar(const LoupeZoom& zoom, const std::optional<QString>& groupNote) {
    // Zoom comes first: a zoomed loupe shows the controls even when there is a group note.
    if (zoom.isZoomed()) return BottomBar::controls;
    return groupNote ? BottomBar::groupNote : BottomBar::nothing;
}

QString percentText(double scale) {
    // Scale 2.5 gives "250%", with no decimals.
    return PointNumber::fixed(scale * 100, 0) + QStringLiteral("%");
}

Controls controls(const LoupeZoom& zoom, const PhotoItem& item) {
    Controls c;
    // The negated comparisons leave a button enabled when either value is NaN.
    c.zoomOutEnabled = !(zoom.minScale() >= zoom.scale());
    c.zoomInEnabled = !(zoom.scale() >= zoom.maxScale());
    c.fitEnabled = !zoom.isFitted();
    c.showsFaceControls = item.analysis && !item.analysis->faces.empty();
    c.percent = percentText(zoom.scale());
    return c;
}

FaceBoxStyle faceBoxStyle(const FaceMeasurement& face, const SharpnessMeasurement& sharpness, bool focused) {
    // A focused face is drawn in yellow at width 3, whatever the state of its eyes.
    if (focused) return {SystemColor::yellow(), 3};
    switch (FaceMetrics::faceEyeState(face.eyes, sharpness.landmarksReliable, sharpness.captureQuality,
                                      face.wearingGlasses, face.confidence)) {
        case EyeState::open:
            return {Color::white(0.85), 1.5};
        case EyeState::uncertain:
            return {SystemColor::orange(), 1.5};
        case EyeState::closed:
            return {SystemColor::red(), 1.5};
        case EyeState::unknown:
            break;
    }
    // Unknown eyes and any value outside the switch fall through to dim white.
    return {Color::white(0.45), 1.5};
}

QColor groupNoteDot(bool isKeyPhoto) {
    return isKeyPhoto ? Color::good() : Color::textSecondary();
}

}  // namespace LoupePresenter
