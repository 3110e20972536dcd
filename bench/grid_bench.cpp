// grid_bench: the photo grid's main-thread cost.
//
//   grid_bench [--photos N] [--folder-photos M] [--size PIXELS] [--only scroll|first-screen]
//
// scroll        N photos (default 5,000) in the grid of a 1364 × 900 detail
//               area. Once the thumbnails of the first 1,000 photos are cached,
//               the grid is scrolled through them 40 px at a time; every frame's
//               main-thread work (the scroll, the paint, the thumbnail
//               deliveries) is timed as the main thread's processor time.
//               Target: every frame under 16 ms.
// first-screen  a freshly generated folder of M camera JPEGs (default 1,000,
//               PIXELS on the long side, default 6000) is opened through the
//               library model with the grid on screen; the time from opening
//               until every cell of the first screen shows its own thumbnail.
//               Target: within 1 s. The analysis runs meanwhile, as it does
//               for a user.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; the
// data and configuration folders point at a temporary place.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "analysis/photo_analyzer.h"
#include "library/model_test_access.h"
#include "ui/culling/photo_grid_view.h"
#include "ui/kit/photo_list_model.h"
#include "ui/kit/theme.h"
#include "ui/kit/thumbnail_cache.h"
#include "ui/kit/thumbnail_source.h"
#include "vision_threads.h"

namespace {

constexpr int kDetailWidth = 1364;
constexpr int kDetailHeight = 900;

QImage thumbnailLike(int seed) {
    QImage image(640, 427, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] =
                qRgb((x * 3 + seed * 40) & 0xff, (y * 2 + seed * 17) & 0xff, ((x + y) / 3 + seed * 9) & 0xff);
    }
    return image;
}

// The processor time the calling thread has used, in milliseconds.
double mainThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

