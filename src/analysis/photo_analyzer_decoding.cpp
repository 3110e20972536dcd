/*
 * Chooses and runs the decode that gives a photo's analysis image, and reads the file-level facts
 * around it. Ordinary images are decoded directly at the analysis bound. A RAW file uses its
 * embedded preview when the setting allows it and the preview is long enough; otherwise it is
 * developed and then area-scaled down. Settings are read at each call and clamped into usable
 * ranges. Region readers share one lazily read copy of the file's bytes, kept only while the file
 * still matches the identity that was recorded when it was decoded.
 */
#include "analysis/photo_analyzer_decoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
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
#include "platform/imaging/spare_image_memory.h"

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

// A value that is not finite or not above zero falls back to 0.35, and anything above 1.0 is
// capped: 2.5 gives 1.0 and -0.1 gives 0.35.
double rawScaleFactor() {
    const double value = ANALYSIS_SETTING(processing.rawScaleFactor);
    if (!std::isfinite(value) || value <= 0.0) return kDefaultRawScale;
    return std::min(value, 1.0);
}

}  // namespace

// The set is built once, on first use; function-local static initialisation is thread-safe in
// C++11.
const QSet<QString>& rawExtensions() {
    static const QSet<QString> extensions{QStringLiteral("arw"), QStringLiteral("cr2"), QStringLiteral("cr3"),
                                          QStringLiteral("dng"), QStringLiteral("nef"), QStringLiteral("orf"),
                                          QStringLiteral("raf"), QStringLiteral("raw"), QStringLiteral("rw2"),
                                          QStringLiteral("srw")};
    return extensions;
}

bool isRawFile(const QString& path) {
    // Only the part after the last dot counts, whatever its case: "a.tar.NEF" gives "nef" and is
    // RAW, while "nef" with no dot has an empty suffix and is not.
    return rawExtensions().contains(QFileInfo(path).suffix().toLower());
}

cv::Mat loadAnalysisImage(const QUrl& url) {
    const QString path = url.toLocalFile();
    const bool raw = isRawFile(path);
    const bool useEmbeddedPreview = ANALYSIS_SETTING(processing.useEmbeddedRawPreview);
    const int thumbnailSize = static_cast<int>(analysisMaxDimension());  // truncation toward zero

    // A failed bounded decode of an ordinary file falls through to decodeFullImage, which tries
    // the same decode once more and throws if it fails.
    if (!raw) {
        imaging::ImageResult bounded = imaging::decodeImage(path, thumbnailSize);
        if (bounded) return bounded.image;
    } else if (useEmbeddedPreview) {
        imaging::ImageResult preview = imaging::rawEmbeddedPreview(path, thumbnailSize);
        if (preview) {
            const double maxDim = analysisMaxDimension();
            const int longSide = std::max(preview.image.cols, preview.image.rows);
            // The preview must reach 90% of the analysis bound, and that bound is capped at 1024.
            // With the default 1600 the threshold is 921.6, so a 960-pixel preview is accepted and
            // an 800-pixel one is developed instead. With a bound of 500 the threshold is 450.
            if (longSide >= 0.9 * std::min(maxDim, 1024.0)) return preview.image;
        }
    }
    // This path covers RAW files whose preview is disabled, missing or too short, and ordinary
    // files whose bounded decode failed.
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

void prepareDecodeMemory(const QUrl& url) {
    const QString path = url.toLocalFile();
    // RAW files reserve no spare blocks here.
    if (isRawFile(path)) return;
    const std::int64_t preview = ANALYSIS_SETTING(processing.previewMaxPixel);
    // Clamping keeps the side between 1 and kMaxRequestedSide, so a setting of 0 becomes 1.
    const int previewSide =
        static_cast<int>(std::clamp<std::int64_t>(preview, 1, imaging::kMaxRequestedSide));
    imaging::SpareMemoryNeed most;
    // The need is compared by total bytes × count. For example {8 MB, 2} = 16 MB loses to {20 MB,
    // 1}. Because the comparison is strict, a tie keeps the earlier bound, which is the preview.
    for (const int bound : {previewSide, static_cast<int>(analysisMaxDimension())}) {
        const imaging::SpareMemoryNeed need = imaging::spareMemoryOfDecode(path, bound);
        if (need.bytes * static_cast<std::size_t>(need.count) >
            most.bytes * static_cast<std::size_t>(most.count))
            most = need;
    }
    imaging::prepareSpareBlocks(most.bytes, most.count);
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
    // The long side becomes maxDim and the short side is floored. For example 6000×4000 with a
    // bound of 1600 gives 1600×1066. The max(1, …) keeps very thin images valid: 10000×3 gives a
    // short side of 0.48, which floors to 0 and becomes 1.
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

namespace {

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileIdentity identityOf(const struct stat& st) {
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim),
                        nanoseconds(st.st_ctim)};
}

// The whole file at `path` when it is the file `expected` names and at most `maxBytes` long;
// empty otherwise. Identity and bytes come from one descriptor.
QByteArray readSameFile(const QString& path, const FileIdentity& expected, qint64 maxBytes) {
    // O_NONBLOCK stops opening a FIFO or a device from blocking; S_ISREG below then rejects
    // anything that is not a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray bytes;
    struct stat st {};
    // An empty file, a file larger than maxBytes, or a file whose identity differs reads as
    // nothing.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && identityOf(st) == expected && st.st_size > 0 &&
        st.st_size <= maxBytes) {
        bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            // A read interrupted by a signal is retried. An error or an early end of file stops
            // the loop short, and the check below then clears the bytes.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        // A file cut short or grown while it was read is not the file that was decoded.
        struct stat after {};
        if (done != bytes.size() || ::fstat(fd, &after) != 0 || !(identityOf(after) == expected))
            bytes.clear();
    }
    ::close(fd);
    return bytes;
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const QString& path) {
    struct stat st {};
    // stat follows symbolic links, so the identity is that of the target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return identityOf(st);
}

