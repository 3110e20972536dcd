// The hostile inputs of the decoders, and the cost of one analysis-image load of each.
//
//   hostile_inputs write DIR   writes the folder: small files whose headers lie about their size
//                              (PNG text chunks longer than the file, a progressive and a CMYK JPEG
//                              claiming huge frames, one of them padded to a plausible size, an
//                              arithmetic-coded one of 900 million pixels with and without a long
//                              comment, a one-strip 20000 × 10000 TIFF, a JPEG named .nef, an SVG
//                              named .jpg)
//   hostile_inputs load FILE   loads FILE as the analysis does and prints one line:
//                              FILE  ok|refused  milliseconds  peak-MiB
//   hostile_inputs full FILE   the same for a full-size decode of FILE by its content
//
// Peak memory is the process's high-water mark, so measure one file per process.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QUrl>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>

#include "analysis/photo_analyzer_decoding.h"
#include "platform/imaging/image_decoder.h"
#include "support/hostile_images.h"
#include "support/image_fixtures.h"

namespace {

int writeFolder(const QString& dir) {
    QDir().mkpath(dir);
    const auto put = [&](const char* name, const QByteArray& bytes) {
        return test_support::writeBytes(dir + QLatin1Char('/') + QString::fromLatin1(name), bytes);
    };
    bool ok = put("text-chunk.png", test_support::pngWithLyingChunk("tEXt", 0x7fffffff)) &&
              put("ztxt-chunk.png", test_support::pngWithLyingChunk("zTXt", 0x40000088)) &&
              put("progressive-20000.jpg", test_support::progressiveJpegClaiming(20000, 20000)) &&
              put("cmyk-14000.jpg",
                  test_support::withJpegFrameSize(test_support::cmykJpeg(16, 16), 14000, 14000)) &&
              // Long enough to pass for a photo cut short: decoded, grey, at the analysis bound.
              put("cmyk-14000-padded.jpg",
                  test_support::withJpegFrameSize(test_support::cmykJpeg(16, 16), 14000, 14000) +
                      QByteArray(400'000, '\0')) &&
              // Arithmetic-coded: a few hundred bytes whose data ends after their first blocks,
              // then the same behind a long comment.
              put("arithmetic-30000.jpg", test_support::arithmeticJpegClaiming(30000, 30000)) &&
              put("arithmetic-30000-padded.jpg",
                  test_support::withJpegComment(test_support::arithmeticJpegClaiming(30000, 30000), 6000)) &&
              put("drawing.jpg", test_support::svgDocument()) &&
              test_support::writeQuadrantTiff(dir + QStringLiteral("/one-strip-20000x10000.tif"), 20000,
                                              10000, {10000, true});
    // A photo-sized JPEG named like a RAW file that LibRaw rejects.
    cv::Mat photo = test_support::quadrantPattern(6000, 4000);
    cv::Mat grain(photo.size(), CV_8UC3);
    cv::randu(grain, 0, 24);
    photo += grain;
    ok = ok && put("jpeg-named.nef", test_support::encodeImage(photo, "jpg", 90));
    return ok ? 0 : 1;
}

int loadOne(const QString& file, bool fullSize) {
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    if (fullSize) {
        ok = imaging::decodeImage(file, 0).ok();
    } else {
        try {
            (void)PhotoAnalyzer::loadAnalysisImage(QUrl::fromLocalFile(file));
        } catch (...) {
            ok = false;
        }
    }
    const qint64 ms = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const QLocale c = QLocale::c();
    const QString line = file + QStringLiteral("  ") +
                         (ok ? QStringLiteral("ok") : QStringLiteral("refused")) + QStringLiteral("  ") +
                         c.toString(ms) + QStringLiteral(" ms  ") +
                         c.toString(double(usage.ru_maxrss) / 1024.0, 'f', 0) + QStringLiteral(" MiB\n");
    std::fputs(line.toLocal8Bit().constData(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 3 && a[1] == QLatin1String("write")) return writeFolder(a[2]);
    if (a.size() == 3 && a[1] == QLatin1String("load")) return loadOne(a[2], false);
    if (a.size() == 3 && a[1] == QLatin1String("full")) return loadOne(a[2], true);
    std::fputs("uso: hostile_inputs write PASTA | hostile_inputs load|full ARQUIVO\n", stderr);
    return 2;
}
