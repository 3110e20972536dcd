#pragma once

// The focus trial: fixture photos labelled by eye (sharp, soft, blurred) and
// degraded copies of the sharp ones, each analysed as the application analyses
// a photo, counted per row of the focus table. Shared by the focus-accuracy
// tool and the analysis tests that hold its floor.
//
// Copies are made from the photo decoded at full size, orientation applied:
// blur sizes are fractions of the long side, camera noise is added per colour
// channel after the blur from a generator seeded by the photo's path and the
// kind of copy, and the copy is written as a JPEG of quality 95.

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <cstdint>
#include <exception>
#include <opencv2/imgcodecs.hpp>
#include <utility>
#include <vector>

#include "analysis/photo_analyzer.h"
#include "degraded_copies.h"

namespace FocusTrial {

enum class Label { sharp, soft, blurred };

struct Photo {
    QString relative;  // path under the fixture folder, as written in the labels
    QString path;      // absolute path
    Label label = Label::sharp;
};

// "relative path<TAB>label" per line; '#' starts a comment line. Photos that
// are not in the fixture folder are left out; a line that cannot be read makes
// the whole list empty and sets `error`.
inline std::vector<Photo> readLabels(const QString& labelsFile, const QString& fixturesDir, QString* error) {
    QFile file(labelsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = QStringLiteral("cannot read ") + labelsFile;
        return {};
    }
    std::vector<Photo> photos;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList parts = line.split(QLatin1Char('\t'));
        Photo photo;
        if (parts.size() != 2) {
            if (error) *error = QStringLiteral("bad label line: ") + line;
            return {};
        }
        photo.relative = parts[0];
        if (parts[1] == QLatin1String("sharp")) {
            photo.label = Label::sharp;
        } else if (parts[1] == QLatin1String("soft")) {
            photo.label = Label::soft;
        } else if (parts[1] == QLatin1String("blurred")) {
            photo.label = Label::blurred;
        } else {
            if (error) *error = QStringLiteral("unknown label: ") + line;
            return {};
        }
        photo.path = fixturesDir + QLatin1Char('/') + photo.relative;
        if (QFileInfo::exists(photo.path)) photos.push_back(photo);
    }
    return photos;
}

enum class Copy {
    asShot,
    defocus,
    motion0,
    motion30,
    motion0Noisy,
    motion30Noisy,
    defocusNoisy,
    noise6,
    noise12
};

inline const char* copyName(Copy copy) {
    switch (copy) {
        case Copy::asShot:
            return "as shot";
        case Copy::defocus:
            return "defocus";
        case Copy::motion0:
            return "motion 0°";
        case Copy::motion30:
            return "motion 30°";
        case Copy::motion0Noisy:
            return "motion 0° + noise 12";
        case Copy::motion30Noisy:
            return "motion 30° + noise 12";
        case Copy::defocusNoisy:
            return "defocus + noise 12";
        case Copy::noise6:
            return "noise 6";
        case Copy::noise12:
            return "noise 12";
    }
    return "";
}

// The noise seed of one copy of one photo: FNV-1a of the path, mixed with the copy.
inline std::uint64_t seedOf(const QString& relative, Copy copy) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : relative.toUtf8()) {
        h ^= std::uint8_t(c);
        h *= 1099511628211ull;
    }
    return h ^ (std::uint64_t(copy) * 0x9E3779B97F4A7C15ull);
}

// The degraded copy of a full-size BGR image.
inline cv::Mat degrade(const cv::Mat& image, Copy copy, std::uint64_t seed) {
    const double longSide = std::max(image.cols, image.rows);
    const double defocus = 0.01 * longSide;
    const int streak = int(std::lround(0.02 * longSide));
    switch (copy) {
        case Copy::asShot:
            return image;
        case Copy::defocus:
            return DegradedCopies::gaussianBlur(image, defocus);
        case Copy::motion0:
            return DegradedCopies::motionBlur(image, streak, 0);
        case Copy::motion30:
            return DegradedCopies::motionBlur(image, streak, 30);
        case Copy::motion0Noisy:
            return DegradedCopies::noise(DegradedCopies::motionBlur(image, streak, 0), 12, seed);
        case Copy::motion30Noisy:
            return DegradedCopies::noise(DegradedCopies::motionBlur(image, streak, 30), 12, seed);
        case Copy::defocusNoisy:
            return DegradedCopies::noise(DegradedCopies::gaussianBlur(image, defocus), 12, seed);
        case Copy::noise6:
            return DegradedCopies::noise(image, 6, seed);
        case Copy::noise12:
            return DegradedCopies::noise(image, 12, seed);
    }
    return image;
}

// One row of the table: the copies it counts, made from photos of the given labels.
struct Row {
    const char* name;
    std::vector<std::pair<Copy, std::vector<Label>>> items;
    bool flagWanted;  // true: recall is counted; false: false flags are counted
};

inline const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"defocus, Gaussian sigma 1 % of the long side", {{Copy::defocus, {Label::sharp}}}, true},
        {"motion, streak 2 % at 0 and 30 degrees",
         {{Copy::motion0, {Label::sharp}}, {Copy::motion30, {Label::sharp}}},
         true},
        {"motion + camera noise sigma 12",
         {{Copy::motion0Noisy, {Label::sharp}}, {Copy::motion30Noisy, {Label::sharp}}},
         true},
        {"defocus + camera noise sigma 12", {{Copy::defocusNoisy, {Label::sharp}}}, true},
        {"blurred as shot", {{Copy::asShot, {Label::blurred}}}, true},
        {"sharp, soft, and sharp + noise 6 and 12",
         {{Copy::asShot, {Label::sharp, Label::soft}},
          {Copy::noise6, {Label::sharp}},
          {Copy::noise12, {Label::sharp}}},
         false},
    };
    return table;
}

struct Outcome {
    bool analysed = false;
    bool flagged = false;  // out of focus
    double value = 0;      // the sharpness value
    std::size_t faces = 0;
    QString error;
};

// Makes the copy in `dir` (the photo itself as shot) and analyses it. Safe to
// call from several threads at once with distinct photo/copy pairs.
inline Outcome judge(const Photo& photo, Copy copy, const QString& dir) {
    Outcome outcome;
    QString path = photo.path;
    if (copy != Copy::asShot) {
        const cv::Mat image = cv::imread(QFile::encodeName(photo.path).toStdString(), cv::IMREAD_COLOR);
        if (image.empty()) {
            outcome.error = QStringLiteral("cannot decode");
            return outcome;
        }
        path = dir + QLatin1Char('/') + QString::number(seedOf(photo.relative, copy), 16) +
               QStringLiteral(".jpg");
        const cv::Mat degraded = degrade(image, copy, seedOf(photo.relative, copy));
        if (!cv::imwrite(QFile::encodeName(path).toStdString(), degraded, {cv::IMWRITE_JPEG_QUALITY, 95})) {
            outcome.error = QStringLiteral("cannot write the copy");
            return outcome;
        }
    }
    try {
        const ImageAnalysis a =
            PhotoAnalyzer::analyze(PhotoWork{QUuid::createUuid(), QUrl::fromLocalFile(path), {}});
        outcome.analysed = true;
        outcome.flagged = a.sharpness.isBlurry;
        outcome.value = a.sharpness.laplacianVariance;
        outcome.faces = a.faces.size();
    } catch (const std::exception& e) {
        outcome.error = PhotoAnalyzer::failureText(e);
    }
    if (copy != Copy::asShot) QFile::remove(path);
    return outcome;
}

}  // namespace FocusTrial
