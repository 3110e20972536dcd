/*
 * Loads every SVG in the resource folder once into a table keyed by name, then draws symbols by
 * rendering them as alpha masks and tinting the masks. Colour drawing goes through tintedImage,
 * which caches each finished image by name, pixel size, colours and mode, up to 400 images. Brush
 * drawing builds a new mask on every call. Each paint entry point first fits a centred square in
 * the rect, then sizes the mask from the painter's device ratio and world transform so the symbol
 * stays sharp when scaled.
 */
#include "ui/kit/icons.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "ui/kit/color.h"

namespace {

// whole is the SVG unchanged; primary and secondary each keep one layer by deleting the other
// layer's group.
enum class Layer { whole, primary, secondary };

const QString kResourceFolder = QStringLiteral(":/icons/symbols");

// The SVG text of a symbol, with its colour placeholder made concrete; empty
// for an unknown name.
const QByteArray& sourceOf(const QString& name) {
    // Built on the first call and kept for the life of the process. Files that fail to open are
    // skipped, and each key is the file name without its four-character extension.
    static QHash<QString, QByteArray> sources = [] {
        QHash<QString, QByteArray> all;
        const QDir folder(kResourceFolder);
        for (const QString& file : folder.entryList({QStringLiteral("*.svg")}, QDir::Files)) {
            QFile in(folder.filePath(file));
            if (!in.open(QIODevice::ReadOnly)) continue;
            QByteArray text = in.readAll();
            // Opaque black makes every painted part of the SVG fully opaque in the mask, so only
            // the alpha matters when the mask is tinted.
            text.replace("currentColor", "#000000");
            all.insert(file.chopped(4), text);
        }
        return all;
    }();
    // An unknown name returns a reference to this empty array, which callers test with isEmpty.
    static const QByteArray none;
    const auto it = sources.constFind(name);
    return it == sources.constEnd() ? none : *it;
}

bool isLayered(const QByteArray& source) {
    // A symbol counts as layered only when its text contains this exact tag.
    return source.contains("<g id=\"primary\">");
}

// The source with the other layer's group removed.
QByteArray layerSource(const QByteArray& source, Layer layer) {
    if (layer == Layer::whole) return source;
    const QByteArray other = layer == Layer::primary ? "<g id=\"secondary\">" : "<g id=\"primary\">";
    const qsizetype start = source.indexOf(other);
    if (start < 0) return source;
    // The cut runs from the other layer's opening tag through the first closing tag after it, and
    // the + 4 covers that tag's length; if either tag is missing, the source is returned whole.
    const qsizetype end = source.indexOf("</g>", start);
    if (end < 0) return source;
    QByteArray cut = source;
    cut.remove(start, end + 4 - start);
    return cut;
}

// The alpha mask of one layer, `pixels` square.
QImage renderMask(const QByteArray& source, Layer layer, int pixels) {
    QImage mask(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QSvgRenderer renderer(layerSource(source, layer));
    // An SVG that Qt cannot parse yields a fully transparent mask rather than a null image.
    if (!renderer.isValid()) return mask;
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return mask;
}

// Fills the opaque parts of `mask` with `brush` (in mask pixel coordinates).
void tint(QImage& mask, const QBrush& brush) {
    QPainter painter(&mask);
    // SourceIn keeps the mask's alpha and replaces its colour with the brush, so the tint appears
    // only where the symbol was drawn.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(mask.rect(), brush);
}

// One colour for the whole symbol; a layered symbol's mark is cut out of its shape.
QImage monochromeMask(const QByteArray& source, int pixels) {
    if (!isLayered(source)) return renderMask(source, Layer::whole, pixels);
    QImage shape = renderMask(source, Layer::secondary, pixels);
    const QImage mark = renderMask(source, Layer::primary, pixels);
    QPainter painter(&shape);
    // DestinationOut erases the shape wherever the mark is opaque, leaving a hole in the mark's
    // outline.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.drawImage(0, 0, mark);
    return shape;
}

// Both colours are written as eight hex digits, alpha included. In single-colour mode the
// secondary slot is 0, so calls that pass an ignored secondary colour share a cache entry with
// calls that pass none.
QString cacheKey(const QString& name, int pixels, QRgb primary, QRgb secondary, bool palette) {
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(name)
        .arg(pixels)
        .arg(primary, 8, 16, QLatin1Char('0'))
        .arg(secondary, 8, 16, QLatin1Char('0'))
        .arg(palette ? 1 : 0);
}

QCache<QString, QImage>& tintedCache() {
    // Each insert costs 1, so the cache holds at most 400 images and drops the least recently used
    // one first.
    static QCache<QString, QImage> cache(400);
    return cache;
}

QImage tintedImage(const QString& name, int pixels, const QColor& primary, const QColor* secondary) {
    const QByteArray& source = sourceOf(name);
    // Unknown names and sizes of zero or less return a null image without touching the cache.
    if (source.isEmpty() || pixels <= 0) return {};
    // Two-colour mode needs both a secondary colour and a layered symbol; in any other case the
    // secondary colour is ignored.
    const bool palette = secondary && isLayered(source);
    const QString key = cacheKey(name, pixels, primary.rgba(), palette ? secondary->rgba() : 0, palette);
    if (const QImage* hit = tintedCache().object(key)) return *hit;

    QImage result;
    if (palette) {
        result = renderMask(source, Layer::secondary, pixels);
        tint(result, *secondary);
        QImage mark = renderMask(source, Layer::primary, pixels);
        tint(mark, primary);
        QPainter painter(&result);
        painter.drawImage(0, 0, mark);
    } else {
        result = monochromeMask(source, pixels);
        tint(result, primary);
    }
    // The cache owns the heap copy, and the copy shares its pixel data with the image returned
    // here.
    tintedCache().insert(key, new QImage(result));
    return result;
}

// The square of `rect` in which a symbol is drawn, and its size in device pixels.
QRectF squareIn(const QRectF& rect) {
    const qreal side = std::min(rect.width(), rect.height());
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

int devicePixels(const QPainter& painter, qreal side) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Taking the larger of m11 and m12 also captures the scale under rotation: at 90° m11 is 0 and
    // m12 carries the scale.
    const qreal scale =
        std::max(std::abs(painter.worldTransform().m11()), std::abs(painter.worldTransform().m12()));
    // Example: a side of 24 at ratio 2 with a world scale of 1.5 gives ceil(72) = 72 pixels. The
    // 0.01 floor and the minimum of 1 keep a zero scale from producing an empty image.
    return std::max(1, static_cast<int>(std::ceil(side * ratio * std::max(scale, 0.01))));
}

void drawInSquare(QPainter& painter, const QRectF& square, const QImage& image) {
    if (image.isNull()) return;
    painter.save();
    // Smooth filtering, because the mask's pixel size is rounded up and seldom matches the square
    // exactly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square, image);
    painter.restore();
}

}  // namespace

namespace Icons {

QStringList names() {
    // Lists the folder itself rather than the loaded table, so a file that failed to open still
    // appears here while has() reports it absent.
    QStringList all = QDir(kResourceFolder).entryList({QStringLiteral("*.svg")}, QDir::Files);
    for (QString& name : all) name.chop(4);
    all.sort();
    return all;
}

bool has(const QString& name) {
    return !sourceOf(name).isEmpty();
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    const QRectF square = squareIn(rect);
    drawInSquare(painter, square, tintedImage(name, devicePixels(painter, square.width()), color, nullptr));
}

void paintWithBrush(QPainter& painter, const QRectF& rect, const QString& name, const QBrush& brush) {
    // A solid brush takes the cached colour path; only gradients and patterns are masked again on
    // every call.
    if (brush.style() == Qt::SolidPattern) return paint(painter, rect, name, brush.color());
    const QRectF square = squareIn(rect);
    const QByteArray& source = sourceOf(name);
    if (source.isEmpty()) return;
    const int pixels = devicePixels(painter, square.width());
    QImage mask = monochromeMask(source, pixels);
    // The brush is given in the painter's coordinates: map it onto the mask.
    QBrush mapped = brush;
    QTransform toMask;
    // Example: a 46.46 square at ratio 2 maps to 93 pixels, a scale of about 2.0017. Translating
    // by the square's origin puts its top left at the mask's 0,0. The brush's own transform is
    // applied before this mapping.
    toMask.scale(pixels / square.width(), pixels / square.height());
    toMask.translate(-square.x(), -square.y());
    mapped.setTransform(brush.transform() * toMask);
    tint(mask, mapped);
    drawInSquare(painter, square, mask);
}

void paintPalette(QPainter& painter, const QRectF& rect, const QString& name, const QColor& primary,
                  const QColor& secondary) {
    const QRectF square = squareIn(rect);
    drawInSquare(painter, square,
                 tintedImage(name, devicePixels(painter, square.width()), primary, &secondary));
}

QImage image(const QString& name, int side, const QColor& color, qreal devicePixelRatio) {
    // Example: side 16 at ratio 1.5 gives 24 pixels, and side 16 at ratio 2 gives 32.
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * devicePixelRatio)));
    QImage result = tintedImage(name, pixels, color, nullptr);
    // With the ratio set, the image lays out at side logical pixels.
    if (!result.isNull()) result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon icon(const QString& name, const QColor& color) {
    QIcon result;
    if (!has(name)) return result;
    // Sixteen renders: four sides at 1× and 2×, each in the given colour and in textTertiary, so
    // Qt can pick a close size instead of scaling far.
    for (const int side : {16, 24, 32, 48}) {
        for (const qreal ratio : {1.0, 2.0}) {
            result.addPixmap(QPixmap::fromImage(image(name, side, color, ratio)), QIcon::Normal);
            result.addPixmap(QPixmap::fromImage(image(name, side, Color::textTertiary(), ratio)),
                             QIcon::Disabled);
        }
    }
    return result;
}

qreal sideForTextSize(qreal pixelSize) {
    // Example: 13-pixel text gives round(15.6) = 16.
    return std::round(pixelSize * 1.2);
}

}  // namespace Icons
