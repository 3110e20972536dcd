/*
 * Shows the current photo over the whole widget on a dark veil and keeps it in step with the
 * library model. The constructor connects selection and item changes to follow, which resets the
 * preview only when the photo's URL changed, and lights-level changes to followLevel, which
 * records each level above 0 in m_drawnLevel. Show and hide events start and drop the preview
 * load, so loading runs only while the view is visible. paintEvent draws the veil, the shadowed
 * photo from shownImage's fallback chain, the info panel and the marks capsule, each layer over
 * the one before.
 */
#include "ui/culling/lights_out_view.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "library/file_url.h"
#include "library/library_model.h"
#include "library/workspace_state.h"
#include "ui/culling/fitted_image.h"
#include "ui/kit/color.h"
#include "ui/kit/image_placement.h"
#include "ui/kit/marks_badge.h"
#include "ui/kit/placeholder_image.h"
#include "ui/kit/preview_cache.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"
#include "ui/kit/thumbnail_cache.h"

namespace {

// A soft shadow of black at `opacity` spreading `radius` around `rect`.
void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, qreal opacity) {
    // Twelve rounded rings are drawn from the outermost inward; ring i grows the rect by
    // radius*i/12 with alpha opacity*fall²/3, where fall = 1 - i/13. The rings overlap, so the
    // darkness adds up toward the photo. With radius 24 and opacity 0.6, the outer ring spreads 24
    // px at about 0.0012 and the inner ring spreads 2 px at about 0.17.
    constexpr int kLayers = 12;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = kLayers; i >= 1; --i) {
        const qreal spread = radius * i / kLayers;
        const qreal fall = 1.0 - static_cast<qreal>(i) / (kLayers + 1);
        painter.setBrush(Color::black(opacity * fall * fall / 3));
        painter.drawPath(Shapes::continuousRect(rect.adjusted(-spread, -spread, spread, spread), spread));
    }
    painter.restore();
}

}  // namespace

LightsOutView::LightsOutView(const CullingServices& services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    // At level 1 the veil is only 0.82 black, so what lies beneath must still be painted and the
    // widget cannot claim to cover its area opaquely.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    LibraryModel& model = m_services.model;
    connect(&model, &LibraryModel::selectionChanged, this, &LightsOutView::follow);
    connect(&model, &LibraryModel::itemsChanged, this, &LightsOutView::follow);
    WorkspaceState& workspace = model.workspace();
    connect(&workspace, &WorkspaceState::lightsLevelChanged, this, &LightsOutView::followLevel);
    // Picks up the level already set when the view is built. If that level is 0, the default of 1
    // stays.
    followLevel();
    // The switch only changes what paintEvent draws, so a repaint is enough. qOverload picks the
    // no-argument update.
    connect(&workspace, &WorkspaceState::showsLoupeInfoChanged, this, qOverload<>(&QWidget::update));
}

LightsOutView::~LightsOutView() {
    // Stops a load still running, whose completion lambda captures this.
    cancelLoad();
}

double LightsOutView::veilOpacity(int level) {
    // Only level 1 lets the interface show through; any other value gives opaque black.
    return level == 1 ? 0.82 : 1.0;
}

int LightsOutView::margin(int level) {
    // Level 1 keeps 60 px around the photo; any other level keeps 24.
    return level == 1 ? 60 : 24;
}

QImage LightsOutView::shownImage() const {
    // Fallback order: the loaded preview, then the thumbnail cached for m_url, then the
    // placeholder. This way something shows while the preview is still loading.
    if (!m_preview.isNull()) return m_preview;
    if (!m_url.isEmpty()) {
        const QImage thumbnail = m_services.thumbnailCache.cached(m_url);
        if (!thumbnail.isNull()) return thumbnail;
    }
    return PlaceholderImage::image();
}

QRectF LightsOutView::photoRect() const {
    // Uses m_drawnLevel rather than the live level, so the photo keeps its margin while fading out
    // at 0. An 800×600 widget at level 1 gives an area of 680×480 at (60,60), and ImagePlacement
    // fits the image into it. A widget narrower or shorter than twice the margin yields an empty
    // rect.
    const int inset = margin(m_drawnLevel);
    const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QImage image = shownImage();
    if (area.isEmpty() || image.isNull()) return {};
    return ImagePlacement::placed(image.size(), area);
}

QStringList LightsOutView::infoLines() const {
    const PhotoItem* item = m_services.model.currentItem();
    if (!item || !m_services.model.workspace().showsLoupeInfo()) return {};
    // The file name always comes first, the capture time only when the item has one, and the
    // verdict last, so there are two or three lines.
    QStringList lines{FileUrl::lastPathComponent(item->url)};
    if (const auto time = item->captureTimeText()) lines << *time;
    lines << item->verdictText();
    return lines;
}

void LightsOutView::follow() {
    const PhotoItem* item = m_services.model.currentItem();
    const QUrl url = item ? item->url : QUrl();
    // Comparing URLs means item updates that keep the same photo repaint without dropping the
    // preview. While hidden, only the URL is recorded; showEvent loads later.
    if (url != m_url) {
        m_url = url;
        m_preview = QImage();
        if (isVisible()) loadPreview();
    }
    update();
}

