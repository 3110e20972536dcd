/*
 * Keeps images in a QCache behind one mutex, and every public member takes that lock before it
 * touches the cache. object returns a copy of the stored image. insert hands a heap copy of the
 * image to QCache, which owns it from then on. The static helpers supply the numbers that callers
 * pass in: imageCost gives an entry's cost, and costLimitFor and machineCostLimit give the limit
 * for the constructor.
 */
#include "ui/kit/image_memory_cache.h"

#include <algorithm>

#include "library/machine_capacity.h"

// A limit of zero or below is raised to 1, so the cache never has a maximum cost of zero or less.
ImageMemoryCache::ImageMemoryCache(std::int64_t limit)
    : m_cache(static_cast<qsizetype>(std::max<std::int64_t>(limit, 1))) {}

QImage ImageMemoryCache::object(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const QImage* image = m_cache.object(key);
    return image ? *image : QImage();
}

bool ImageMemoryCache::contains(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return m_cache.contains(key);
}

void ImageMemoryCache::insert(const QString& key, const QImage& image, std::int64_t cost) {
    std::lock_guard lock(m_mutex);
    // A cost below 1 is raised to 1, so every entry counts against the limit. QCache owns the new
    // copy and deletes it when it evicts it.
    m_cache.insert(key, new QImage(image), static_cast<qsizetype>(std::max<std::int64_t>(cost, 1)));
}

std::int64_t ImageMemoryCache::costLimit() const {
    std::lock_guard lock(m_mutex);
    return m_cache.maxCost();
}

std::int64_t ImageMemoryCache::totalCost() const {
    std::lock_guard lock(m_mutex);
    return m_cache.totalCost();
}

void ImageMemoryCache::clear() {
    std::lock_guard lock(m_mutex);
    m_cache.clear();
}

std::int64_t ImageMemoryCache::imageCost(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return 1;
    // The product is widened to int64 before multiplying, so large sizes cannot overflow int. For
    // example, a 100 × 50 image costs 20000.
    return static_cast<std::int64_t>(image.width()) * image.height() * 4;
}

std::int64_t ImageMemoryCache::costLimitFor(std::uint64_t physicalMemory) {
    constexpr std::uint64_t kMax = 1073741824ULL;
    // For example, 8 GiB of memory gives 512 MiB, and 16 GiB or more reaches the 1 GiB cap.
    return static_cast<std::int64_t>(std::min(physicalMemory / 16, kMax));
}

std::int64_t ImageMemoryCache::machineCostLimit() {
    const std::uint64_t memory = MachineCapacity::physicalMemory();
    // Zero means the memory size is unknown, so the fixed 256 MiB limit is used instead.
    return memory == 0 ? 268435456 : costLimitFor(memory);
}
