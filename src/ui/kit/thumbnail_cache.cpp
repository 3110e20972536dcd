/*
 * Makes thumbnails by decoding the file at a pixel side read from the analysis settings, and keeps
 * them in a cost-limited memory cache keyed by the file's path. cached only reads the cache.
 * cachedThumbnail reads it, makes the thumbnail on a miss, and stores only non-null results, so a
 * file that failed is decoded again on the next request.
 */
#include "ui/kit/thumbnail_cache.h"

#include <algorithm>

#include "library/file_url.h"
#include "library/lightroom_handoff.h"
#include "platform/imaging/image_decoder.h"
#include "platform/imaging/qimage_conversion.h"
#include "settings/analysis_store.h"

ThumbnailCache::ThumbnailCache() : m_memory(ImageMemoryCache::machineCostLimit()) {}

QString ThumbnailCache::key(const QUrl& url) {
    return FileUrl::path(url);
}

QImage ThumbnailCache::cached(const QUrl& url) const {
    return m_memory.object(key(url));
}

QImage ThumbnailCache::makeThumbnail(const QUrl& url) {
    const double points =
        AnalysisStore::read([](const AnalysisSettings& s) { return s.processing.thumbnailPointSize; });
    const double scale =
        AnalysisStore::read([](const AnalysisSettings& s) { return s.processing.thumbnailScale; });
    const double side = points * scale;
    // The side is points × scale, for example 64 × 2 = 128 pixels; it is capped at 16384, and a
    // zero or negative product gives 1 pixel.
    const int pixels = side > 0 ? static_cast<int>(std::min(side, 16384.0)) : 1;
    const QString path = FileUrl::path(url);
    const imaging::ImageResult result = imaging::thumbnail(path, pixels, LightroomHandoff::isRawFile(path));
    return result ? imaging::toQImage(result.image) : QImage();
}

QImage ThumbnailCache::cachedThumbnail(const QUrl& url) {
    const QString k = key(url);
    QImage image = m_memory.object(k);
    if (!image.isNull()) return image;
    // Counted before the decode, so attempts that yield a null image are counted too.
    ++m_made;
    image = makeThumbnail(url);
    if (!image.isNull()) m_memory.insert(k, image, ImageMemoryCache::imageCost(image));
    return image;
}
