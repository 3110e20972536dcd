// Decoding cost per format, one thread, on generated photo-like files:
//   a 6000 × 4000 JPEG (24 MP, grain added so it compresses like a photo) to the 1,600 px
//   analysis size, to a 640 px thumbnail and at full size; the same picture as PNG, TIFF and
//   WebP; a 4032 × 3024 HEIC (12 MP); a 6000 × 4000 DNG through its embedded preview and through
//   a 0.35 development; the capture date of the JPEG. Real photos from scripts/setup
//   ($VANTELIO_FIXTURES_DIR or the asset cache) are measured too when present.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <string>

#include "platform/imaging/image_decoder.h"
#include "platform/imaging/image_metadata.h"
#include "platform/imaging/raw_decoder.h"
#include "support/dng_writer.h"
#include "support/heic_writer.h"
#include "support/image_fixtures.h"

namespace {

// makeFixtures creates it before any benchmark runs, and main resets it at the end, which deletes
// the folder and its fixtures; fixture() needs it set.
std::unique_ptr<QTemporaryDir> g_dir;

QString fixture(const char* name) {
    return g_dir->filePath(QString::fromLatin1(name));
}

// Looks in $VANTELIO_FIXTURES_DIR, else $VANTELIO_ASSETS_DIR/fixtures, else
// ~/.cache/vantelio-assets/fixtures. The file may be absent, in which case decodeBounded skips the
// benchmark.
QString realPhoto(const char* name) {
    QString dir = qEnvironmentVariable("VANTELIO_FIXTURES_DIR");
    if (dir.isEmpty()) {
        QString cache = qEnvironmentVariable("VANTELIO_ASSETS_DIR");
        if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache/vantelio-assets");
        dir = cache + QStringLiteral("/fixtures");
    }
    return dir + QLatin1Char('/') + QString::fromLatin1(name);
}

// Smooth shapes plus Gaussian grain: compresses and decodes like a real photo, unlike flat colour.
cv::Mat photoLike(int width, int height) {
    // An eighth-size random field (750 × 500 for 6000 × 4000) is blurred with sigma 6 and scaled
    // up 8×, giving smooth colour blobs instead of pixel noise.
    cv::Mat small(height / 8, width / 8, CV_8UC3);
    cv::randu(small, 0, 255);
    cv::GaussianBlur(small, small, cv::Size(0, 0), 6);
    cv::Mat image;
    cv::resize(small, image, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    cv::Mat grain(height, width, CV_8UC3);
    // In an 8-bit Mat, randn's negative draws saturate to 0, so the grain only adds non-negative
    // values, and cv::add saturates at 255.
    cv::randn(grain, 0, 6);
    cv::add(image, grain, image);
    return image;
}

void makeFixtures() {
    g_dir = std::make_unique<QTemporaryDir>();
    const cv::Mat photo = photoLike(6000, 4000);
    test_support::ExifFields exif;
    // EXIF orientation 6 (rotate 90° clockwise to display) and the capture date go into the JPEG
    // only; CaptureDate reads that date.
    exif.orientation = 6;
    exif.dateTimeOriginal = QStringLiteral("2023:06:10 15:42:07");
    test_support::writeImage(fixture("photo.jpg"), photo, exif);
    // The same pixels as the JPEG, written without EXIF fields.
    test_support::writeImage(fixture("photo.png"), photo);
    test_support::writeImage(fixture("photo.tif"), photo);
    test_support::writeImage(fixture("photo.webp"), photo);
    cv::Mat heic;
    // INTER_AREA suits this downscale to 12 MP. Going from 3:2 to 4:3 squeezes the picture
    // horizontally rather than cropping it.
    cv::resize(photo, heic, cv::Size(4032, 3024), 0, 0, cv::INTER_AREA);
    test_support::writeHeic(fixture("photo.heic"), heic);
    test_support::DngLayout dng;
    dng.width = 6000;
    dng.height = 4000;
    dng.previewLongSide = 1620;  // a typical camera preview
    test_support::writeDng(fixture("photo.dng"), dng);
}

// maxLongSide bounds the longer side of the result; JpegFull passes 0 for full size. A missing
// file or a failed decode marks the benchmark skipped instead of timing nothing.
void decodeBounded(benchmark::State& state, const QString& path, int maxLongSide) {
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("file missing");
        return;
    }
    for (auto _ : state) {
        imaging::ImageResult r = imaging::decodeImage(path, maxLongSide);
        if (!r) {
            state.SkipWithError("decode failed");
            return;
        }
        // Keeps the decoded buffer observable so the decode is not optimised away.
        benchmark::DoNotOptimize(r.image.data);
    }
    // Set after the timed loop, as the file size in megabytes (10^6 bytes); the early returns
    // leave it unset.
    state.counters["fileMB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}

void JpegToAnalysisSize(benchmark::State& s) {
    decodeBounded(s, fixture("photo.jpg"), 1600);
}
void JpegToThumbnail(benchmark::State& s) {
    decodeBounded(s, fixture("photo.jpg"), 640);
}
void JpegToPreview(benchmark::State& s) {
    decodeBounded(s, fixture("photo.jpg"), 2200);
}
void JpegFull(benchmark::State& s) {
    decodeBounded(s, fixture("photo.jpg"), 0);
}
void PngToAnalysisSize(benchmark::State& s) {
    decodeBounded(s, fixture("photo.png"), 1600);
}
void TiffToAnalysisSize(benchmark::State& s) {
    decodeBounded(s, fixture("photo.tif"), 1600);
}
void WebpToAnalysisSize(benchmark::State& s) {
    decodeBounded(s, fixture("photo.webp"), 1600);
}
void HeicToAnalysisSize(benchmark::State& s) {
    decodeBounded(s, fixture("photo.heic"), 1600);
}

void DngEmbeddedPreview(benchmark::State& state) {
    for (auto _ : state) {
        imaging::ImageResult r = imaging::rawEmbeddedPreview(fixture("photo.dng"), 1600);
        // No existence check here: a missing or unreadable DNG shows up as "no preview".
        if (!r) return state.SkipWithError("no preview");
        benchmark::DoNotOptimize(r.image.data);
    }
}

void DngDevelopment(benchmark::State& state) {
    for (auto _ : state) {
        imaging::ImageResult r = imaging::developRaw(fixture("photo.dng"), 0.35);
        if (!r) return state.SkipWithError("development failed");
        benchmark::DoNotOptimize(r.image.data);
    }
}

void CaptureDate(benchmark::State& state) {
    for (auto _ : state) {
        imaging::ExifDates d = imaging::readExifDates(fixture("photo.jpg"));
        benchmark::DoNotOptimize(d);
    }
}

void RealPhotoToAnalysisSize(benchmark::State& state) {
    // Argument 0 selects grace_hopper.jpg and any other value selects sample1.jpg; the
    // registration below passes 0 and 1.
    decodeBounded(state, realPhoto(state.range(0) == 0 ? "grace_hopper.jpg" : "sample1.jpg"), 1600);
}

}  // namespace

BENCHMARK(JpegToAnalysisSize)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegToThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegToPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegFull)->Unit(benchmark::kMillisecond);
BENCHMARK(PngToAnalysisSize)->Unit(benchmark::kMillisecond);
BENCHMARK(TiffToAnalysisSize)->Unit(benchmark::kMillisecond);
BENCHMARK(WebpToAnalysisSize)->Unit(benchmark::kMillisecond);
BENCHMARK(HeicToAnalysisSize)->Unit(benchmark::kMillisecond);
BENCHMARK(DngEmbeddedPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(DngDevelopment)->Unit(benchmark::kMillisecond);
// Reported in microseconds, unlike the decodes in milliseconds.
BENCHMARK(CaptureDate)->Unit(benchmark::kMicrosecond);
BENCHMARK(RealPhotoToAnalysisSize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The fixtures are written before benchmark::Initialize, so their creation never falls inside
    // a timed loop.
    makeFixtures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Deletes the temporary folder explicitly while the application object still exists.
    g_dir.reset();
    return 0;
}
