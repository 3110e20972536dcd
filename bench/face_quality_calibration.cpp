// face-quality-calibration: how the face capture quality answers to degraded
// copies of real faces.
//
//   face-quality-calibration [--faces] FILE|DIR…
//
// Every face the detector finds in the photos (at the analysis size, 1,600 px)
// is cut out with its surroundings (three face widths) and degraded step by
// step: Gaussian blur and horizontal motion blur (relative to the face's size),
// Gaussian noise, under- and over-exposure, and frames cutting into the face.
// Each copy is detected again; the face found at the same place gives the
// degraded quality. Printed on stdout (--faces: first every clean face with its terms):
//   - per degradation and step: faces found again, mean quality, mean terms;
//   - the share of (clean face, strongly degraded copy) pairs where the clean
//     face ranks higher (strong = the last two steps);
//   - the clean faces' quality by head turn.
// Numbers are written with a decimal point, whatever the desktop's language.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>
#include <vector>

#include "degraded_copies.h"
#include "platform/imaging/image_decoder.h"
#include "platform/vision/face_capture_quality.h"
#include "platform/vision/face_detector.h"
#include "vision_threads.h"

namespace {

// Each degradation has this many steps; the summary treats the last two as strong.
constexpr int kSteps = 4;

// Name and unit are printed in the table. What a step amount means depends on the kind, as
// described above kDegradations.
struct Degradation {
    const char* name;
    std::array<double, kSteps> steps;
    const char* unit;
};

// Blur sizes are fractions of the face square's side; noise in gray levels;
// exposure as a gain; crops as the share of the face cut off by the frame.
const Degradation kDegradations[] = {
    {"gaussian blur", {0.005, 0.01, 0.02, 0.04}, "sigma/side"},
    {"motion blur", {0.02, 0.05, 0.1, 0.2}, "length/side"},
    {"noise", {6, 12, 24, 40}, "sigma"},
    {"under-exposure", {0.6, 0.35, 0.2, 0.1}, "gain"},
    {"over-exposure", {1.5, 2.0, 2.8, 4.0}, "gain"},
    {"crop", {0.15, 0.3, 0.45, 0.6}, "cut"},
};

QString num(double v, int decimals = 3) {
    return QLocale::c().toString(v, 'f', decimals);
}

// Writes UTF-8 bytes straight to stdout, so characters such as "°" and "–" in the report come out
// as UTF-8.
void print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
}

// Directories are searched recursively for *.jpg and *.png, and each directory's files are sorted
// before being appended in argument order. Other arguments are added as given, even when missing;
// a file that fails to decode is later skipped without a message.
std::vector<QString> collect(const QStringList& args) {
    std::vector<QString> files;
    for (const QString& arg : args) {
        const QFileInfo info(arg);
        if (info.isDir()) {
            QDirIterator it(info.absoluteFilePath(), {QStringLiteral("*.jpg"), QStringLiteral("*.png")},
                            QDir::Files, QDirIterator::Subdirectories);
            std::vector<QString> found;
            while (it.hasNext()) found.push_back(it.next());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(info.absoluteFilePath());
        }
    }
    return files;
}

// The flip 1 − y − height turns a normalised box measured from the bottom edge into pixel
// coordinates from the top-left. For example, y 0.2 and height 0.3 on a 1000 px tall image give a
// top of 500.
cv::Rect2d squareOf(const FaceObservation& o, const cv::Size& size) {
    const QRectF& b = o.boundingBox;
    return {b.x() * size.width, (1.0 - b.y() - b.height()) * size.height, b.width() * size.width,
            b.height() * size.height};
}

// Intersection over union; returns 0 when both rectangles are empty, avoiding a division by zero.
double iou(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double inter = (a & b).area();
    const double uni = a.area() + b.area() - inter;
    return uni > 0 ? inter / uni : 0;
}

// One face measurement: the detector's quality, the terms recomputed from the image, and yaw in
// radians (0 when the detector gave none).
struct Measured {
    float quality = 0;
    FaceCaptureQuality::Terms terms;
    double yaw = 0;
};

