#pragma once

// A thread-safe memory cache of images with a total cost limit: beyond the
// limit the least recently used entries go. The cost of an image is its
// bitmap size (width × height × 4 bytes). Any thread; returned images are
// shared, read-only copies.

#include <QCache>
#include <QImage>
#include <QString>
#include <cstdint>
#include <mutex>

class ImageMemoryCache {
  public:
    explicit ImageMemoryCache(std::int64_t costLimit);

    QImage object(const QString& key) const;  // null when absent
    bool contains(const QString& key) const;
    void insert(const QString& key, const QImage& image, std::int64_t cost);
    std::int64_t costLimit() const;
    std::int64_t totalCost() const;
    void clear();

    // width × height × 4 of the bitmap, at least 1.
    static std::int64_t imageCost(const QImage& image);
    // Physical memory / 16, at most 1 GiB (for a given memory size).
    static std::int64_t costLimitFor(std::uint64_t physicalMemory);
    // costLimitFor this machine (256 MiB when its memory is unknown).
    static std::int64_t machineCostLimit();

  private:
    mutable std::mutex m_mutex;
    mutable QCache<QString, QImage> m_cache;
};
