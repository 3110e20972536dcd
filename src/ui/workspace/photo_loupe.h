#pragma once

// The large view of one photo: the photo fitted into the loupe area with a
// margin of 24, zoomed and panned by LoupeZoom, its face boxes, the file-name
// pill, the progress of an analysis, the information panel, and at the bottom
// the zoom controls (zoomed in) or the group note (fitted).
//
// The photo shown is, at each moment, the preview loaded for this photo, else
// the thumbnail the cache holds for it, else the placeholder. A new photo
// replaces the preview at once with the preview cache's entry (or nothing),
// and a load still running for an earlier photo is dropped when it returns,
// so another photo's image is never shown. Drawing uses pixmaps made once per
// image and size; nothing is decoded or rescaled from the full preview while
// painting a fitted photo.
//
// Zoom requests arrive through setCommand (a request is applied when it
// differs from the last one seen; the one the loupe is created with is not
// applied), the focused face through the shared FocusedFace, gestures from
// the mouse: drag to pan above 1.01, double click, Ctrl+wheel, and the pinch
// where the platform sends it. Main thread.

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <optional>

#include "analysis/photo_item.h"
#include "library/library_model_types.h"
#include "ui/kit/preview_load.h"
#include "ui/workspace/loupe_zoom.h"
#include "ui/workspace/workspace_services.h"

class FocusedFace;
class LoupeCard;
class LoupeControls;
class LoupeGroupNote;
class QVariantAnimation;
class Spinner;

class PhotoLoupe final : public QWidget {
    Q_OBJECT
  public:
    PhotoLoupe(const WorkspaceServices& services, FocusedFace& focus, const PhotoItem& item,
               std::optional<LoupeCommand> command, QWidget* parent = nullptr);
    ~PhotoLoupe() override;

    // The photo shown, or its row after a change; `changed`: what changed in
    // the row when it is the same photo. Marks change only the overlays' texts.
    void setItem(const PhotoItem& item,
                 RowChanges changed = RowChange::marks | RowChange::analysis | RowChange::organization);
    const PhotoItem& item() const { return m_item; }
    void setCommand(const std::optional<LoupeCommand>& command);
    void setShowsInfo(bool shows);
    void setGroupNote(const std::optional<QString>& note);

    const LoupeZoom& zoom() const { return m_zoom; }
    // The scale and offset on screen (they trail the zoom while animating).
    double displayedScale() const { return m_displayScale; }

    // What is drawn for the photo now.
    enum class Source { preview, thumbnail, placeholder };
    Source source() const;
    // The URL of the preview held, if any (it always belongs to the photo shown).
    std::optional<QUrl> previewUrl() const;

    // The rectangle the photo is drawn in, and a face's box on screen.
    QRectF photoRect() const;
    std::optional<QRectF> faceBoxOnScreen(const QUuid& faceID) const;

    LoupeCard* infoPanel() const { return m_info; }
    LoupeControls* controls() const { return m_controls; }
    LoupeGroupNote* groupNote() const { return m_note; }
    Spinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override { return {900, 700}; }
    // The size the layout keeps for the loupe while the window has the room.
    // It is a hint, not the widget's minimum size: in a window too small for
    // it the loupe takes the room it is given and fits the photo there,
    // instead of growing under the panels beside and below it.
    void setMinimumRoom(const QSize& room);
    QSize minimumSizeHint() const override { return m_minimumRoom; }

  Q_SIGNALS:
    // A new image was drawn for the photo (the preview arrived).
    void imageShown();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct Shown {
        QImage image;
        Source source = Source::placeholder;
    };
    Shown shownImage() const;
    const ImageAnalysis* analysis() const { return m_item.analysis ? &*m_item.analysis : nullptr; }
    void startPreview();
    // Moves the screen to the zoom's state, animated as `animation` says, and
    // brings the focused face and the overlays in line with it.
    void apply(LoupeZoom::Animation animation);
    void settle();
    void onFocusChanged();
    void refreshOverlays();
    void placeOverlays();
    const QPixmap& pixmapFor(const QImage& image, const QSizeF& drawn, bool zoomed);
    const QPixmap& shadowFor(const QSizeF& drawn);

    WorkspaceServices m_services;
    FocusedFace& m_focus;
    PhotoItem m_item;
    std::optional<LoupeCommand> m_lastCommand;
    bool m_showsInfo = false;
    QSize m_minimumRoom;
    std::optional<QString> m_groupNoteText;

    LoupeZoom m_zoom;
    double m_displayScale = 1;
    QPointF m_displayOffset;
    double m_fromScale = 1;
    QPointF m_fromOffset;
    QVariantAnimation* m_animation;

    QImage m_preview;
    QUrl m_previewUrl;
    PreviewLoad* m_previewLoad = new PreviewLoad(m_services.previews, this);
    qint64 m_lastImageKey = 0;

    struct PixmapCache {
        qint64 imageKey = 0;
        QSize size;
        QPixmap pixmap;
    };
    PixmapCache m_fitted;
    PixmapCache m_full;
    PixmapCache m_shadow;

    std::optional<QPointF> m_pressPos;
    bool m_dragging = false;
    double m_pinch = 1;

    LoupeCard* m_pill;
    LoupeCard* m_info;
    Spinner* m_spinner;
    LoupeControls* m_controls;
    LoupeGroupNote* m_note;
};
