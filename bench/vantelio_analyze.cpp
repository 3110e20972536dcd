// vantelio-analyze: runs the first-stage analysis and the enrichment over photos
// and prints one JSON object per photo on stdout, in the order the photos were
// given (directories walked recursively, files sorted by path):
//
//   {"file": "<path>", "analysis": <ImageAnalysis as coded>, "eyeState": "<PhotoEyeState>",
//    "flags": ["<PhotoFilter case>", …], "score": <combined score>,
//    "ms": {"decode": …, "faces": …, "sharpnessExposure": …, "enrich": …}}
//   {"file": "<path>", "error": "<pt-BR error text>"}
//
// then one summary line on stderr: photos, errors, seconds, photos per second,
// peak memory. A failing photo never stops the run. Thresholds are the
// defaults, or those of the configuration file given with --config (see
// bench_config.h). Other tools read this output: keep the keys stable.
//
//   vantelio-analyze [--config FILE] [--lanes N] [--processors N] [--organize [--no-cache]] FILE|DIR…
//   vantelio-analyze [--config FILE] --library DIR
//
// --lanes: photos analysed at once (default: the application's lane count for
// this machine, MachineCapacity). --processors: the processors the vision
// libraries' thread counts are sized from (default: those the process may use,
// as the application counts them); as many as the lanes gives single-threaded
// networks. --organize: the analysis cache and the organizer lines, see
// analyze_organize.h.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "analysis/face_metrics.h"
#include "analysis/photo_analyzer.h"
#include "analysis/photo_filter.h"
#include "analysis/photo_flags.h"
#include "analyze_organize.h"
#include "bench_config.h"
#include "bench_text.h"
#include "flag_names.h"
#include "library/machine_capacity.h"
#include "platform/tasks/background_priority.h"

