#pragma once

// The small images of the grid, the filmstrip and the person avatars: made
// to fit `processing.thumbnailPointSize` × `processing.thumbnailScale` pixels
// with the orientation applied, kept in a cost-limited memory cache keyed by
// the file's path. A file that cannot be read gives no thumbnail and nothing
// is cached, so a later request tries again.
//
// Threads: every function may run on any thread; making a thumbnail decodes
// the file, so it belongs off the main thread (ThumbnailSource and
// PersonAvatars call it from their own pools). The cache holds no thread.

#include <QImage>
#include <QString>
#include <QUrl>
#include <atomic>

#include "ui/kit/image_memory_cache.h"

class ThumbnailCache {
  public:
    ThumbnailCache();

    static QString key(const QUrl& url);
    ImageMemoryCache& memory() { return m_memory; }
    // The cached thumbnail, or a null image; never decodes.
    QImage cached(const QUrl& url) const;
    // The cached thumbnail, else made and cached; null when the file cannot
    // be read.
    QImage cachedThumbnail(const QUrl& url);
    // Makes a thumbnail without the cache (null on failure).
    static QImage makeThumbnail(const QUrl& url);
    // Thumbnails made by this cache so far.
    int makeCount() const { return m_made.load(); }

  private:
    ImageMemoryCache m_memory;
    std::atomic<int> m_made{0};
};
