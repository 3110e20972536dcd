/*
 * Shows one photo in the loupe. It picks the best image at hand (preview, then thumbnail, then
 * placeholder) and draws it fitted, with a soft shadow and optional face boxes, under the zoom
 * transform. Overlay cards, a spinner and a bottom bar are placed over it. Inputs and gestures
 * call the LoupeZoom member, then apply animates m_displayScale and m_displayOffset from what is
 * on screen to the zoom's new state, and settle snaps them into place. The focused face is kept in
 * step with the shared FocusedFace in both directions. The shadow and the fitted and full pixmaps
 * are cached by image key and size, so animation frames reuse them.
 */
#include "ui/workspace/photo_loupe.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/placeholder_image.h"
#include "ui/kit/preview_cache.h"
#include "ui/kit/shapes.h"
#include "ui/kit/spinner.h"
#include "ui/kit/theme.h"
#include "ui/kit/thumbnail_cache.h"
#include "ui/workspace/focused_face.h"
#include "ui/workspace/loupe_card.h"
#include "ui/workspace/loupe_controls.h"
#include "ui/workspace/loupe_geometry.h"
#include "ui/workspace/loupe_group_note.h"
#include "ui/workspace/loupe_presenter.h"

namespace {

constexpr qreal kShadowRadius = 18;
constexpr qreal kShadowDrop = 8;
// Pointer travel in logical pixels before a press becomes a drag.
constexpr double kDragDistance = 10;

LoupeCard::Piece piece(const QString& text, const QFont& font, const QColor& color = Color::white()) {
    return {text, font, color};
}

}  // namespace

PhotoLoupe::PhotoLoupe(const WorkspaceServices& services, FocusedFace& focus, const PhotoItem& item,
                       std::optional<LoupeCommand> command, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_focus(focus),
      m_item(item),
      m_lastCommand(command),
      m_zoom(1.0, 8.0),
      m_animation(new QVariantAnimation(this)),
      m_pill(new LoupeCard(LoupeCard::Layout::row, QSizeF(10, 6), 8, this)),
      m_info(new LoupeCard(LoupeCard::Layout::column, QSizeF(10, 10), 3, this)),
      m_spinner(new Spinner(this)),
      m_controls(new LoupeControls(this)),
      m_note(new LoupeGroupNote(this)) {
    // The paint event fills its whole rect with the canvas first, so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
    Theme::setControlSize(m_spinner, ControlSize::small);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each frame blends the display state from the captured start toward the zoom's target, which
    // is read live, as t eases from 0 to 1.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        m_displayScale = m_fromScale + (m_zoom.scale() - m_fromScale) * t;
        m_displayOffset = m_fromOffset + (m_zoom.offset() - m_fromOffset) * t;
        update();
    });
    // Finishing snaps exactly onto the target.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { settle(); });
    // A face focused from the panels zooms the loupe onto it.
    connect(&m_focus, &FocusedFace::changed, this, &PhotoLoupe::onFocusChanged);

    connect(m_controls, &LoupeControls::zoomOutClicked, this, [this] { apply(m_zoom.zoomOut()); });
    connect(m_controls, &LoupeControls::zoomInClicked, this, [this] { apply(m_zoom.zoomIn()); });
    connect(m_controls, &LoupeControls::fitClicked, this, [this] {
        // The reset also clears the focused face, which apply then writes to the shared focus.
        m_zoom.resetZoom();
        apply(LoupeZoom::Animation::standard);
    });
    connect(m_controls, &LoupeControls::faceClicked, this,
            [this] { apply(m_zoom.zoomToLargestFace(analysis(), size())); });
    connect(m_controls, &LoupeControls::boxesToggled, this, [this](bool on) {
        m_zoom.setShowFaceBoxes(on);
        // The boxes switch changes only the painting, so no zoom is applied.
        update();
    });
    connect(m_controls, &LoupeControls::sliderMoved, this, [this](double v) { apply(m_zoom.slide(v)); });

    // The preview lookup runs before the first paint, and the overlays are built before the first
    // show.
    startPreview();
    refreshOverlays();
}

PhotoLoupe::~PhotoLoupe() {
    // The load's callback captures this, so the load is cancelled before the widget goes.
    m_previewLoad->cancel();
}