SourceRegionReader sourceRegionReader(const QUrl& url, const FileIdentity& decoded) {
    struct File {
        QString path;
        FileIdentity identity;
        std::once_flag once;
        QByteArray bytes;  // written once under `once`, read-only afterwards
    };
    // The state lives in a shared_ptr, so every copy of the returned function shares one read of
    // the file.
    auto file = std::make_shared<File>();
    file->path = url.toLocalFile();
    file->identity = decoded;
    return [file](const QRectF& region, int minLongSide) {
        // Concurrent first callers wait here while exactly one of them reads. A failed read also
        // completes the once_flag, so the empty bytes stay empty for the reader's whole life and
        // the read is never retried.
        std::call_once(file->once, [&file] {
            constexpr qint64 kMaxBytes = qint64{256} * 1024 * 1024;
            file->bytes = readSameFile(file->path, file->identity, kMaxBytes);
        });
        if (file->bytes.isEmpty()) return cv::Mat();
        imaging::ImageResult result = imaging::decodeImageRegion(file->bytes, region, minLongSide);
        return result ? result.image : cv::Mat();
    };
}

std::optional<QDateTime> captureDate(const QUrl& url) {
    const QString path = url.toLocalFile();
    // A URL that is not a local file gives an empty path and no date.
    if (path.isEmpty()) return std::nullopt;
    const imaging::ExifDates exif = imaging::readExifDates(path);
    if (exif.dateTimeOriginal) {
        // A DateTimeOriginal that does not parse falls through to the DateTime tag.
        if (auto date = imaging::parseExifDateTime(*exif.dateTimeOriginal)) return date;
    }
    if (exif.dateTime) {
        if (auto date = imaging::parseExifDateTime(*exif.dateTime)) return date;
    }
    const imaging::FileDates files = imaging::readFileDates(path);
    // Birth time is preferred and is used only when present; otherwise the modification time is
    // returned.
    if (!files.readable) return std::nullopt;
    if (files.birthTime) return files.birthTime;
    return files.modificationTime;
}

}  // namespace PhotoAnalyzer
