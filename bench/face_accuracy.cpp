// face-accuracy: precision and recall of the smile and closed-eye judgements
// against the hand-made labels of the fixture photos.
//
//   face-accuracy [--config FILE] [--labels FILE] [--wrong]
//   face-accuracy --sheets OUTDIR FILE|DIR…
//
// The first form analyses every photo the labels name (relative to the
// fixture folder, see bench_fixtures.h) with the default settings, or those
// of the configuration file given with --config (see bench_config.h), and
// prints smile precision and recall over the labelled faces with a clear
// expression, how the eyes of the faces labelled open and of those labelled
// closed or downcast read, and per photo the precision and recall of "has a
// closed or downcast eye" (flagged: eye state closed or mixed). --wrong lists
// every face and photo judged wrong. Labels default to
// tests/data/face_labels.tsv of the source tree.
//
// The second form is the labelling aid: it writes, per photo, a contact sheet
// of every detected face cut with a margin from the full-resolution file, an
// index number under each, an overview with the numbered boxes, and on stdout
// one line per face (photo, index, centre x and y, side) in the label file's
// key columns. It shows no judgement of the application.
//
// Numbers are written with a decimal point, whatever the desktop's language.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "analysis/photo_analyzer.h"
#include "bench_config.h"
#include "bench_fixtures.h"
#include "face_accuracy_scoring.h"
#include "platform/imaging/image_decoder.h"
#include "vision_threads.h"

namespace {

QString num(double v, int decimals) {
    return QLocale::c().toString(v, 'f', decimals);
}

void print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
}

constexpr int kThreads = 4;

// Analyses every path on kThreads threads; a photo that fails gets an empty analysis.
std::vector<ImageAnalysis> analyzeAll(const QStringList& paths) {
    std::vector<ImageAnalysis> results(std::size_t(paths.size()));
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < paths.size(); i = next++) {
            const PhotoWork w{QUuid::createUuid(), QUrl::fromLocalFile(paths[i]),
                              QDateTime::fromSecsSinceEpoch(0)};
            try {
                results[std::size_t(i)] = PhotoAnalyzer::analyze(w);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "face-accuracy: %s: %s\n", qPrintable(paths[i]), e.what());
                results[std::size_t(i)].url = w.url;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    return results;
}

int measure(const QString& labelsPath, bool listWrong) {
    QString error;
    const auto labels = FaceAccuracy::readLabels(labelsPath, &error);
    if (!labels) {
        std::fprintf(stderr, "face-accuracy: %s\n", qPrintable(error));
        return 2;
    }
    const QStringList photos = FaceAccuracy::labelledPhotos(*labels);
    QStringList paths;
    for (const QString& p : photos) paths.push_back(QDir(benchFixturesDir()).filePath(p));
    const std::vector<ImageAnalysis> analyses = analyzeAll(paths);
    std::vector<std::pair<QString, ImageAnalysis>> keyed;
    for (int i = 0; i < photos.size(); ++i) keyed.emplace_back(photos[i], analyses[std::size_t(i)]);
    const FaceAccuracy::Result r = FaceAccuracy::score(*labels, keyed);

    print(QStringLiteral(
              "photos %1, labelled faces %2, found %3, smiling %4, photos with a closed or downcast eye %5")
              .arg(r.photos)
              .arg(r.labelledFaces)
              .arg(r.matchedFaces)
              .arg(r.smilingFaces)
              .arg(r.closedPhotos));
    const auto row = [](const QString& name, const FaceAccuracy::Counts& c) {
        print(name + QStringLiteral(": precision ") + num(c.precision(), 2) + QStringLiteral(" recall ") +
              num(c.recall(), 2) +
              QStringLiteral(" (tp %1 fp %2 fn %3)")
                  .arg(c.truePositives)
                  .arg(c.falsePositives)
                  .arg(c.falseNegatives));
    };
    row(QStringLiteral("smiling faces"), r.smiles);
    const FaceAccuracy::EyeFaces& f = r.eyeFaces;
    print(QStringLiteral("faces labelled open %1: read closed %2, uncertain %3; "
                         "labelled closed or downcast %4: read closed %5")
              .arg(f.open)
              .arg(f.openReadClosed)
              .arg(f.openReadUncertain)
              .arg(f.closed)
              .arg(f.closedReadClosed));
    row(QStringLiteral("photos with a closed or downcast eye"), r.closedPhoto);
    if (listWrong)
        for (const QString& w : r.wrong) print(w);
    return 0;
}