// ---- inputs
// --------------------------------------------------------------------

void PhotoLoupe::setItem(const PhotoItem& item, RowChanges changed) {
    // The id and the url are compared separately: a new url alone reloads the preview but keeps
    // the zoom.
    const bool otherPhoto = item.id != m_item.id;
    const bool otherFile = item.url != m_item.url;
    m_item = item;
    if (otherFile || otherPhoto) startPreview();
    if (otherPhoto) {
        // photoChanged resets the zoom and clears the focused face; apply also refreshes the
        // overlays.
        apply(m_zoom.photoChanged());
    } else {
        refreshOverlays();
        // The photo and its face boxes are drawn from the file and the analysis, never from the marks.
        if (otherFile || changed != RowChanges(RowChange::marks)) update();
    }
}

void PhotoLoupe::setCommand(const std::optional<LoupeCommand>& command) {
    // A command equal to the last one is not applied again; only a different value acts.
    if (command == m_lastCommand) return;
    m_lastCommand = command;
    // A change to no command is only recorded.
    if (command) apply(m_zoom.handleCommand(command->kind, analysis(), size()));
}

void PhotoLoupe::setShowsInfo(bool shows) {
    if (m_showsInfo == shows) return;
    m_showsInfo = shows;
    refreshOverlays();
}

void PhotoLoupe::setMinimumRoom(const QSize& room) {
    if (room == m_minimumRoom) return;
    m_minimumRoom = room;
    // updateGeometry makes the layout ask for the size hints again.
    updateGeometry();
}

void PhotoLoupe::setGroupNote(const std::optional<QString>& note) {
    if (m_groupNoteText == note) return;
    m_groupNoteText = note;
    refreshOverlays();
}

void PhotoLoupe::onFocusChanged() {
    // When apply itself wrote the value, the ids already match and nothing zooms twice.
    if (m_focus.value() == m_zoom.focusedFaceID()) return;
    apply(m_zoom.setFocusedFace(m_focus.value(), analysis(), size()));
}

// ---- the image
// -----------------------------------------------------------------

void PhotoLoupe::startPreview() {
    // The earlier load is dropped first, so an image for a photo passed over cannot arrive over
    // this one.
    m_previewLoad->cancel();
    // The configured size goes with the url into both the cache lookup and the load.
    const std::int64_t pixels = PreviewCache::configuredSize();
    m_previewUrl = m_item.url;
    m_preview = m_services.previews.cached(m_item.url, pixels);
    if (!m_preview.isNull()) return;

    // A load for a photo that is no longer shown was dropped by the next start.
    m_previewLoad->start(m_item.url, pixels, [this](const QImage& image) {
        // A failed load leaves the thumbnail or placeholder shown.
        if (image.isNull()) return;
        m_preview = image;
        update();
    });
}

PhotoLoupe::Shown PhotoLoupe::shownImage() const {
    // The preview counts only for the item's current url; otherwise the thumbnail shows, then the
    // placeholder.
    if (!m_preview.isNull() && m_previewUrl == m_item.url) return {m_preview, Source::preview};
    const QImage thumbnail = m_services.thumbnailCache.cached(m_item.url);
    if (!thumbnail.isNull()) return {thumbnail, Source::thumbnail};
    return {PlaceholderImage::image(), Source::placeholder};
}

PhotoLoupe::Source PhotoLoupe::source() const {
    return shownImage().source;
}

std::optional<QUrl> PhotoLoupe::previewUrl() const {
    // Gives the url only while a preview image is held.
    if (m_preview.isNull()) return std::nullopt;
    return m_previewUrl;
}

