// library_bench: the library pipeline's own cost on a generated folder.
//
//   library_bench [--photos N] [--size PIXELS]
//
// Generates N synthetic JPEG scenes (bursts of three frames) in a temporary
// folder, with the data and config folders pointed at a temporary place, then
// measures on this machine:
//   direct   analyze + enrich of every photo in MachineCapacity::probe() lanes,
//            no cache (the analysis time);
//   library  LibraryModel::openFolder → idle on the same photos (scan, dates,
//            rows, stage 1, enrichment with cache writes, flushes, organizing);
//   reopen   the same folder opened again → idle, every photo from the cache.
// and prints the library overhead (library − direct) as a share of direct.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include "bench_text.h"

#include "analysis/feature_print_store.h"
#include "analysis/photo_analyzer.h"
#include "library/analysis_run.h"
#include "library/folder_scan.h"
#include "library/library_model.h"
#include "library/machine_capacity.h"
#include "vision_threads.h"

namespace {

// Draws a background colour and then 24 filled shapes, circles on even turns and rectangles on odd
// ones. A given seed always yields the same shapes, and shift moves every shape right by that many
// pixels. The caller passes seed i/3 and shift (i%3)*8, so photos 0, 1 and 2 share seed 0 at
// shifts 0, 8 and 16, which gives bursts of three near-identical frames.
cv::Mat scene(int seed, int shift, int width, int height) {
    cv::Mat img(height, width, CV_8UC3);
    cv::RNG rng(static_cast<std::uint64_t>(seed) * 7919u + 17u);
    img.setTo(cv::Scalar(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255)));
    for (int i = 0; i < 24; ++i) {
        const cv::Scalar color(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255));
        // With the shift added, a centre can land past the right edge; OpenCV clips whatever falls
        // outside the image.
        const cv::Point c(rng.uniform(0, width) + shift, rng.uniform(0, height));
        if (i % 2 == 0)
            cv::circle(img, c, rng.uniform(10, height / 5), color, cv::FILLED);
        else
            cv::rectangle(img, c, c + cv::Point(rng.uniform(20, width / 4), rng.uniform(20, height / 4)),
                          color, cv::FILLED);
    }
    return img;
}

// The model counts as done only when it is not reading, not processing, its stage is idle and no
// row is still analysing. An empty item list counts as done only once an error is recorded;
// otherwise the wait goes on.
bool finished(const LibraryModel& model) {
    if (model.isReadingFolder() || model.isProcessing() || model.analysisStage() != AnalysisStage::idle)
        return false;
    if (model.items().empty()) return model.lastError().has_value();
    return std::none_of(model.items().begin(), model.items().end(),
                        [](const PhotoItem& p) { return p.isAnalyzing; });
}

