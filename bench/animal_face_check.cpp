// animal-face-check: the margins of the animal check of the face detector
// between people's faces and animals' faces.
//
//   animal-face-check [--degraded] --people FILE|DIR… --animals FILE|DIR…
//
// Every photo is analysed at the analysis size (1,600 px; animal photos also
// mirrored, twice and half as large) with the check told
// to keep what it would leave out, so each face shows its landmark spread and,
// when it was asked, its ImageNet animal share. With --degraded each photo of
// people is also tried blurred, noisy, dark and strongly compressed: a dim,
// grainy party photo must keep its faces too. Printed on stdout: one line per
// face, then per group the largest (people) or smallest (animals) spread and
// share of the faces the check looks at (at least 60 px), and how many faces
// of people it had to show to the ImageNet network (each costs one run of it).
// Numbers are written with a decimal point, whatever the desktop's language.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "degraded_copies.h"
#include "platform/imaging/image_decoder.h"
#include "platform/vision/face_detector.h"
#include "vision_threads.h"

namespace {

QString num(double v, int decimals) {
    return QLocale::c().toString(v, 'f', decimals);
}

void print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
}

std::vector<QString> collect(const QString& arg) {
    const QFileInfo info(arg);
    if (!info.isDir()) return {info.absoluteFilePath()};
    std::vector<QString> found;
    QDirIterator it(info.absoluteFilePath(), {QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found.push_back(it.next());
    std::sort(found.begin(), found.end());
    return found;
}

struct Group {
    int faces = 0;       // faces the check looks at (at least 60 px)
    int asked = 0;       // of them, shown to the ImageNet network
    int leftOut = 0;     // of them, taken for animals
    double spread = -1;  // the extreme spread (largest for people, smallest for animals)
    double share = -1;   // the extreme share
};

void measure(const QString& label, const cv::Mat& image, bool people, Group& group) {
    FaceDetectionOptions options;
    options.keepAnimalFaces = true;
    std::vector<FaceObservation> faces;
    try {
        faces = FaceDetector::standard()->detectFaces(image, options);
    } catch (const std::exception& e) {
        print(label + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return;
    }
    const auto extreme = [people](double current, double value) {
        if (current < 0) return value;
        return people ? std::max(current, value) : std::min(current, value);
    };
    for (const FaceObservation& f : faces) {
        const double side = f.boundingBox.width() * image.cols;
        const bool checked = side >= FaceDetector::kAnimalCheckMinSide;
        const bool out = f.animalShare && *f.animalShare >= FaceDetector::kAnimalShare;
        print(QStringLiteral("%1 | side %2 | confidence %3 | spread %4 | share %5%6")
                  .arg(label, num(side, 0), num(f.confidence, 3), num(f.landmarkSpread, 4),
                       f.animalShare ? num(*f.animalShare, 3) : QStringLiteral("-"),
                       out ? QStringLiteral(" | left out") : QString()));
        if (!checked) continue;
        ++group.faces;
        group.spread = extreme(group.spread, f.landmarkSpread);
        if (f.animalShare) {
            ++group.asked;
            group.share = extreme(group.share, *f.animalShare);
        }
        if (out) ++group.leftOut;
    }
}

void summary(const char* name, const Group& g, bool people) {
    print(QStringLiteral(
              "%1: %2 faces of 60 px or more, %3 shown to ImageNet, %4 left out; %5 spread %6, %5 share %7")
              .arg(QLatin1String(name))
              .arg(g.faces)
              .arg(g.asked)
              .arg(g.leftOut)
              .arg(people ? QStringLiteral("largest") : QStringLiteral("smallest"), num(g.spread, 4),
                   g.share < 0 ? QStringLiteral("-") : num(g.share, 3)));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    configureBenchVisionLibraries(1);  // one photo at a time
    std::vector<QString> people, animals;
    bool degraded = false;
    std::vector<QString>* target = nullptr;
    for (const QString& arg : QCoreApplication::arguments().mid(1)) {
        if (arg == QLatin1String("--people")) {
            target = &people;
        } else if (arg == QLatin1String("--animals")) {
            target = &animals;
        } else if (arg == QLatin1String("--degraded")) {
            degraded = true;
        } else if (target) {
            const std::vector<QString> files = collect(arg);
            target->insert(target->end(), files.begin(), files.end());
        }
    }
    if (people.empty() || animals.empty()) {
        std::fprintf(stderr,
                     "usage: animal-face-check [--degraded] --people FILE|DIR... --animals FILE|DIR...\n");
        return 2;
    }

    Group clean, worse, beasts;
    const std::vector<std::pair<QString, std::function<cv::Mat(const cv::Mat&)>>> copies = {
        {QStringLiteral("blurred"), [](const cv::Mat& m) { return DegradedCopies::gaussianBlur(m, 2.5); }},
        {QStringLiteral("noisy"), [](const cv::Mat& m) { return DegradedCopies::noise(m, 24, 1); }},
        {QStringLiteral("dark"), [](const cv::Mat& m) { return DegradedCopies::gain(m, 0.3); }},
        {QStringLiteral("compressed"), [](const cv::Mat& m) { return DegradedCopies::jpeg(m, 15); }},
    };
    for (const QString& file : people) {
        const imaging::ImageResult decoded = imaging::decodeImage(file, 1600);
        if (!decoded) continue;
        const QString name = QFileInfo(file).fileName();
        measure(name, decoded.image, true, clean);
        if (!degraded) continue;
        for (const auto& [kind, make] : copies)
            measure(name + QLatin1Char(' ') + kind, make(decoded.image), true, worse);
    }
    for (const QString& file : animals) {
        const imaging::ImageResult decoded = imaging::decodeImage(file, 1600);
        if (!decoded) continue;
        const QString name = QFileInfo(file).fileName();
        cv::Mat mirrored, twice, half;
        cv::flip(decoded.image, mirrored, 1);
        cv::resize(decoded.image, twice, cv::Size(), 2, 2, cv::INTER_CUBIC);
        cv::resize(decoded.image, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        measure(name, decoded.image, false, beasts);
        measure(name + QStringLiteral(" mirrored"), mirrored, false, beasts);
        measure(name + QStringLiteral(" twice as large"), twice, false, beasts);
        measure(name + QStringLiteral(" half as large"), half, false, beasts);
    }
    summary("people", clean, true);
    if (degraded) summary("people, degraded copies", worse, true);
    summary("animals (as given, mirrored, twice and half as large)", beasts, false);
    return 0;
}