void settle(ThumbnailSource& source) {
    source.waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

int runScroll(int photos) {
    // Thumbnails as the cache makes them: 640 px on the long side, each photo its own.
    std::vector<QImage> looks;
    for (int i = 0; i < 24; ++i) looks.push_back(thumbnailLike(i));
    ThumbnailCache cache;
    ThumbnailSource source(
        cache, ThumbnailSource::Options{ThumbnailSource::defaultThreads(), [&](const QUrl& url) {
                                            const int n = url.fileName().mid(4, 4).toInt();
                                            QImage copy =
                                                looks[static_cast<std::size_t>(n) % looks.size()].copy();
                                            cache.memory().insert(ThumbnailCache::key(url), copy,
                                                                  ImageMemoryCache::imageCost(copy));
                                            return copy;
                                        }});
    LibraryModel model;
    std::vector<PhotoItem> rows;
    rows.reserve(static_cast<std::size_t>(photos));
    for (int i = 0; i < photos; ++i) {
        PhotoItem p;
        p.id = QUuid::createUuid();
        p.url = QUrl::fromLocalFile(QStringLiteral("/bench/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        p.capturedAt = QDateTime(QDate(2024, 5, 18), QTime(14, 0)).addSecs(i);
        p.isAnalyzing = false;
        p.isPicked = i % 7 == 0;
        p.rating = i % 6;
        p.isRejected = i % 11 == 0;
        p.hasClosedEyes = i % 13 == 0;
        rows.push_back(p);
    }
    LibraryModelTestAccess::setItems(model, rows);
    model.setViewMode(DetailMode::grid);
    {
        PhotoGridView view(model, source);
        view.resize(kDetailWidth, kDetailHeight);
        view.show();
        QCoreApplication::processEvents();
        PhotoGrid& grid = view.grid();
        QScrollBar* bar = grid.verticalScrollBar();
        const GridGeometry g = grid.geometryNow();
        const int end =
            std::min(bar->maximum(), static_cast<int>(g.cellRect(std::min(photos, 1000) - 1).top()));

        // Warm pass: every thumbnail of the region cached, screen by screen.
        for (int v = 0; v <= end; v += grid.viewport()->height() / 2) {
            bar->setValue(v);
            QCoreApplication::processEvents();
            settle(source);
            grid.viewport()->repaint();
            settle(source);
        }
        bar->setValue(0);
        QCoreApplication::processEvents();
        settle(source);

        // The work is the main thread's processor time; the wall time also
        // counts the moments a busy machine gives the processor to others.
        std::vector<double> frames;
        std::vector<double> walls;
        QElapsedTimer clock;
        for (int v = 40; v <= end; v += 40) {
            const double cpu = mainThreadMilliseconds();
            clock.start();
            bar->setValue(v);  // the grid scrolls its pixels and paints the strip that came in
            QCoreApplication::processEvents();
            walls.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            frames.push_back(mainThreadMilliseconds() - cpu);
        }
        const double worst = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
        std::printf(
            "scroll: %d photos, %d columns of %.0f px, %zu frames of 40 px through the first %d photos\n",
            photos, g.columns(), g.cellWidth(), frames.size(), std::min(photos, 1000));
        std::printf(
            "scroll: main-thread work per frame: median %.2f ms, p99 %.2f ms, max %.2f ms (target < 16 ms); "
            "wall time: median %.2f ms, p99 %.2f ms\n",
            percentile(frames, 0.5), percentile(frames, 0.99), worst, percentile(walls, 0.5),
            percentile(walls, 0.99));
    }
    source.shutdown();
    model.shutdown();
    return 0;
}

// A camera-sized JPEG: a few shapes over a gradient.
QByteArray cameraJpeg(int seed, int longSide) {
    const int width = longSide;
    const int height = longSide * 2 / 3;
    cv::Mat image(height, width, CV_8UC3);
    cv::RNG rng(static_cast<std::uint64_t>(seed) * 7919u + 3u);
    for (int y = 0; y < height; ++y)
        image.row(y).setTo(cv::Scalar(40 + (y * 120) / height, 60 + seed * 7 % 100, 90 + (y * 80) / height));
    for (int i = 0; i < 30; ++i) {
        const cv::Scalar color(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255));
        cv::circle(image, cv::Point(rng.uniform(0, width), rng.uniform(0, height)),
                   rng.uniform(20, height / 5), color, cv::FILLED);
    }
    // Sensor-like noise keeps the file as large as a camera's.
    cv::Mat noise(image.size(), image.type());
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(12));
    image += noise;
    std::vector<uchar> bytes;
    cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

int runFirstScreen(int photos, int longSide) {
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    // 24 distinct photos, linked under 1,000 names (the files are read as any others).
    std::vector<QString> sources;
    for (int i = 0; i < 24; ++i) {
        const QString path = folder.path() + QStringLiteral("/.source-%1.jpg").arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(cameraJpeg(i, longSide)) < 0) return 1;
        sources.push_back(path);
    }
    QDir().mkpath(folder.path() + QStringLiteral("/evento"));
    for (int i = 0; i < photos; ++i) {
        const QString name =
            folder.path() + QStringLiteral("/evento/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::link(sources[static_cast<std::size_t>(i) % sources.size()], name) &&
            !QFile::copy(sources[static_cast<std::size_t>(i) % sources.size()], name))
            return 1;
    }

    ThumbnailCache cache;
    ThumbnailSource source(cache);
    LibraryModel model;
    model.setViewMode(DetailMode::grid);
    double listed = -1;
    double firstScreen = -1;
    {
        PhotoGridView view(model, source);
        view.resize(kDetailWidth, kDetailHeight);
        view.show();
        QCoreApplication::processEvents();
        PhotoGrid& grid = view.grid();
        QElapsedTimer clock;
        clock.start();
        model.openFolder(QUrl::fromLocalFile(folder.path() + QStringLiteral("/evento")));
        while (clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (listed < 0 && grid.photoList().rowCount() > 0) listed = static_cast<double>(clock.elapsed());
            const PhotoGrid::PaintStats stats = grid.lastPaint();
            if (listed >= 0 && stats.cells > 0 && stats.waiting == 0) {
                firstScreen = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                std::printf("first-screen: %d cells on the first screen\n", stats.cells);
                break;
            }
        }
    }
    std::printf(
        "first-screen: %d photos of %d px, listed after %.0f ms, first screen of thumbnails painted after "
        "%.0f ms (target within 1000 ms)\n",
        photos, longSide, listed, firstScreen);
    source.shutdown();
    model.shutdown();
    return firstScreen < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int photos = 5000;
    int folderPhotos = 1000;
    int size = 6000;
    QString only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray flag = argv[i];
        if (flag == "--photos") photos = std::atoi(argv[i + 1]);
        if (flag == "--folder-photos") folderPhotos = std::atoi(argv[i + 1]);
        if (flag == "--size") size = std::atoi(argv[i + 1]);
        if (flag == "--only") only = QString::fromLocal8Bit(argv[i + 1]);
    }
    QApplication app(argc, argv);
    configureBenchVisionLibraries();
    QCoreApplication::setOrganizationName(QStringLiteral("Vantelio"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantelio"));
    Theme::apply(app);
    int status = 0;
    if (only.isEmpty() || only == QLatin1String("scroll")) status |= runScroll(photos);
    if (only.isEmpty() || only == QLatin1String("first-screen")) status |= runFirstScreen(folderPhotos, size);
    return status;
}
