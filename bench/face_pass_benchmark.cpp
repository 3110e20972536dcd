// Per-stage cost of the first-stage analysis on the fixture photos (1,920 px
// party shots with three to five faces), one thread:
//   Decode             the analysis image (1,600 px) from the file
//   DetectFaces        one detection: boxes, landmarks, eye state, pupils, pose
//   FacePass           detection, measurement and close-ups
//   SharpnessExposure  both measures
//   Analyze            the whole first stage
// Fixtures come from scripts/setup ($VANTELIO_FIXTURES_DIR or the asset cache);
// without them every benchmark reports an error and is skipped.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <opencv2/core.hpp>
#include <string>

#include "analysis/face_metrics.h"
#include "analysis/photo_analyzer.h"
#include "bench_fixtures.h"
#include "vision_threads.h"

namespace {

bool loadOrSkip(benchmark::State& state, QUrl& url, cv::Mat& image) {
    const QString path = benchFixturePath(int(state.range(0)));
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("fixture missing: run scripts/setup");
        return false;
    }
    url = QUrl::fromLocalFile(path);
    try {
        image = PhotoAnalyzer::loadAnalysisImage(url);
        // Warm up: networks and the landmark model load on first use.
        (void)FaceDetector::standard()->detectFaces(image, {});
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
    return true;
}

void Decode(benchmark::State& state) {
    QUrl url;
    cv::Mat image;
    if (!loadOrSkip(state, url, image)) return;
    for (auto _ : state) benchmark::DoNotOptimize(PhotoAnalyzer::loadAnalysisImage(url));
}

void DetectFaces(benchmark::State& state) {
    QUrl url;
    cv::Mat image;
    if (!loadOrSkip(state, url, image)) return;
    std::size_t faces = 0;
    for (auto _ : state) faces = FaceDetector::standard()->detectFaces(image, {}).size();
    state.counters["faces"] = double(faces);
}

void FacePass(benchmark::State& state) {
    QUrl url;
    cv::Mat image;
    if (!loadOrSkip(state, url, image)) return;
    std::size_t faces = 0;
    for (auto _ : state) faces = PhotoAnalyzer::facePass(image, 1).size();
    state.counters["faces"] = double(faces);
}

void SharpnessExposure(benchmark::State& state) {
    QUrl url;
    cv::Mat image;
    if (!loadOrSkip(state, url, image)) return;
    const auto faces = PhotoAnalyzer::facePass(image, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FaceMetrics::sharpness(image, faces, std::nullopt));
        benchmark::DoNotOptimize(FaceMetrics::exposure(image, faces));
    }
}

void Analyze(benchmark::State& state) {
    QUrl url;
    cv::Mat image;
    if (!loadOrSkip(state, url, image)) return;
    const PhotoWork work{QUuid::createUuid(), url, QDateTime::fromSecsSinceEpoch(0)};
    for (auto _ : state) benchmark::DoNotOptimize(PhotoAnalyzer::analyze(work));
}

}  // namespace

BENCHMARK(Decode)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(DetectFaces)
    ->DenseRange(1, 6)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(FacePass)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(SharpnessExposure)
    ->DenseRange(1, 6)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(Analyze)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    configureBenchVisionLibraries();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
