#pragma once

// What the loupe shows besides the photo: the file-name pill, the information
// panel, the bottom bar (zoom controls or the group note), the zoom controls'
// states and the colour of each face box. Pure functions of the photo and the
// zoom state; main thread.

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/photo_item.h"
#include "ui/workspace/loupe_zoom.h"

namespace LoupePresenter {

// The last path component of the photo's URL.
QString fileName(const PhotoItem& item);
// The capture time of day (pt-BR, "14:05"); nothing without a capture date.
std::optional<QString> pillTime(const PhotoItem& item);

// The information panel, top to bottom.
struct InfoLines {
    QString fileName;
    std::optional<QString> captureTime;  // PhotoItem::captureTimeText
    std::optional<QString> scoreLine;    // "Score 0.87 · 2 rosto(s)", with an analysis only
    QString verdict;                     // PhotoItem::verdictText
};
InfoLines infoLines(const PhotoItem& item);

// What the bottom of the loupe shows.
enum class BottomBar { nothing, controls, groupNote };
BottomBar bottomBar(const LoupeZoom& zoom, const std::optional<QString>& groupNote);

// The zoom controls.
struct Controls {
    bool zoomOutEnabled = false;
    bool zoomInEnabled = false;
    bool fitEnabled = false;
    bool showsFaceControls = false;  // "Rosto" and "Caixas"
    QString percent;                 // "250%"
};
Controls controls(const LoupeZoom& zoom, const PhotoItem& item);
QString percentText(double scale);

// The stroke of one face box.
struct FaceBoxStyle {
    QColor color;
    double lineWidth = 1.5;
    bool operator==(const FaceBoxStyle&) const = default;
};
FaceBoxStyle faceBoxStyle(const FaceMeasurement& face, const SharpnessMeasurement& sharpness, bool focused);

// The dot of the group note: good for the key photo, else textSecondary.
QColor groupNoteDot(bool isKeyPhoto);

}  // namespace LoupePresenter