const QPixmap& PhotoLoupe::pixmapFor(const QImage& image, const QSizeF& drawn, bool zoomed) {
    // Zoomed in, the painter scales the full image itself; the pixmap is rebuilt only when the
    // image's cache key changes.
    if (zoomed) {
        // Zoomed in: the whole preview, made into a pixmap once per image.
        if (m_full.imageKey != image.cacheKey() || m_full.pixmap.isNull()) {
            m_full = {image.cacheKey(), image.size(), QPixmap::fromImage(image)};
        }
        return m_full.pixmap;
    }
    const qreal dpr = devicePixelRatioF();
    // The fitted pixmap is made at device pixels: 600×400 drawn at ratio 2 is scaled to 1200×800,
    // never below 1×1. Its ratio is set so it paints at 600×400 logical pixels.
    const QSize pixels(std::max(1, static_cast<int>(std::lround(drawn.width() * dpr))),
                       std::max(1, static_cast<int>(std::lround(drawn.height() * dpr))));
    // Rebuilt only for another image or another size, so frames at fit reuse it.
    if (m_fitted.imageKey != image.cacheKey() || m_fitted.size != pixels || m_fitted.pixmap.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(
            image.size() == pixels ? image
                                   : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(dpr);
        m_fitted = {image.cacheKey(), pixels, pixmap};
    }
    return m_fitted.pixmap;
}

const QPixmap& PhotoLoupe::shadowFor(const QSizeF& drawn) {
    const QSize size(static_cast<int>(std::ceil(drawn.width())), static_cast<int>(std::ceil(drawn.height())));
    // The shadow depends only on the rounded-up size, so images of the same size share it.
    if (m_shadow.size == size && !m_shadow.pixmap.isNull()) return m_shadow.pixmap;
    // Layers of growing rectangles approximate a soft shadow of radius 18.
    const int margin = static_cast<int>(kShadowRadius) + 2;
    QPixmap pixmap(size + QSize(2 * margin, 2 * margin));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    constexpr int kLayers = 9;
    // The per-layer opacity is set so that all nine layers stacked compound to 0.45: 1 − (1 −
    // alpha)^9 = 0.45, about 0.064 each.
    const double alpha = 1 - std::pow(1 - 0.45, 1.0 / kLayers);
    // Drawn largest first; points farther out lie in fewer layers, so the shadow fades outward.
    for (int i = kLayers; i >= 1; --i) {
        const qreal grow = kShadowRadius * i / kLayers;
        const QRectF r(margin - grow, margin - grow, size.width() + 2 * grow, size.height() + 2 * grow);
        painter.setBrush(Color::black(alpha));
        // The corner radius equals the growth, so outer layers are rounder.
        painter.drawPath(Shapes::continuousRect(r, grow));
    }
    painter.end();
    // Image key 0, since only the size matters here.
    m_shadow = {0, size, pixmap};
    return m_shadow.pixmap;
}

QRectF PhotoLoupe::photoRect() const {
    const QRectF fitted = LoupeGeometry::fittedRect(shownImage().image.size(), size());
    // Uses the same transform as painting, so the rect matches what is on screen, mid-animation
    // included.
    return LoupeGeometry::zoomTransform(size(), m_displayScale, m_displayOffset).mapRect(fitted);
}

std::optional<QRectF> PhotoLoupe::faceBoxOnScreen(const QUuid& faceID) const {
    const ImageAnalysis* a = analysis();
    if (!a) return std::nullopt;
    const QRectF fitted = LoupeGeometry::fittedRect(shownImage().image.size(), size());
    for (const FaceMeasurement& face : a->faces) {
        if (face.id != faceID) continue;
        // The face is mapped from analysed-image pixels into the fitted rect; faceBox gives
        // nothing for an image without a usable size.
        const auto box = LoupeGeometry::faceBox(face.pixelBounds, a->imageSize, fitted.size());
        if (!box) return std::nullopt;
        return LoupeGeometry::zoomTransform(size(), m_displayScale, m_displayOffset)
            .mapRect(box->translated(fitted.topLeft()));
    }
    return std::nullopt;
}

void PhotoLoupe::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::canvas());
    const Shown shown = shownImage();
    // imageShown fires once per distinct image, for example when the preview replaces the
    // thumbnail, and not on every repaint.
    if (shown.image.cacheKey() != m_lastImageKey) {
        m_lastImageKey = shown.image.cacheKey();
        Q_EMIT imageShown();
    }
    const QRectF fitted = LoupeGeometry::fittedRect(shown.image.size(), size());
    // A widget or image of zero size leaves only the canvas.
    if (fitted.isEmpty()) return;

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(LoupeGeometry::zoomTransform(size(), m_displayScale, m_displayOffset));

    const QPixmap& shadow = shadowFor(fitted.size());
    // Recovers the 20-pixel margin from the shadow's width, so the shadow surrounds the photo,
    // moved 8 down.
    const qreal margin = (shadow.width() - std::ceil(fitted.width())) / 2.0;
    painter.drawPixmap(fitted.topLeft() + QPointF(-margin, -margin + kShadowDrop), shadow);

    // Reads the display scale rather than the target, so the pixmap kind switches as the animation
    // passes 1.01.
    const bool zoomed = m_displayScale > LoupeZoom::kPanThreshold;
    const QPixmap& pixmap = pixmapFor(shown.image, fitted.size(), zoomed);
    // The source is the whole pixmap in its own pixels and the destination is the fitted rect, so
    // either pixmap fills it.
    painter.drawPixmap(fitted, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));

    const ImageAnalysis* a = analysis();
    if (!m_zoom.showFaceBoxes() || !a) return;
    painter.setBrush(Qt::NoBrush);
    for (const FaceMeasurement& face : a->faces) {
        const auto box = LoupeGeometry::faceBox(face.pixelBounds, a->imageSize, fitted.size());
        if (!box) break;  // an analysed image without a size has no boxes
        const auto style =
            LoupePresenter::faceBoxStyle(face, a->sharpness, m_zoom.focusedFaceID() == face.id);
        painter.setPen(QPen(style.color, style.lineWidth));
        painter.drawPath(Shapes::continuousRect(box->translated(fitted.topLeft()), 4));
    }
}

