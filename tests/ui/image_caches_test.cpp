// Preview and thumbnail caches: keys, costs, limits, bounded and
// de-duplicated prefetch, orientation and size of what they decode.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "support/image_fixtures.h"
#include "ui/kit/placeholder_image.h"
#include "ui/kit/preview_cache.h"
#include "ui/kit/preview_load.h"
#include "ui/kit/thumbnail_cache.h"

namespace {

// The path is returned even when writing failed. EXPECT is used because gtest's ASSERT cannot be
// used in a function that returns a value.
QString writeJpeg(const QString& dir, const QString& name, int width, int height) {
    const QString path = dir + QLatin1Char('/') + name;
    EXPECT_TRUE(test_support::writeImage(path, test_support::quadrantPattern(width, height)));
    return path;
}

}  // namespace

TEST(ImageCachesTest, KeysCostsAndLimits) {
    // A preview key is the requested size, a bar and the local path, so one file at two sizes
    // makes two entries.
    EXPECT_EQ(PreviewCache::key(QUrl::fromLocalFile(QStringLiteral("/Photos/A.jpg")), 2200),
              QStringLiteral("2200|/Photos/A.jpg"));
    // The cost equals the image's bytes: 2200 × 1467 pixels at 4 bytes each is 12 909 600. A null
    // image still costs 1.
    EXPECT_EQ(ImageMemoryCache::imageCost(QImage(2200, 1467, QImage::Format_RGB32)), 12909600);
    EXPECT_EQ(ImageMemoryCache::imageCost(QImage()), 1);
    constexpr std::uint64_t GiB = 1073741824ULL;
    // 8 GiB of memory gives a limit of 512 MiB, while 64 GiB gives 1 GiB, the most the default
    // PreviewCache is checked against.
    EXPECT_EQ(ImageMemoryCache::costLimitFor(8 * GiB), 536870912);
    EXPECT_EQ(ImageMemoryCache::costLimitFor(64 * GiB), 1073741824);
    PreviewCache previews;
    EXPECT_LE(previews.memory().costLimit(), 1073741824);
}

TEST(ImageCachesTest, MemoryCacheEvictsBeyondItsCostLimit) {
    ImageMemoryCache cache(100);
    const QImage image(2, 2, QImage::Format_RGB32);
    cache.insert(QStringLiteral("a"), image, 60);
    cache.insert(QStringLiteral("b"), image, 60);
    // Two entries of 60 exceed the limit of 100, so the older entry a is evicted and the newer
    // entry b is kept.
    EXPECT_LE(cache.totalCost(), 100);
    EXPECT_TRUE(cache.contains(QStringLiteral("b")));
    EXPECT_FALSE(cache.contains(QStringLiteral("a")));
}

TEST(ImageCachesTest, PreviewsAndThumbnailsAreOrientedBoundedAndMadeOnce) {
    QTemporaryDir dir;
    test_support::ExifFields exif;
    exif.orientation = 6;  // stored landscape, shown portrait
    const QString path = dir.path() + QStringLiteral("/rotated.jpg");
    ASSERT_TRUE(test_support::writeImage(path, test_support::quadrantPattern(800, 400), exif));
    const QUrl url = QUrl::fromLocalFile(path);

    PreviewCache previews;
    // Orientation 6 turns the stored 800 × 400 into a portrait 400 × 800. Bounding it to 200 gives
    // 100 × 200, so the size bounds the longer side after rotation.
    const QImage preview = previews.load(url, 200).result();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.height(), 200);
    EXPECT_EQ(preview.width(), 100);
    EXPECT_FALSE(previews.load(url, 200).result().isNull());
    // The second load of the same url at the same size comes from memory, so only one decode is
    // counted.
    EXPECT_EQ(previews.decodeCount(), 1);
    EXPECT_TRUE(previews.load(QUrl::fromLocalFile(dir.path() + QStringLiteral("/missing.jpg")), 200)
                    .result()
                    .isNull());

    ThumbnailCache thumbnails;
    const QImage thumb = thumbnails.cachedThumbnail(url);
    ASSERT_FALSE(thumb.isNull());
    EXPECT_LE(std::max(thumb.width(), thumb.height()), 640);
    EXPECT_GT(thumb.height(), thumb.width());
    // An equal cacheKey means the second call returned the stored image itself, and makeCount
    // confirms that a single thumbnail was made.
    EXPECT_EQ(thumbnails.cachedThumbnail(url).cacheKey(), thumb.cacheKey());
    EXPECT_EQ(thumbnails.makeCount(), 1);

    previews.shutdown();  // afterwards nothing is decoded
    // After shutdown, a load must give a null image, even at a size not yet cached.
    EXPECT_TRUE(previews.load(QUrl::fromLocalFile(path), 300).result().isNull());
}

