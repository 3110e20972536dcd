// Preview and thumbnail caches: keys, costs, limits, de-duplicated prefetch.

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "library/thumbnail_cache.h"
#include "library_test_support.h"
#include "settings/analysis_store.h"
#include "support/image_fixtures.h"

using library_test::waitUntil;

namespace {

// Writes a quadrant-pattern JPEG of the given size into dir and returns its path. A failed write
// is only a non-fatal expectation, so the path is returned either way.
QString writeJpeg(const QString& dir, const QString& name, int width, int height) {
    const QString path = dir + QLatin1Char('/') + name;
    EXPECT_TRUE(test_support::writeImage(path, test_support::quadrantPattern(width, height)));
    return path;
}

}  // namespace

// The preview key is the size, a bar, then the local path. A 2200 by 1467 RGB32 image costs 2200 ×
// 1467 × 4 = 12,909,600 bytes, and a null image still costs 1. A machine with 8 GiB maps to a 512
// MiB limit, while 64 GiB stops at 1 GiB.
TEST(ThumbnailCacheTest, KeysCostsAndLimits) {
    EXPECT_EQ(ThumbnailCache::previewKey(QUrl::fromLocalFile(QStringLiteral("/Photos/A.jpg")), 2200),
              QStringLiteral("2200|/Photos/A.jpg"));
    EXPECT_EQ(ThumbnailCache::imageCost(QImage(2200, 1467, QImage::Format_RGB32)), 12909600);
    EXPECT_EQ(ThumbnailCache::imageCost(QImage()), 1);
    constexpr std::uint64_t GiB = 1073741824ULL;
    EXPECT_EQ(ThumbnailCache::costLimitFor(8 * GiB), 536870912);
    EXPECT_EQ(ThumbnailCache::costLimitFor(64 * GiB), 1073741824);
    EXPECT_LE(ThumbnailCache::previewCache().costLimit(), 1073741824);
}

// Two entries costing 60 each exceed the limit of 100, so the older entry "a" is evicted and "b"
// stays.
TEST(ThumbnailCacheTest, MemoryCacheEvictsBeyondItsCostLimit) {
    ThumbnailCache::MemoryCache cache(100);
    const QImage image(2, 2, QImage::Format_RGB32);
    cache.insert(QStringLiteral("a"), image, 60);
    cache.insert(QStringLiteral("b"), image, 60);
    EXPECT_LE(cache.totalCost(), 100);
    EXPECT_TRUE(cache.contains(QStringLiteral("b")));
    EXPECT_FALSE(cache.contains(QStringLiteral("a")));
}

TEST(ThumbnailCacheTest, PreviewsAreOrientedBoundedAndDecodedOnce) {
    QTemporaryDir dir;
    test_support::ExifFields exif;
    // Orientation 6 turns the stored 800 by 400 image into a 400 by 800 portrait. Bounded to 200
    // pixels on the long side, that gives 100 by 200.
    exif.orientation = 6;  // stored landscape, shown portrait
    const QString path = dir.path() + QStringLiteral("/rotated.jpg");
    ASSERT_TRUE(test_support::writeImage(path, test_support::quadrantPattern(800, 400), exif));
    const QUrl url = QUrl::fromLocalFile(path);

    const QImage preview = ThumbnailCache::load(url, 200).result();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.height(), 200);
    EXPECT_EQ(preview.width(), 100);
    // A second load at the same size is served from the cache, so the decode count does not move.
    const int decodes = ThumbnailCache::decodeCount();
    EXPECT_FALSE(ThumbnailCache::load(url, 200).result().isNull());
    EXPECT_EQ(ThumbnailCache::decodeCount(), decodes);

    const QImage thumb = ThumbnailCache::thumbnail(url).result();
    ASSERT_FALSE(thumb.isNull());
    EXPECT_LE(std::max(thumb.width(), thumb.height()), 640);
    EXPECT_TRUE(ThumbnailCache::load(QUrl::fromLocalFile(dir.path() + QStringLiteral("/missing.jpg")), 200)
                    .result()
                    .isNull());
}

// "a" is asked for three times over two prefetches, yet only two decodes happen. The size comes
// from the settings so the keys checked match the ones prefetch stores.
TEST(ThumbnailCacheTest, PrefetchDecodesEachPreviewOnceAndSkipsCachedOnes) {
    QTemporaryDir dir;
    const QUrl a = QUrl::fromLocalFile(writeJpeg(dir.path(), QStringLiteral("a.jpg"), 900, 600));
    const QUrl b = QUrl::fromLocalFile(writeJpeg(dir.path(), QStringLiteral("b.jpg"), 900, 600));
    const std::int64_t size =
        AnalysisStore::read([](const AnalysisSettings& s) { return s.processing.previewMaxPixel; });
    const int before = ThumbnailCache::decodeCount();
    ThumbnailCache::prefetch({a, a, b});
    ThumbnailCache::prefetch({a, b});
    ASSERT_TRUE(waitUntil([&] {
        return ThumbnailCache::previewCache().contains(ThumbnailCache::previewKey(a, size)) &&
               ThumbnailCache::previewCache().contains(ThumbnailCache::previewKey(b, size));
    }));
    // spin lets any late duplicate decode finish before the count is checked. The third prefetch
    // finds both previews cached and decodes nothing.
    library_test::spin(200);
    EXPECT_EQ(ThumbnailCache::decodeCount() - before, 2);
    ThumbnailCache::prefetch({a, b});
    library_test::spin(100);
    EXPECT_EQ(ThumbnailCache::decodeCount() - before, 2);
}
