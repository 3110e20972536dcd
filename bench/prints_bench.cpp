// Cost of the enrichment pass on the fixture photos (1,920 px party shots with
// three to five faces), decoded to their analysis image:
//   Horizon     horizon detection on the analysis image
//   ScenePrint  the scene print of the analysis image
//   FacePrint   one face print (landmarks, aligned chip, network)
//   Enrich      the whole pass: decode, horizon, scene print, every face print
//               (faces from the first pass); counters: faces, peak memory of
//               the process (VmHWM)
//   LoadScenePrinter, LoadFacePrinter, LoadLandmarkCascade
//               making one more printer (each lane that prints needs its
//               own), and reading the 68-point landmark model
// Enrich also runs on 6 threads at once, as the library's lanes do.
// Fixtures and models come from scripts/setup; without them a benchmark reports
// an error and is skipped.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fstream>
#include <map>
#include <mutex>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "analysis/feature_print_store.h"
#include "analysis/photo_analyzer.h"
#include "bench_fixtures.h"
#include "platform/vision/face_print.h"
#include "platform/vision/horizon_detector.h"
#include "platform/vision/landmark_cascade.h"
#include "platform/vision/model_locator.h"
#include "platform/vision/scene_print.h"
#include "vision_threads.h"

namespace {

// The first-pass analysis of a fixture, computed once per sample.
const ImageAnalysis* firstPass(benchmark::State& state) {
    static std::mutex mutex;
    static std::map<int, ImageAnalysis> analyses;
    const int sample = int(state.range(0));
    std::lock_guard lock(mutex);
    if (auto it = analyses.find(sample); it != analyses.end()) return &it->second;
    const QString path = benchFixturePath(sample);
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("fixture missing: run scripts/setup");
        return nullptr;
    }
    try {
        PhotoWork work{QUuid::createUuid(), QUrl::fromLocalFile(path), std::nullopt};
        return &(analyses[sample] = PhotoAnalyzer::analyze(work));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

void Decode(benchmark::State& state) {
    const ImageAnalysis* analysis = firstPass(state);
    if (!analysis) return;
    for (auto _ : state) benchmark::DoNotOptimize(PhotoAnalyzer::loadAnalysisImage(analysis->url));
    state.counters["peakMB"] = benchmark::Counter(peakMegabytes(), benchmark::Counter::kAvgThreads);
}

void Horizon(benchmark::State& state) {
    const ImageAnalysis* analysis = firstPass(state);
    if (!analysis) return;
    const cv::Mat image = PhotoAnalyzer::loadAnalysisImage(analysis->url);
    for (auto _ : state) benchmark::DoNotOptimize(HorizonDetector::detect(image));
    state.counters["peakMB"] = benchmark::Counter(peakMegabytes(), benchmark::Counter::kAvgThreads);
}

void ScenePrint(benchmark::State& state) {
    const ImageAnalysis* analysis = firstPass(state);
    if (!analysis) return;
    const cv::Mat image = PhotoAnalyzer::loadAnalysisImage(analysis->url);
    if (!ScenePrinter::printPooled(image).print) {  // also loads the network
        state.SkipWithError("scene model missing: run scripts/setup");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ScenePrinter::printPooled(image));
    state.counters["peakMB"] = benchmark::Counter(peakMegabytes(), benchmark::Counter::kAvgThreads);
}

void FacePrint(benchmark::State& state) {
    const ImageAnalysis* analysis = firstPass(state);
    if (!analysis) return;
    if (analysis->faces.empty()) {
        state.SkipWithError("no face found in the fixture");
        return;
    }
    const cv::Mat image = PhotoAnalyzer::loadAnalysisImage(analysis->url);
    const QRectF box = analysis->faces.front().pixelBounds;
    if (!FacePrinter::printPooled(image, box).print) {
        state.SkipWithError("face models missing: run scripts/setup");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(FacePrinter::printPooled(image, box));
    state.counters["peakMB"] = benchmark::Counter(peakMegabytes(), benchmark::Counter::kAvgThreads);
}

void Enrich(benchmark::State& state) {
    const ImageAnalysis* analysis = firstPass(state);
    if (!analysis) return;
    (void)PhotoAnalyzer::enrich(*analysis);  // warm up: networks load on first use per thread
    for (auto _ : state) benchmark::DoNotOptimize(PhotoAnalyzer::enrich(*analysis));
    state.counters["faces"] =
        benchmark::Counter(double(analysis->faces.size()), benchmark::Counter::kAvgThreads);
    state.counters["peakMB"] = benchmark::Counter(peakMegabytes(), benchmark::Counter::kAvgThreads);
    FeaturePrintStore::shared().removeAll();
}

// The located model file `name`, or a skip.
std::optional<QString> modelPath(benchmark::State& state, const char* name) {
    const auto path = ModelLocator::locate(QString::fromLatin1(name));
    if (!path) state.SkipWithError("model missing: run scripts/setup");
    return path;
}

void LoadScenePrinter(benchmark::State& state) {
    const auto path = modelPath(state, ScenePrinter::kModelFile);
    if (!path) return;
    for (auto _ : state) {
        ScenePrinter printer(*path);
        if (!printer.isReady()) state.SkipWithError("scene model unreadable");
    }
}

void LoadFacePrinter(benchmark::State& state) {
    const auto model = modelPath(state, FacePrinter::kModelFile);
    const auto landmarks = model ? modelPath(state, FacePrinter::kLandmarkFile) : std::nullopt;
    if (!landmarks) return;
    for (auto _ : state) {
        FacePrinter printer(*model, *landmarks);
        if (!printer.isReady()) state.SkipWithError("face models unreadable");
    }
}

void LoadLandmarkCascade(benchmark::State& state) {
    const auto path = modelPath(state, "shape_predictor_68_face_landmarks.dat");
    if (!path) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(LandmarkCascade::load(QFile::encodeName(*path).toStdString()));
}

}  // namespace

BENCHMARK(LoadScenePrinter)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFacePrinter)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLandmarkCascade)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Arg(1)->Threads(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Horizon)->Arg(1)->Threads(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScenePrint)->Arg(1)->Threads(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FacePrint)->Arg(1)->Threads(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Horizon)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(ScenePrint)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(FacePrint)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(Enrich)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Enrich)->Arg(1)->Arg(4)->Threads(6)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    configureBenchVisionLibraries();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