void LightsOutView::followLevel() {
    // At 0 the layer fades out: the photo keeps its place and the veil its darkness meanwhile.
    const int level = m_services.model.workspace().lightsLevel();
    // A level of 0 leaves m_drawnLevel untouched, which is what paintEvent and photoRect keep
    // drawing during the fade.
    if (level > 0) m_drawnLevel = level;
    update();
}

void LightsOutView::loadPreview() {
    // Cancelling first means only the newest load's callback can set m_preview.
    cancelLoad();
    const PhotoItem* item = m_services.model.currentItem();
    if (!item) return;
    const QUuid id = item->id;
    m_url = item->url;
    // What the cache holds shows at once, so the previous photo's preview never stays.
    m_preview = m_services.previews.cached(m_url, PreviewCache::configuredSize());
    if (!m_preview.isNull()) {
        // On a cache hit, neighbours are prefetched at once; on a miss, only after the preview
        // arrives.
        m_services.model.prefetchNeighbours(id);
        update();
        return;
    }
    // The lambda captures the photo's id at start, so the prefetch targets the photo this load was
    // for.
    m_previewLoad->start(m_url, std::nullopt, [this, id](const QImage& image) {
        m_preview = image;
        update();
        m_services.model.prefetchNeighbours(id);
    });
    // Repaints on a miss too, so the thumbnail or placeholder of the new photo replaces the old
    // one at once.
    update();
}

void LightsOutView::cancelLoad() {
    m_previewLoad->cancel();
}

void LightsOutView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const PhotoItem* item = m_services.model.currentItem();
    // follow skips loading while hidden, so the current photo is read afresh before loading.
    m_url = item ? item->url : QUrl();
    loadPreview();
}

void LightsOutView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelLoad();
    // Drops the preview and m_image's state, so a later show starts again from the caches.
    m_preview = QImage();
    m_image.clear();
}

void LightsOutView::mousePressEvent(QMouseEvent* event) {
    WorkspaceState& workspace = m_services.model.workspace();
    // Any left click while lit turns the lights off. Every press is accepted so it does not
    // propagate to the parent.
    if (event->button() == Qt::LeftButton && workspace.lightsLevel() != 0) workspace.setLightsLevel(0);
    event->accept();
}

void LightsOutView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The veil is drawn even when there is no current item; then nothing else is.
    painter.fillRect(rect(), Color::black(veilOpacity(m_drawnLevel)));
    const PhotoItem* item = m_services.model.currentItem();
    if (!item) return;

    const QRectF target = photoRect();
    if (!target.isEmpty()) {
        // The shadow goes first so the photo covers its centre.
        paintShadow(painter, target, 24, 0.6);
        m_image.draw(painter, target, shownImage(), FittedImage::Mode::fit);
    }

    const QStringList lines = infoLines();
    if (!lines.isEmpty()) {
        const QFont headline = Theme::font(TextStyle::headline);
        const QFont caption = Theme::font(TextStyle::caption);
        const QFontMetricsF headlineMetrics(headline);
        const QFontMetricsF captionMetrics(caption);
        // The panel is the widest line plus 10 px padding on each side; its height sums the line
        // heights, 4 px apart. A 20 px headline and two 15 px captions give 58, so the panel is 78
        // tall.
        qreal width = 0;
        qreal height = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QFontMetricsF& metrics = i == 0 ? headlineMetrics : captionMetrics;
            width = std::max(width, metrics.horizontalAdvance(lines[i]));
            height += metrics.height() + (i > 0 ? 4 : 0);
        }
        const QRectF panel(20, 20, width + 20, height + 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::black(0.55));
        painter.drawPath(Shapes::continuousRect(panel, 8));
        painter.setPen(Color::white());
        qreal y = panel.top() + 10;
        for (int i = 0; i < lines.size(); ++i) {
            const QFontMetricsF& metrics = i == 0 ? headlineMetrics : captionMetrics;
            painter.setFont(i == 0 ? headline : caption);
            // y is the top of the line, so the ascent moves it down to the baseline.
            painter.drawText(QPointF(panel.left() + 10, y + metrics.ascent()), lines[i]);
            y += metrics.height() + 4;
        }
    }

    const MarksBadgeContent marks = MarksBadgeContent::of(*item);
    if (!marks.isEmpty()) {
        const QSizeF size = MarksBadge::sizeFor(marks);
        // The capsule is centred horizontally and sits 20 px above the bottom, padding the badge
        // by 10 px across and 6 px down. A 100×20 badge in an 800×600 view gives a 120×32 capsule
        // at (340,548).
        const QRectF capsule(width() / 2.0 - (size.width() + 20) / 2, height() - 20 - (size.height() + 12),
                             size.width() + 20, size.height() + 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::black(0.55));
        painter.drawPath(Shapes::capsule(capsule));
        MarksBadge::paint(painter, capsule.topLeft() + QPointF(10, 6), marks);
    }
}
