#pragma once

// The zoom state of the loupe and every rule that changes it: the pinch, the
// drag, the double click, the zoom requests, the zoom onto a face, the reset
// and the change of photo. A plain value without widgets; the loupe widget
// holds one, feeds it events and the loupe size, and animates from the shown
// state to the new one as each operation says.
//
// `scale` magnifies the fitted photo about the centre of the loupe area and
// `offset` then moves it, in logical pixels (see loupe_geometry.h). Every
// operation keeps `scale` within minScale…maxScale. Outside a running pinch
// gestureScale equals scale; outside a running drag dragStart equals offset.
//
// The focused face is the face the loupe and the panels highlight: setting it
// to a face of the photo zooms onto that face; every reset clears it.

#include <QPointF>
#include <QSizeF>
#include <QUuid>
#include <optional>

#include "analysis/analysis_records.h"
#include "library/library_model_types.h"

class LoupeZoom {
  public:
    // How the loupe moves to the new state.
    enum class Animation {
        none,      // at once (gestures, or nothing changed)
        standard,  // ease-in-out over 0.15 s
        face,      // ease-in-out over 0.2 s
    };

    static constexpr double kZoomStep = 1.25;
    static constexpr double kPanThreshold = 1.01;     // drags pan only above this scale
    static constexpr double kToggleThreshold = 1.05;  // above this a toggle resets
    static constexpr double kToggleScale = 2.5;
    static constexpr double kFitMargin = 48;  // both margins of the fitted photo
    static constexpr double kFaceShare = 0.55;
    static constexpr double kSmallestFaceFraction = 0.08;
    static constexpr double kLeastFaceZoom = 2.2;
    static constexpr int kStandardMs = 150;
    static constexpr int kFaceMs = 200;

    // Requires minScale ≤ maxScale.
    explicit LoupeZoom(double minScale = 1.0, double maxScale = 8.0);

    double minScale() const { return m_minScale; }
    double maxScale() const { return m_maxScale; }
    double scale() const { return m_scale; }
    double gestureScale() const { return m_gestureScale; }
    QPointF offset() const { return m_offset; }
    QPointF dragStart() const { return m_dragStart; }
    bool showFaceBoxes() const { return m_showFaceBoxes; }
    void setShowFaceBoxes(bool on) { m_showFaceBoxes = on; }
    std::optional<QUuid> focusedFaceID() const { return m_focusedFaceID; }

    // Zoomed in: drags pan and the zoom controls show (scale above 1.01).
    bool isZoomed() const { return m_scale > kPanThreshold; }
    // Exactly fitted: scale 1 and no offset.
    bool isFitted() const { return m_scale == 1.0 && m_offset.isNull(); }
    double clamped(double value) const;

    // scale and gestureScale := v; at 1 or less the offset and drag start go
    // to zero as well. Does not clamp.
    void setScale(double v);
    // Fitted, unpanned, no focused face; the face boxes keep their switch.
    void resetZoom();
    // scale := target, offset := target × (loupe centre − face centre), boxes on.
    void applyFaceZoom(double target, const QPointF& loupeCentre, const QPointF& faceCentre);

    // The scale and offset that centre the face in the loupe, or nothing when
    // there is no analysis, no such face (the first match is used) or the
    // analysed image has no positive width or height.
    struct FaceTarget {
        double scale = 1;
        QPointF loupeCentre;
        QPointF faceCentre;
    };
    std::optional<FaceTarget> faceTarget(const ImageAnalysis* analysis, const QUuid& faceID,
                                         const QSizeF& loupe) const;

    // The zoom onto a face; nothing happens when faceTarget gives nothing.
    Animation zoomToFace(const ImageAnalysis* analysis, const QUuid& faceID, const QSizeF& loupe);
    // Focuses the largest face (the earliest of equal areas) and zooms onto it.
    Animation zoomToLargestFace(const ImageAnalysis* analysis, const QSizeF& loupe);
    // The focused-face rule: a change to a face id zooms onto it; a change to
    // none, or no change, does nothing else.
    Animation setFocusedFace(const std::optional<QUuid>& faceID, const ImageAnalysis* analysis,
                             const QSizeF& loupe);

    Animation zoomIn();
    Animation zoomOut();
    // The slider moved to v.
    Animation slide(double v);
    // The double click: reset above 1.05, else the toggle scale; never a face.
    Animation toggleZoom();
    // A zoom request; toggleZoom goes to the largest face when the photo has one.
    Animation handleCommand(LoupeCommand::Kind kind, const ImageAnalysis* analysis, const QSizeF& loupe);
    // Another photo is shown.
    Animation photoChanged();

    // Gestures (never animated). m: magnification since the pinch began;
    // translation: since the drag began.
    void magnifyChanged(double m);
    void magnifyEnded();
    void dragChanged(const QPointF& translation);
    void dragEnded();

  private:
    double m_minScale;
    double m_maxScale;
    double m_scale = 1;
    double m_gestureScale = 1;
    QPointF m_offset;
    QPointF m_dragStart;
    bool m_showFaceBoxes = false;
    std::optional<QUuid> m_focusedFaceID;
};
