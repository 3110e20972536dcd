#pragma once

// The selected photo alone over the whole window, the rest of the interface
// behind a veil: nearly black at level 1, black at level 2. Culling keys keep
// working meanwhile; a click on the veil turns the lights back on, and the
// view keeps the look of the last level while it fades out.
//
// The photo shows at once from what the caches hold (the preview, else the
// thumbnail, else the placeholder) and its preview is loaded by ticket: a
// load that finishes after the photo changed or the view was hidden is
// dropped. With the information switch on, the file name, capture time and
// verdict line sit in the top-left corner; the photo's marks sit at the
// bottom. Main thread.

#include <QImage>
#include <QUrl>
#include <QWidget>

#include "ui/culling/culling_services.h"
#include "ui/culling/fitted_image.h"
#include "ui/kit/preview_load.h"

class LightsOutView final : public QWidget {
    Q_OBJECT
  public:
    explicit LightsOutView(const CullingServices& services, QWidget* parent = nullptr);
    ~LightsOutView() override;

    // The veil's opacity and the margin around the photo at a level (any
    // level other than 1 is drawn as 2).
    static double veilOpacity(int level);
    static int margin(int level);

    const QImage& preview() const { return m_preview; }
    QImage shownImage() const;
    // The rectangle the photo is drawn in (tests and the info panel).
    QRectF photoRect() const;
    // The lines of the information panel; empty while it is off or no photo is shown.
    QStringList infoLines() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void follow();
    void followLevel();
    void loadPreview();
    void cancelLoad();

    CullingServices m_services;
    QUrl m_url;  // the photo the preview belongs to
    QImage m_preview;
    PreviewLoad* m_previewLoad = new PreviewLoad(m_services.previews, this);
    FittedImage m_image;
    int m_drawnLevel = 1;  // the last level above 0: what a fade-out still shows
};
