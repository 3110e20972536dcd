#include "analysis/photo_analyzer_decoding.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <opencv2/imgproc.hpp>

#include "analysis/analysis_records.h"
#include "analysis/settings_field.h"
#include "platform/imaging/image_decoder.h"
#include "platform/imaging/image_metadata.h"
#include "platform/imaging/image_scaling.h"
#include "platform/imaging/raw_decoder.h"

namespace PhotoAnalyzer {
namespace {

constexpr double kDefaultMaxDimension = 1600;
constexpr double kDefaultRawScale = 0.35;

// A usable analysis size: the configuration file may hold a value the settings window would not
// accept; a value that is not finite or below one pixel falls back to the default, and a huge one
// is capped so that no decode becomes unbounded.
double analysisMaxDimension() {
    const double value = ANALYSIS_SETTING(processing.analysisMaxDimension);
    if (!std::isfinite(value) || value < 1.0) return kDefaultMaxDimension;
    return std::min(value, static_cast<double>(imaging::kMaxRequestedSide));
}

double rawScaleFactor() {
    const double value = ANALYSIS_SETTING(processing.rawScaleFactor);
    if (!std::isfinite(value) || value <= 0.0) return kDefaultRawScale;
    return std::min(value, 1.0);
}

}  // namespace

const QSet<QString>& rawExtensions() {
    static const QSet<QString> extensions{QStringLiteral("arw"), QStringLiteral("cr2"), QStringLiteral("cr3"),
                                          QStringLiteral("dng"), QStringLiteral("nef"), QStringLiteral("orf"),
                                          QStringLiteral("raf"), QStringLiteral("raw"), QStringLiteral("rw2"),
                                          QStringLiteral("srw")};
    return extensions;
}

bool isRawFile(const QString& path) {
    return rawExtensions().contains(QFileInfo(path).suffix().toLower());
}

cv::Mat loadAnalysisImage(const QUrl& url) {
    const QString path = url.toLocalFile();
    const bool raw = isRawFile(path);
    const bool useEmbeddedPreview = ANALYSIS_SETTING(processing.useEmbeddedRawPreview);
    const int thumbnailSize = static_cast<int>(analysisMaxDimension());  // truncation toward zero

    if (!raw) {
        imaging::ImageResult bounded = imaging::decodeImage(path, thumbnailSize);
        if (bounded) return bounded.image;
    } else if (useEmbeddedPreview) {
        imaging::ImageResult preview = imaging::rawEmbeddedPreview(path, thumbnailSize);
        if (preview) {
            const double maxDim = analysisMaxDimension();
            const int longSide = std::max(preview.image.cols, preview.image.rows);
            if (longSide >= 0.9 * std::min(maxDim, 1024.0)) return preview.image;
        }
    }
    return scaleToAnalysisSize(decodeFullImage(url));
}

cv::Mat decodeFullImage(const QUrl& url) {
    const QString path = url.toLocalFile();
    if (isRawFile(path)) {
        cv::Mat developed = developRaw(url);
        if (!developed.empty()) return developed;
    }
    // Its only caller scales the result to the analysis size: decoding at that bound gives the same
    // image for a fraction of the memory and time (a JPEG named like a RAW file lands here).
    imaging::ImageResult bounded = imaging::decodeImage(path, static_cast<int>(analysisMaxDimension()));
    if (!bounded) throw ImageAnalysisError::cannotDecodeImage();
    return bounded.image;
}

cv::Mat developRaw(const QUrl& url) {
    imaging::ImageResult developed = imaging::developRaw(url.toLocalFile(), rawScaleFactor());
    return developed ? developed.image : cv::Mat();
}

cv::Mat scaleToAnalysisSize(const cv::Mat& image) {
    if (image.empty()) return image;
    const int longSide = std::max(image.cols, image.rows);
    if (static_cast<double>(longSide) <= analysisMaxDimension()) return image;
    const double maxDim = analysisMaxDimension();
    const int width = std::max(1, static_cast<int>(std::floor(image.cols * maxDim / longSide)));
    const int height = std::max(1, static_cast<int>(std::floor(image.rows * maxDim / longSide)));
    cv::Mat scaled;
    try {
        scaled = imaging::areaResize(image, cv::Size(width, height));
    } catch (const cv::Exception&) {
        return image;  // a failed downscale keeps the decoded image
    }
    return scaled;
}

SourceRegionReader sourceRegionReader(const QUrl& url) {
    struct File {
        QString path;
        std::once_flag once;
        QByteArray bytes;  // written once under `once`, read-only afterwards
    };
    auto file = std::make_shared<File>();
    file->path = url.toLocalFile();
    return [file](const QRectF& region, int minLongSide) {
        std::call_once(file->once, [&file] {
            constexpr qint64 kMaxBytes = qint64{256} * 1024 * 1024;
            QFile f(file->path);
            if (f.open(QIODevice::ReadOnly) && f.size() > 0 && f.size() <= kMaxBytes)
                file->bytes = f.readAll();
        });
        if (file->bytes.isEmpty()) return cv::Mat();
        imaging::ImageResult result = imaging::decodeImageRegion(file->bytes, region, minLongSide);
        return result ? result.image : cv::Mat();
    };
}

std::optional<QDateTime> captureDate(const QUrl& url) {
    const QString path = url.toLocalFile();
    if (path.isEmpty()) return std::nullopt;
    const imaging::ExifDates exif = imaging::readExifDates(path);
    if (exif.dateTimeOriginal) {
        if (auto date = imaging::parseExifDateTime(*exif.dateTimeOriginal)) return date;
    }
    if (exif.dateTime) {
        if (auto date = imaging::parseExifDateTime(*exif.dateTime)) return date;
    }
    const imaging::FileDates files = imaging::readFileDates(path);
    if (!files.readable) return std::nullopt;
    if (files.birthTime) return files.birthTime;
    return files.modificationTime;
}

}  // namespace PhotoAnalyzer