// The face of `image` nearest to `expected` (IoU ≥ 0.3), or nothing.
std::optional<Measured> find(const cv::Mat& image, const cv::Rect2d& expected) {
    std::vector<FaceObservation> faces;
    try {
        faces = FaceDetector::standard()->detectFaces(image, {});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const FaceObservation* best = nullptr;
    double bestOverlap = 0.3;
    for (const FaceObservation& f : faces) {
        const double o = iou(squareOf(f, image.size()), expected);
        if (o >= bestOverlap) {
            bestOverlap = o;
            best = &f;
        }
    }
    if (!best || !best->faceCaptureQuality) return std::nullopt;
    Measured m;
    m.quality = *best->faceCaptureQuality;
    m.terms = FaceCaptureQuality::measure(
        image, {squareOf(*best, image.size()), best->confidence, best->yaw, best->pitch});
    m.yaw = best->yaw.value_or(0);
    return m;
}

// kind indexes kDegradations. Blur amounts scale with the face side: with side 200, Gaussian step
// 3 (0.02) gives sigma 4, and motion step 3 (0.1) gives a 20 px streak. Kinds 3 and 4 both apply a
// gain. The crop kind is handled by the caller, so any other kind returns the image unchanged.
cv::Mat degrade(const cv::Mat& image, int kind, double amount, double side, int seed) {
    switch (kind) {
        case 0:
            return DegradedCopies::gaussianBlur(image, amount * side);
        case 1:
            return DegradedCopies::motionBlur(image, int(std::lround(amount * side)));
        case 2:
            return DegradedCopies::noise(image, amount, std::uint64_t(seed));
        case 3:
        case 4:
            return DegradedCopies::gain(image, amount);
        default:
            return image;
    }
}

// Running sums for one (degradation, step) pair. Quality and terms are divided by found when
// printed. pairs grows together with found; tried also counts copies where the face was lost.
struct Cell {
    int tried = 0;
    int found = 0;
    double quality = 0;
    FaceCaptureQuality::Terms terms;
    int pairs = 0;
    int cleanAbove = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // One thread fewer than the ideal count, but at least one. The same number configures the
    // vision libraries and the pool.
    const int threads = std::max(1, QThread::idealThreadCount() - 1);
    configureBenchVisionLibraries(threads);
    QStringList args = QCoreApplication::arguments().mid(1);
    // --faces may appear anywhere among the arguments; every copy of it is removed before the
    // arguments are collected as paths.
    const bool verbose = args.removeAll(QStringLiteral("--faces")) > 0;
    const std::vector<QString> files = collect(args);
    if (files.empty()) {
        std::fprintf(stderr, "usage: face-quality-calibration FILE|DIR...\n");
        return 2;
    }

    std::mutex mutex;  // guards cells, cleanByTurn, cleanAll
    std::map<std::pair<int, int>, Cell> cells;
    std::map<int, std::vector<float>> cleanByTurn;
    std::vector<float> cleanAll;
    // Shared counter giving each noisy copy its own seed across threads.
    std::atomic<int> seeds{0};

    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    for (const QString& file : files) {
        // The file is captured by value; the containers are shared by reference and touched only
        // under the mutex.
        pool.start([&, file] {
            const imaging::ImageResult decoded = imaging::decodeImage(file, 1600);
            if (!decoded) return;
            const cv::Mat& image = decoded.image;
            std::vector<FaceObservation> faces;
            try {
                faces = FaceDetector::standard()->detectFaces(image, {});
            } catch (const std::exception&) {
                return;
            }
            for (const FaceObservation& face : faces) {
                const cv::Rect2d sq = squareOf(face, image.size());
                const double side = sq.width;
                // A square three face-sides wide, centred on the face. After clipping to the
                // image, faces near an edge get a smaller crop with the face off-centre.
                const cv::Rect2d around(sq.x - side, sq.y - side, 3 * side, 3 * side);
                const cv::Rect region = cv::Rect(around) & cv::Rect(0, 0, image.cols, image.rows);
                // Crops under 32 px on a side are too small to detect in and are skipped.
                if (region.width < 32 || region.height < 32) continue;
                const cv::Mat crop = image(region).clone();
                const cv::Rect2d local(sq.x - region.x, sq.y - region.y, side, side);
                // The clean face is measured on the same crop as its degraded copies, so both are
                // compared at the same framing.
                const std::optional<Measured> clean = find(crop, local);
                if (!clean) continue;
                {
                    // Only the bookkeeping is locked; decoding, detection and degrading run in
                    // parallel.
                    std::lock_guard lock(mutex);
                    if (verbose)
                        print(QStringLiteral("face %1 side %2: quality %3 | %4 %5 %6 %7 %8 %9")
                                  .arg(QFileInfo(file).fileName())
                                  .arg(int(side))
                                  .arg(num(clean->quality), num(clean->terms.detail),
                                       num(clean->terms.cleanliness), num(clean->terms.confidence),
                                       num(clean->terms.frontalness), num(clean->terms.exposure),
                                       num(clean->terms.framing)));
                    cleanAll.push_back(clean->quality);
                    // Yaw is converted to degrees and bucketed by 15°. For example, 0.5 rad ≈
                    // 28.6° falls in bucket 1 (15–30°); everything from 45° up lands in bucket 3.
                    const int turn = std::min(3, int(std::abs(clean->yaw) * 180 / M_PI / 15));
                    cleanByTurn[turn].push_back(clean->quality);
                }
                for (int kind = 0; kind < int(std::size(kDegradations)); ++kind) {
                    for (int step = 0; step < kSteps; ++step) {
                        const double amount = kDegradations[kind].steps[std::size_t(step)];
                        cv::Mat copy;
                        cv::Rect2d expected = local;
                        // For example, local.x 200, side 200 and step 0.3 give cut 260, removing
                        // 60 px, or 30 %, of the face from the left.
                        if (kind == 5) {
                            // The frame's left edge moves into the face.
                            const int cut = int(std::lround(local.x + amount * side));
                            // A cut that does not move the frame, or that leaves fewer than 16
                            // columns, skips the step, and the step is not counted as tried.
                            if (cut <= 0 || cut >= crop.cols - 16) continue;
                            copy = crop(cv::Rect(cut, 0, crop.cols - cut, crop.rows)).clone();
                            // The expected square is shifted into the new coordinates and may
                            // start left of 0, so only its remaining part overlaps a found face.
                            expected.x -= cut;
                        } else {
                            copy = degrade(crop, kind, amount, side, seeds++);
                        }
                        // Detection runs outside the lock; the lock below guards only the cell.
                        const std::optional<Measured> got = find(copy, expected);
                        std::lock_guard lock(mutex);
                        Cell& cell = cells[{kind, step}];
                        ++cell.tried;
                        if (!got) continue;
                        ++cell.found;
                        cell.quality += got->quality;
                        cell.terms.detail += got->terms.detail;
                        cell.terms.cleanliness += got->terms.cleanliness;
                        cell.terms.confidence += got->terms.confidence;
                        cell.terms.frontalness += got->terms.frontalness;
                        cell.terms.exposure += got->terms.exposure;
                        cell.terms.framing += got->terms.framing;
                        ++cell.pairs;
                        // Strictly greater, so equal qualities do not count as the clean face
                        // ranking higher.
                        if (clean->quality > got->quality) ++cell.cleanAbove;
                    }
                }
            }
        });
    }
    // All tasks must finish before the shared containers are read without the lock.
    pool.waitForDone();

    // Sorted for the minimum, median and maximum; with an even count, size/2 picks the upper of
    // the two middle values.
    std::sort(cleanAll.begin(), cleanAll.end());
    if (cleanAll.empty()) {
        std::fprintf(stderr, "no face found\n");
        return 1;
    }
    print(QStringLiteral("clean faces %1: min %2, median %3, max %4")
              .arg(cleanAll.size())
              .arg(num(cleanAll.front()), num(cleanAll[cleanAll.size() / 2]), num(cleanAll.back())));
    print(
        QStringLiteral("degradation | step | amount | found | quality | detail clean conf frontal expo frame "
                       "| clean ranks higher"));
    int strongPairs = 0, strongAbove = 0;
    for (int kind = 0; kind < int(std::size(kDegradations)); ++kind) {
        for (int step = 0; step < kSteps; ++step) {
            const Cell& c = cells[{kind, step}];
            // max(1, found) avoids a division by zero, so a cell with no face found again prints
            // zero means.
            const double n = std::max(1, c.found);
            print(QStringLiteral("%1 | %2 | %3 %4 | %5/%6 | %7 | %8 %9 %10 %11 %12 %13 | %14/%15")
                      .arg(QLatin1String(kDegradations[kind].name))
                      .arg(step + 1)
                      .arg(num(kDegradations[kind].steps[std::size_t(step)]),
                           QLatin1String(kDegradations[kind].unit))
                      .arg(c.found)
                      .arg(c.tried)
                      .arg(num(c.quality / n), num(c.terms.detail / n), num(c.terms.cleanliness / n),
                           num(c.terms.confidence / n), num(c.terms.frontalness / n),
                           num(c.terms.exposure / n), num(c.terms.framing / n))
                      .arg(c.cleanAbove)
                      .arg(c.pairs));
            // Only the last two steps feed the strongly-degraded share.
            if (step >= kSteps - 2) {
                strongPairs += c.pairs;
                strongAbove += c.cleanAbove;
            }
        }
    }
    // Printed as a percentage with one decimal, or 0 when there were no strong pairs.
    print(QStringLiteral("strongly degraded pairs: clean ranks higher in %1 of %2 (%3 %)")
              .arg(strongAbove)
              .arg(strongPairs)
              .arg(num(strongPairs > 0 ? 100.0 * strongAbove / strongPairs : 0, 1)));
    // The map yields turn buckets in ascending order, and only buckets that received a face exist,
    // so values is never empty.
    for (const auto& [turn, values] : cleanByTurn) {
        double sum = 0;
        for (float v : values) sum += v;
        // For example, bucket 1 prints "15°–30°" and bucket 3 prints "45° or more".
        print(QStringLiteral("clean faces turned %1°%2: %3, mean quality %4")
                  .arg(turn * 15)
                  .arg(turn == 3
                           ? QStringLiteral(" or more")
                           : QStringLiteral("–") + QString::number((turn + 1) * 15) + QStringLiteral("°"))
                  .arg(values.size())
                  .arg(num(sum / double(values.size()))));
    }
    return 0;
}