TEST(ImageCachesTest, PrefetchDecodesEachPreviewOnceAndSkipsCachedOnes) {
    QTemporaryDir dir;
    const QUrl a = QUrl::fromLocalFile(writeJpeg(dir.path(), QStringLiteral("a.jpg"), 900, 600));
    const QUrl b = QUrl::fromLocalFile(writeJpeg(dir.path(), QStringLiteral("b.jpg"), 900, 600));
    const std::int64_t size = PreviewCache::configuredSize();
    PreviewCache previews;
    // a is repeated within one request and again in the next request, yet only two decodes may
    // happen.
    previews.prefetch({a, a, b});
    previews.prefetch({a, b});
    previews.waitForPrefetches();
    EXPECT_FALSE(previews.cached(a, size).isNull());
    EXPECT_FALSE(previews.cached(b, size).isNull());
    EXPECT_EQ(previews.decodeCount(), 2);
    // Once both images are cached, a further prefetch decodes nothing.
    previews.prefetch({a, b});
    previews.waitForPrefetches();
    EXPECT_EQ(previews.decodeCount(), 2);
}

TEST(ImageCachesTest, PrefetchQueueIsBoundedAndDropsTheOldestRequests) {
    QTemporaryDir dir;
    std::vector<QUrl> urls;
    for (int i = 0; i < 30; ++i)
        urls.push_back(QUrl::fromLocalFile(writeJpeg(dir.path(), QStringLiteral("p%1.jpg").arg(i), 32, 32)));
    const std::int64_t size = PreviewCache::configuredSize();
    PreviewCache previews;
    previews.prefetch(urls);  // one request of 30: only the newest fit the queue
    previews.waitForPrefetches();
    EXPECT_EQ(previews.decodeCount(), static_cast<int>(PreviewCache::kMaxQueuedPrefetches));
    // With 30 requests and room for only kMaxQueuedPrefetches, the oldest requests are dropped.
    // The first urls.size() − kMaxQueuedPrefetches stay uncached and the rest are decoded.
    const std::size_t firstKept = urls.size() - PreviewCache::kMaxQueuedPrefetches;
    for (std::size_t i = 0; i < urls.size(); ++i)
        EXPECT_EQ(previews.cached(urls[i], size).isNull(), i < firstKept) << i;
}

TEST(ImageCachesTest, PlaceholderIsSharedAndDrawsASymbol) {
    const QImage a = PlaceholderImage::image();
    const QImage b = PlaceholderImage::image();
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), QSize(320, 320));
    EXPECT_EQ(a.cacheKey(), b.cacheKey());                        // one image, shared
    EXPECT_NEAR(qAlpha(a.pixel(5, 5)), 89, 1);                    // the translucent fill
    EXPECT_GT(qAlpha(a.pixel(137, 160)), qAlpha(a.pixel(5, 5)));  // the symbol's frame
}

TEST(ImageCachesTest, PreviewLoadDeliversOnlyTheLatestRequest) {
    QTemporaryDir dir;
    const QUrl wide = QUrl::fromLocalFile(writeJpeg(dir.path(), QStringLiteral("wide.jpg"), 800, 400));
    const QUrl tall = QUrl::fromLocalFile(writeJpeg(dir.path(), QStringLiteral("tall.jpg"), 300, 600));
    const QUrl missing = QUrl::fromLocalFile(dir.path() + QStringLiteral("/missing.jpg"));
    PreviewCache previews;
    // drain waits for background loads and then runs posted events, so any delivery still pending
    // reaches record before the counts are checked.
    const auto drain = [&previews] {
        previews.waitForLoads();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };

    // A second start drops the first: one delivery, of the second photo.
    std::vector<QSize> delivered;
    const auto record = [&delivered](const QImage& image) { delivered.push_back(image.size()); };
    PreviewLoad load(previews);
    load.start(wide, 200, record);
    // The tall 300 × 600 photo bounded to 200 gives 100 × 200, and the wide photo's result must
    // never be delivered.
    load.start(tall, 200, record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, 60000));
    drain();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], QSize(100, 200));
    EXPECT_FALSE(load.isLoading());

    // A file that cannot be read is delivered as a null image.
    delivered.clear();
    load.start(missing, 200, record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, 60000));
    EXPECT_EQ(delivered[0], QSize(0, 0));  // the size of a null image

    // Cancelled, or destroyed while loading: nothing arrives.
    delivered.clear();
    load.start(wide, 150, record);
    load.cancel();
    EXPECT_FALSE(load.isLoading());
    {
        PreviewLoad gone(previews);
        // gone is destroyed while its load is running, which must drop the callback just as cancel
        // does.
        gone.start(tall, 150, record);
    }
    drain();
    EXPECT_TRUE(delivered.empty());
}
