// The ticketed thumbnail loader of the photo cells: what a cell shows at each
// moment, results of a re-used cell dropped, visible cells first, failures
// not retried until the cell is re-used.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <future>
#include <mutex>

#include "support/image_fixtures.h"
#include "ui/kit/placeholder_image.h"
#include "ui/kit/thumbnail_cache.h"
#include "ui/kit/thumbnail_source.h"

namespace {

using Cell = ThumbnailSource::Cell;

class ThumbnailSourceTest : public ::testing::Test {
  protected:
    QUrl photo(const QString& name, int width = 120, int height = 80) {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(test_support::writeImage(path, test_support::quadrantPattern(width, height)));
        return QUrl::fromLocalFile(path);
    }
    // Every load finished and its result delivered.
    static void settle(ThumbnailSource& source) {
        source.waitForDone();
        QCoreApplication::sendPostedEvents();
    }
    // A name in the folder, without a file.
    QUrl named(const char* name) const {
        return QUrl::fromLocalFile(dir.path() + QLatin1Char('/') + QLatin1String(name));
    }

    // Loads on one thread that hold on "blocker.jpg" until open(), record the
    // names they load in order and give `result`.
    struct GatedLoads {
        std::promise<void> opened;
        std::shared_future<void> gate = opened.get_future().share();
        std::promise<void> blocking;
        std::mutex lock;
        QStringList order;

        ThumbnailSource::Options options(QImage result) {
            ThumbnailSource::Options options;
            options.threads = 1;
            options.load = [this, result](const QUrl& url) {
                if (url.fileName() == QLatin1String("blocker.jpg")) {
                    blocking.set_value();
                    gate.wait();
                }
                std::lock_guard guard(lock);
                order << url.fileName();
                return result;
            };
            return options;
        }
        void waitForTheBlocker() { blocking.get_future().wait(); }
        void open() { opened.set_value(); }
        QStringList loaded() {
            std::lock_guard guard(lock);
            return order;
        }
    };

    QTemporaryDir dir;
    ThumbnailCache cache;
    const int view = 0;  // any address names the view
};

bool isPlaceholder(const QImage& image) {
    return image.cacheKey() == PlaceholderImage::image().cacheKey();
}

}  // namespace

TEST_F(ThumbnailSourceTest, ACellShowsThePlaceholderThenItsThumbnail) {
    ThumbnailSource source(cache);
    QSignalSpy ready(&source, &ThumbnailSource::thumbnailReady);
    const QUrl a = photo(QStringLiteral("a.jpg"));
    const Cell cell{&view, 0};

    EXPECT_TRUE(isPlaceholder(source.imageFor(cell, a)));
    source.imageFor(cell, a);  // asked again before it arrived: still one load
    settle(source);
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready[0][1].toUrl(), a);
    const QImage shown = source.imageFor(cell, a);
    EXPECT_FALSE(isPlaceholder(shown));
    EXPECT_EQ(source.loadCount(), 1);

    // A cached thumbnail is shown at once by any other cell, without a load.
    EXPECT_EQ(source.imageFor(Cell{&view, 7}, a).cacheKey(), shown.cacheKey());
    settle(source);
    EXPECT_EQ(source.loadCount(), 1);
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(ThumbnailSourceTest, AReusedCellNeverShowsTheEarlierPhotosLateResult) {
    ThumbnailSource source(cache);
    QSignalSpy ready(&source, &ThumbnailSource::thumbnailReady);
    const QUrl a = photo(QStringLiteral("a.jpg"));
    const QUrl b = photo(QStringLiteral("b.jpg"), 80, 120);
    const Cell cell{&view, 3};

    source.imageFor(cell, a);
    // The cell scrolls on to another photo before a's thumbnail is delivered
    // (its load may already be running or even done on the pool).
    EXPECT_TRUE(isPlaceholder(source.imageFor(cell, b)));
    settle(source);

    for (const QList<QVariant>& signal : ready) EXPECT_NE(signal[1].toUrl(), a);
    const QImage shown = source.imageFor(cell, b);
    ASSERT_FALSE(isPlaceholder(shown));
    EXPECT_GT(shown.height(), shown.width());  // b's portrait thumbnail, not a's
    EXPECT_EQ(shown.cacheKey(), cache.cached(b).cacheKey());
}