namespace {

bool isSupported(const QFileInfo& info) {
    static const QSet<QString> ordinary{
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic"), QStringLiteral("heif"),
        QStringLiteral("png"), QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("webp")};
    const QString ext = info.suffix().toLower();
    return ordinary.contains(ext) || PhotoAnalyzer::rawExtensions().contains(ext);
}

std::vector<QString> collect(const QStringList& arguments) {
    std::vector<QString> files;
    for (const QString& arg : arguments) {
        const QFileInfo info(arg);
        if (info.isDir()) {
            std::vector<QString> found;
            QDirIterator it(info.absoluteFilePath(), QDir::Files | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo f(it.next());
                if (!f.isHidden() && isSupported(f)) found.push_back(f.absoluteFilePath());
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            // A named file is always tried: an unreadable one gives its error line.
            files.push_back(info.absoluteFilePath());
        }
    }
    return files;
}

QByteArray analyzeOne(const QString& path, bool& failed) {
    QJsonObject line;
    line.insert(QStringLiteral("file"), path);
    PhotoWork work{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt};
    try {
        PhotoAnalyzer::StageTimings timings;
        double enrichMs = 0;
        ImageAnalysis analysis;
        if (std::optional<ImageAnalysis> cached = AnalyzeOrganize::lookup(work)) {
            analysis = std::move(*cached);
            line.insert(QStringLiteral("cached"), true);
        } else {
            // As the application's lanes do: the enrichment measures the image
            // the first stage decoded.
            cv::Mat image;
            analysis = PhotoAnalyzer::analyze(work, &timings, &image);
            const auto start = std::chrono::steady_clock::now();
            analysis = PhotoAnalyzer::enrich(analysis, image);
            enrichMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            AnalyzeOrganize::store(work, analysis);
        }
        AnalyzeOrganize::remember(path, analysis);

        const auto coded = analysis.encode();
        line.insert(QStringLiteral("analysis"), coded ? QJsonValue(*coded) : QJsonValue(QJsonValue::Null));
        const PhotoEyeState eyes =
            FaceMetrics::photoEyeState(analysis.faces, analysis.sharpness.landmarksReliable,
                                       analysis.sharpness.captureQuality, analysis.url);
        line.insert(QStringLiteral("eyeState"), rawValue(eyes));
        line.insert(QStringLiteral("flags"), issueFlagNames(PhotoFlags::derive(analysis)));
        line.insert(QStringLiteral("score"), analysis.combinedScore());
        QJsonObject ms;
        ms.insert(QStringLiteral("decode"), timings.decode);
        ms.insert(QStringLiteral("faces"), timings.faces);
        ms.insert(QStringLiteral("sharpnessExposure"), timings.sharpnessExposure);
        ms.insert(QStringLiteral("enrich"), enrichMs);
        line.insert(QStringLiteral("ms"), ms);
        failed = false;
    } catch (const std::exception& e) {
        line.insert(QStringLiteral("error"), PhotoAnalyzer::failureText(e));
        failed = true;
    }
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

double peakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

}  // namespace

// vantelio_analyze_library.cpp
int runLibraryMode(const QStringList& args);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const int usable = MachineCapacity::usableProcessors();
    const int machineLanes = MachineCapacity::lanes(usable, MachineCapacity::physicalMemory());
    if (!takeConfigOption("vantelio-analyze", args)) return 2;
    if (args.contains(QStringLiteral("--library"))) {
        // As the application's main() does: the model's lanes are the machine's.
        PhotoAnalyzer::configureVisionLibraries(usable, machineLanes);
        return runLibraryMode(args);
    }
    AnalyzeOrganize::takeOptions(args);
    int lanes = machineLanes;
    int processors = usable;
    QStringList inputs;
    const char* usage =
        "usage: vantelio-analyze [--config FILE] [--lanes N] [--processors N] [--organize [--no-cache]] "
        "FILE|DIR...\n";
    for (int i = 0; i < args.size(); ++i) {
        const bool count = args[i] == QLatin1String("--lanes") || args[i] == QLatin1String("--processors");
        if (count && i + 1 < args.size()) {
            const QString option = args[i];
            bool ok = false;
            const int n = args[++i].toInt(&ok);
            if (!ok || n < 1 || n > 64) {
                std::fprintf(stderr, "vantelio-analyze: %s wants a number from 1 to 64\n",
                             qPrintable(option));
                return 2;
            }
            (option == QLatin1String("--lanes") ? lanes : processors) = n;
        } else if (args[i] == QLatin1String("-h") || args[i] == QLatin1String("--help")) {
            std::fprintf(stdout, "%s", usage);
            return 0;
        } else {
            inputs.append(args[i]);
        }
    }
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    // As the application's main() does, for the lanes of this run.
    PhotoAnalyzer::configureVisionLibraries(processors, lanes);

    const std::vector<QString> files = collect(inputs);
    const auto started = std::chrono::steady_clock::now();

    // Photos run in parallel lanes; lines are printed in input order as soon as
    // every earlier photo is done.
    std::vector<std::optional<QByteArray>> lines(files.size());
    std::mutex mutex;  // guards lines, printed, errors
    std::size_t printed = 0;
    int errors = 0;
    std::atomic<std::size_t> next{0};
    // As the application does: every model is built ahead, each on its own
    // thread, beside the first photos.
    QThreadPool models;
    {
        std::vector<std::function<void()>> jobs = PhotoAnalyzer::modelPreparations();
        models.setMaxThreadCount(int(std::max<std::size_t>(1, jobs.size())));
        for (auto& job : jobs)
            models.start([job = std::move(job)] {
                BackgroundPriority::lowerCurrentThread();
                job();
            });
    }
    QThreadPool pool;
    pool.setMaxThreadCount(lanes);
    for (int lane = 0; lane < lanes; ++lane) {
        pool.start([&] {
            // As the application's lanes: analysis runs at the background
            // niceness, like the vision libraries' workers and the helpers
            // concurrentMap lends.
            BackgroundPriority::lowerCurrentThread();
            for (;;) {
                const std::size_t i = next.fetch_add(1);
                if (i >= files.size()) return;
                bool failed = false;
                QByteArray line = analyzeOne(files[i], failed);
                std::lock_guard lock(mutex);
                if (failed) ++errors;
                lines[i] = std::move(line);
                while (printed < lines.size() && lines[printed]) {
                    std::fwrite(lines[printed]->constData(), 1, std::size_t(lines[printed]->size()), stdout);
                    std::fputc('\n', stdout);
                    lines[printed].reset();
                    ++printed;
                }
                std::fflush(stdout);
            }
        });
    }
    pool.waitForDone();
    models.waitForDone();
    AnalyzeOrganize::printResults(files);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(
        stderr,
        "photos %zu, errors %d, seconds %s, photos/s %s, peak memory %s MiB, lanes %d, processors %d%s\n",
        files.size(), errors, fixed(seconds, 2).constData(),
        fixed(seconds > 0 ? double(files.size()) / seconds : 0.0, 2).constData(),
        fixed(peakMemoryMiB(), 0).constData(), lanes, processors,
        AnalyzeOrganize::summarySuffix().constData());
    return 0;
}