// ---- the zoom on screen
// ---------------------------------------------------------

void PhotoLoupe::apply(LoupeZoom::Animation animation) {
    // The zoom's focused face goes out first, so the panels follow a focus the operation set or
    // cleared; onFocusChanged ignores the echo.
    m_focus.setValue(m_zoom.focusedFaceID());
    const bool moves = m_displayScale != m_zoom.scale() || m_displayOffset != m_zoom.offset();
    // Gestures, a hidden widget or a state that does not move snap at once; any running animation
    // is stopped first, so it cannot overwrite the snapped state.
    if (animation == LoupeZoom::Animation::none || !isVisible() || !moves) {
        m_animation->stop();
        settle();
    } else {
        m_animation->stop();
        // Starting from what is on screen lets a new request made mid-animation continue from
        // there.
        m_fromScale = m_displayScale;
        m_fromOffset = m_displayOffset;
        m_animation->setDuration(animation == LoupeZoom::Animation::face ? LoupeZoom::kFaceMs
                                                                         : LoupeZoom::kStandardMs);
        m_animation->start();
    }
    // The bottom bar depends on the zoom, so the overlays refresh after each change.
    refreshOverlays();
}

void PhotoLoupe::settle() {
    m_displayScale = m_zoom.scale();
    m_displayOffset = m_zoom.offset();
    update();
}

void PhotoLoupe::refreshOverlays() {
    const QFont semibold = Theme::font(TextStyle::callout, FontWeight::semibold);
    // The pill is always built; its time is dimmed to white at 0.7.
    std::vector<LoupeCard::Piece> pill{piece(LoupePresenter::fileName(m_item), semibold)};
    if (const auto time = LoupePresenter::pillTime(m_item))
        pill.push_back(piece(*time, Theme::font(TextStyle::callout), Color::white(0.7)));
    m_pill->setPieces(std::move(pill));

    m_info->setVisible(m_showsInfo);
    // The info card is filled only while it shows.
    if (m_showsInfo) {
        const auto lines = LoupePresenter::infoLines(m_item);
        const QFont caption = Theme::font(TextStyle::caption);
        std::vector<LoupeCard::Piece> info{piece(lines.fileName, Theme::font(TextStyle::headline))};
        if (lines.captureTime) info.push_back(piece(*lines.captureTime, caption));
        if (lines.scoreLine) info.push_back(piece(*lines.scoreLine, caption));
        info.push_back(piece(lines.verdict, caption));
        m_info->setPieces(std::move(info));
    }

    m_spinner->setVisible(m_item.isAnalyzing);

    // At most one of the controls and the group note shows, chosen from the zoom and the note.
    const auto bar = LoupePresenter::bottomBar(m_zoom, m_groupNoteText);
    m_controls->setVisible(bar == LoupePresenter::BottomBar::controls);
    m_note->setVisible(bar == LoupePresenter::BottomBar::groupNote);
    if (bar == LoupePresenter::BottomBar::controls)
        m_controls->present(LoupePresenter::controls(m_zoom, m_item), m_zoom.scale(), m_zoom.minScale(),
                            m_zoom.maxScale(), m_zoom.showFaceBoxes());
    if (bar == LoupePresenter::BottomBar::groupNote) m_note->setNote(*m_groupNoteText, m_item.isKeyPhoto);
    // Contents may have changed sizes, so the overlays are placed again.
    placeOverlays();
}