QStringList collect(const QStringList& args) {
    QStringList files;
    for (const QString& arg : args) {
        const QFileInfo info(arg);
        if (!info.isDir()) {
            files.push_back(info.absoluteFilePath());
            continue;
        }
        QDirIterator it(info.absoluteFilePath(), {QStringLiteral("*.jpg"), QStringLiteral("*.png")},
                        QDir::Files, QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext()) found.push_back(it.next());
        found.sort();
        files += found;
    }
    return files;
}

int sheets(const QString& outDir, const QStringList& args) {
    QDir().mkpath(outDir);
    const QStringList files = collect(args);
    const std::vector<ImageAnalysis> analyses = analyzeAll(files);
    const QDir fixtures(benchFixturesDir());
    constexpr int kTile = 200, kStrip = 28, kColumns = 6;
    for (int p = 0; p < files.size(); ++p) {
        const ImageAnalysis& a = analyses[std::size_t(p)];
        const imaging::ImageResult full = imaging::decodeImage(files[p], 0);
        if (!full || a.faces.empty() || !(a.imageSize.width() > 0)) continue;
        const double k = full.image.cols / a.imageSize.width();
        const QString rel = fixtures.relativeFilePath(files[p]);
        const QString stem = QString(rel).replace(QLatin1Char('/'), QLatin1Char('_'));
        const int n = int(a.faces.size());
        const int rows = (n + kColumns - 1) / kColumns;
        cv::Mat sheet(rows * (kTile + kStrip), std::min(n, kColumns) * kTile, CV_8UC3,
                      cv::Scalar(255, 255, 255));
        cv::Mat overview = full.image.clone();
        for (int i = 0; i < n; ++i) {
            const QRectF b = a.faces[std::size_t(i)].pixelBounds;
            const cv::Rect2d box(b.x() * k, b.y() * k, b.width() * k, b.height() * k);
            const double m = 0.35 * box.width;
            const cv::Rect want(int(box.x - m), int(box.y - m), int(box.width + 2 * m),
                                int(box.height + 2 * m));
            cv::Mat region(want.height, want.width, CV_8UC3, cv::Scalar(128, 128, 128));
            const cv::Rect inside = want & cv::Rect(0, 0, full.image.cols, full.image.rows);
            if (inside.area() > 0) full.image(inside).copyTo(region(inside - want.tl()));
            cv::Mat tile;
            cv::resize(region, tile, cv::Size(kTile, kTile), 0, 0, cv::INTER_CUBIC);
            const int x = (i % kColumns) * kTile, y = (i / kColumns) * (kTile + kStrip);
            tile.copyTo(sheet(cv::Rect(x, y, kTile, kTile)));
            cv::putText(sheet, QString::number(i).toStdString(),
                        cv::Point(x + kTile / 2 - 10, y + kTile + 22), cv::FONT_HERSHEY_SIMPLEX, 0.8,
                        cv::Scalar(0, 0, 0), 2);
            cv::rectangle(overview, box, cv::Scalar(0, 255, 255), std::max(1, full.image.cols / 600));
            cv::putText(overview, QString::number(i).toStdString(), cv::Point(int(box.x), int(box.y) - 3),
                        cv::FONT_HERSHEY_SIMPLEX, std::max(0.5, full.image.cols / 1200.0),
                        cv::Scalar(0, 255, 255), 2);
            print(rel + QLatin1Char('\t') + QString::number(i) + QLatin1Char('\t') +
                  num(b.center().x() / a.imageSize.width(), 4) + QLatin1Char('\t') +
                  num(b.center().y() / a.imageSize.height(), 4) + QLatin1Char('\t') +
                  num(b.width() / a.imageSize.width(), 4));
        }
        cv::imwrite(QDir(outDir).filePath(stem + QStringLiteral(".sheet.png")).toStdString(), sheet);
        cv::imwrite(QDir(outDir).filePath(stem + QStringLiteral(".overview.jpg")).toStdString(), overview);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    configureBenchVisionLibraries(kThreads);
    QStringList args = app.arguments().mid(1);
    if (!takeConfigOption("face-accuracy", args)) return 2;
    if (args.value(0) == QLatin1String("--sheets") && args.size() >= 3) return sheets(args[1], args.mid(2));
    QString labels = QStringLiteral(VANTELIO_SOURCE_DIR "/tests/data/face_labels.tsv");
    bool wrong = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--labels") && i + 1 < args.size()) {
            labels = args[++i];
        } else if (args[i] == QLatin1String("--wrong")) {
            wrong = true;
        } else {
            std::fprintf(stderr,
                         "usage: face-accuracy [--config FILE] [--labels FILE] [--wrong]\n"
                         "       face-accuracy --sheets OUTDIR FILE|DIR...\n");
            return 2;
        }
    }
    return measure(labels, wrong);
}