// Returns wall-clock seconds from openFolder until finished() holds. Events are pumped, waiting at
// most 50 ms each time, so that results queued from worker threads reach the model.
double openAndWait(LibraryModel& model, const QString& folder) {
    QElapsedTimer clock;
    clock.start();
    model.openFolder(QUrl::fromLocalFile(folder));
    while (!finished(model)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    // The XDG variables point the data and config folders inside this temporary folder, which is
    // removed when home goes out of scope, so every run starts with an empty cache.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vantelio-library-bench-XXXXXX"));
    if (!home.isValid()) return 2;
    ::setenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")).constData(), 1);
    QCoreApplication app(argc, argv);
    configureBenchVisionLibraries();
    QCoreApplication::setOrganizationName(QStringLiteral("Vantelio"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantelio"));

    int photos = 1000;
    int size = 1600;
    const QStringList args = QCoreApplication::arguments();
    // The loop stops one argument early so that args[i + 1] always exists. A value that is not a
    // number reads as 0 and is clamped up to the lower bound (1 photo, 64 px).
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--photos")) photos = std::clamp(args[i + 1].toInt(), 1, 100000);
        if (args[i] == QLatin1String("--size")) size = std::clamp(args[i + 1].toInt(), 64, 8000);
    }

    const QString folder = home.path() + QStringLiteral("/Evento");
    const QString other = home.path() + QStringLiteral("/Outra");
    QDir().mkpath(folder);
    QDir().mkpath(other);
    std::vector<QUrl> urls;
    const std::vector<int> quality{cv::IMWRITE_JPEG_QUALITY, 90};
    for (int i = 0; i < photos; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i);
        // Height is two thirds of width; with integer division, size 1600 gives 1600 × 1066.
        cv::imwrite(QFile::encodeName(path).toStdString(), scene(i / 3, (i % 3) * 8, size, size * 2 / 3),
                    quality);
        urls.push_back(QUrl::fromLocalFile(path));
    }
    // The other folder holds one small photo. Opening it before reopening the bench folder means
    // the reopen really switches folders.
    cv::imwrite(QFile::encodeName(other + QStringLiteral("/x.jpg")).toStdString(), scene(-1, 0, 320, 200),
                quality);
    const int lanes = MachineCapacity::probe();
    std::fprintf(stderr, "%d photos of %d px, %d lanes\n", photos, size, lanes);

    // Direct: the analysis time.
    QElapsedTimer clock;
    clock.start();
    {
        QThreadPool pool;
        pool.setMaxThreadCount(lanes);
        std::atomic<std::size_t> next{0};
        for (int lane = 0; lane < lanes; ++lane) {
            pool.start([&] {
                // fetch_add returns the old value, so each index goes to exactly one lane. A lane
                // stops once the counter passes the number of photos. A photo that throws is
                // skipped so the timing goes on.
                for (std::size_t i; (i = next.fetch_add(1)) < urls.size();) {
                    try {
                        (void)PhotoAnalyzer::enrich(
                            PhotoAnalyzer::analyze(PhotoWork{QUuid::createUuid(), urls[i], {}}));
                    } catch (const std::exception&) {
                    }
                }
            });
        }
        pool.waitForDone();
    }
    const double direct = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Empties the shared feature-print store so the library run finds nothing left from the direct
    // pass.
    FeaturePrintStore::shared().removeAll();

    LibraryModel model;
    const double library = openAndWait(model, folder);
    const auto groups = model.groups().size();

    // The library's own steps, timed one by one on the analysed folder.
    auto seconds = [](auto&& work) {
        QElapsedTimer t;
        t.start();
        work();
        return static_cast<double>(t.nsecsElapsed()) / 1e9;
    };
    const double scan = seconds([&] { (void)FolderScan::scanFolder(QUrl::fromLocalFile(folder), true); });
    const double dates = seconds([&] { (void)AnalysisRun::captureDates(urls); });
    const double rescore = seconds([&] { model.rescoreAll(); });  // one pass like a flush of every row
    const double organizing = seconds([&] {
        bool done = false;
        // organize reports completion through its callback, so events are pumped until the
        // callback sets done.
        model.organize([&] { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    });
    // These four steps are timed after the library run, on the already analysed folder, and are
    // summed as the library's own work.
    const double own = scan + dates + rescore + organizing;

    (void)openAndWait(model, other);
    const double reopen = openAndWait(model, folder);

    std::printf("direct analysis  %s s  (%s photos/s)\n", fixed(direct, 2, 8).constData(),
                fixed(photos / direct, 1).constData());
    // Overhead is library − direct as a share of direct: 120 s against 100 s prints 20.0 %.
    std::printf("library run      %s s  overhead %s s = %s %% of the analysis time\n",
                fixed(library, 2, 8).constData(), fixed(library - direct, 2).constData(),
                fixed(100.0 * (library - direct) / direct, 1).constData());
    std::printf(
        "library steps    %s s  = %s %% of the analysis time (scan %s, dates %s, "
        "apply all rows %s, organizing %s)\n",
        fixed(own, 2, 8).constData(), fixed(100.0 * own / direct, 1).constData(), fixed(scan, 3).constData(),
        fixed(dates, 3).constData(), fixed(rescore, 3).constData(), fixed(organizing, 3).constData());
    std::printf("reopen (cached)  %s s  (%zu groups)\n", fixed(reopen, 2, 8).constData(), groups);
    model.shutdown();
    return 0;
}