void PhotoLoupe::placeOverlays() {
    m_pill->move(14, 14);
    m_info->move(16, 52);
    const int side = m_spinner->sizeHint().width();
    m_spinner->setGeometry(width() - 16 - side, 16, side, side);
    // Leaves 12-pixel margins on each side of the controls.
    m_controls->setAvailableWidth(std::max(0, width() - 2 * 12));
    // Both bottom widgets are centred 12 above the bottom edge, shown or not, so either is in
    // place when it appears.
    for (QWidget* bottom : {static_cast<QWidget*>(m_controls), static_cast<QWidget*>(m_note)}) {
        const QSize s = bottom->sizeHint();
        bottom->setGeometry((width() - s.width()) / 2, height() - 12 - s.height(), s.width(), s.height());
    }
}

void PhotoLoupe::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlay positions depend on the widget's size.
    placeOverlays();
}

// ---- gestures
// -------------------------------------------------------------------

void PhotoLoupe::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The press only arms a possible drag; nothing moves until the pointer has travelled 10
    // pixels.
    m_pressPos = event->position();
    m_dragging = false;
    event->accept();
}

void PhotoLoupe::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressPos) return QWidget::mouseMoveEvent(event);
    const QPointF translation = event->position() - *m_pressPos;
    // Within 10 pixels of the press nothing happens, so a click does not pan.
    if (!m_dragging && std::hypot(translation.x(), translation.y()) < kDragDistance) return;
    if (!m_dragging) {
        m_dragging = true;
        // A running zoom animation would overwrite the drag's display state, so it is stopped.
        m_animation->stop();
    }
    // The translation is measured from the press, so the photo catches up with the pointer at
    // once, and settle shows it without animation.
    m_zoom.dragChanged(translation);
    settle();
    event->accept();
}

void PhotoLoupe::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressPos) return QWidget::mouseReleaseEvent(event);
    // Commits the pan, so the next drag adds to it.
    if (m_dragging) m_zoom.dragEnded();
    m_pressPos.reset();
    m_dragging = false;
    event->accept();
}

void PhotoLoupe::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // Dropping the press makes the release that follows go to QWidget instead of ending a drag.
    m_pressPos.reset();
    apply(m_zoom.toggleZoom());
    event->accept();
}

void PhotoLoupe::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(event);
    // One notch is 120 units: a delta of 120 zooms by 1.25 and −240 divides by 1.5625; fractional
    // deltas give fractional powers.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    m_animation->stop();
    // setScale does not clamp, so the clamp is applied here.
    m_zoom.setScale(m_zoom.clamped(m_zoom.scale() * std::pow(LoupeZoom::kZoomStep, notches)));
    apply(LoupeZoom::Animation::none);
    event->accept();
}

bool PhotoLoupe::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
            case Qt::BeginNativeGesture:
                // The pinch's running magnification restarts at 1.
                m_pinch = 1;
                break;
            case Qt::ZoomNativeGesture:
                // Each event's value is an increment, so the increments compound: two events of
                // 0.1 give 1.21.
                m_pinch *= 1 + gesture->value();
                m_animation->stop();
                m_zoom.magnifyChanged(m_pinch);
                apply(LoupeZoom::Animation::none);
                break;
            case Qt::EndNativeGesture:
                // Commits, so the next pinch multiplies from the scale reached.
                m_zoom.magnifyEnded();
                break;
            default:
                break;
        }
        // Every native gesture is taken, including kinds not handled above.
        return true;
    }
    return QWidget::event(event);
}

void PhotoLoupe::contextMenuEvent(QContextMenuEvent* event) {
    // The menu acts on this photo with the workspace's actions.
    PhotoActionMenu::popup(m_item, m_services.actions(), event->globalPos(), this);
    event->accept();
}