TEST_F(ThumbnailSourceTest, AFailedThumbnailIsAskedForAgainOnlyWhenTheCellIsReused) {
    ThumbnailSource source(cache);
    const QUrl missing = QUrl::fromLocalFile(dir.path() + QStringLiteral("/missing.jpg"));
    const Cell cell{&view, 0};
    EXPECT_TRUE(isPlaceholder(source.imageFor(cell, missing)));
    settle(source);
    EXPECT_TRUE(isPlaceholder(source.imageFor(cell, missing)));
    settle(source);
    EXPECT_EQ(source.loadCount(), 1);  // no loop of attempts on every paint
    source.releaseCell(cell);          // scrolled away and back
    source.imageFor(cell, missing);
    settle(source);
    EXPECT_EQ(source.loadCount(), 2);
}

TEST_F(ThumbnailSourceTest, VisibleCellsLoadFirstNewestFirst) {
    GatedLoads loads;
    ThumbnailSource source(cache, loads.options(QImage()));
    source.imageFor(Cell{&view, 0}, named("blocker.jpg"));  // occupies the one thread
    loads.waitForTheBlocker();
    source.imageFor(Cell{&view, 1}, named("n1.jpg"), ThumbnailSource::Priority::nearby);
    source.imageFor(Cell{&view, 2}, named("v1.jpg"));
    source.imageFor(Cell{&view, 3}, named("n2.jpg"), ThumbnailSource::Priority::nearby);
    source.imageFor(Cell{&view, 4}, named("v2.jpg"));
    source.imageFor(Cell{&view, 1}, named("n1.jpg"));  // scrolled into view: now visible
    source.imageFor(Cell{&view, 5}, named("dropped.jpg"));
    source.imageFor(Cell{&view, 5}, named("v3.jpg"));  // the cell re-used before its load began
    loads.open();
    settle(source);
    EXPECT_EQ(loads.loaded(),
              (QStringList{QStringLiteral("blocker.jpg"), QStringLiteral("v3.jpg"), QStringLiteral("n1.jpg"),
                           QStringLiteral("v2.jpg"), QStringLiteral("v1.jpg"), QStringLiteral("n2.jpg")}));
}

TEST_F(ThumbnailSourceTest, ShutdownStopsLoadingAndDeliversNothing) {
    ThumbnailSource source(cache);
    QSignalSpy ready(&source, &ThumbnailSource::thumbnailReady);
    source.imageFor(Cell{&view, 0}, photo(QStringLiteral("a.jpg")));
    source.shutdown();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ready.count(), 0);
    const QUrl b = photo(QStringLiteral("b.jpg"));
    EXPECT_TRUE(isPlaceholder(source.imageFor(Cell{&view, 1}, b)));
    settle(source);
    EXPECT_TRUE(cache.cached(b).isNull());
}

TEST_F(ThumbnailSourceTest, ABoundedShutdownLeavesTheLoadInsideItsReadAndStartsNoOther) {
    GatedLoads loads;
    ThumbnailSource source(cache, loads.options(PlaceholderImage::image()));
    QSignalSpy ready(&source, &ThumbnailSource::thumbnailReady);
    source.imageFor(Cell{&view, 0}, named("blocker.jpg"));
    loads.waitForTheBlocker();
    source.imageFor(Cell{&view, 1}, named("waiting.jpg"));
    source.imageFor(Cell{&view, 2}, named("nearby.jpg"), ThumbnailSource::Priority::nearby);

    EXPECT_FALSE(source.shutdown(std::chrono::milliseconds(0)));  // the blocker is still reading
    EXPECT_FALSE(source.shutdown(std::chrono::milliseconds(0)));  // asking again does not join it either
    loads.open();
    EXPECT_TRUE(source.shutdown(std::chrono::minutes(5)));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(loads.loaded(), QStringList{QStringLiteral("blocker.jpg")});
    EXPECT_EQ(ready.count(), 0);
}
