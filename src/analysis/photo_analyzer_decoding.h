#pragma once

// Decoding of the analysis image and the capture date of a photo.
//
// Threads: every operation may run on many threads at once; nothing is cached between calls.
// Settings are read one field at a time from the process-wide snapshot at the moment of use,
// never holding its lock while decoding.

#include <QDateTime>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

#include <opencv2/core/mat.hpp>

namespace PhotoAnalyzer {

// The lower-case extensions of camera RAW files: arw cr2 cr3 dng nef orf raf raw rw2 srw.
// A file is RAW when its lower-cased extension is in the set (the name decides, never the content).
const QSet<QString>& rawExtensions();
// The lower-cased suffix of the path is one of rawExtensions().
bool isRawFile(const QString& path);

// The analysis image of a photo: 8-bit BGR, orientation applied, long side at most
// `processing.analysisMaxDimension` (an accepted RAW preview may be smaller). Ordinary images are
// decoded at the bounded size directly; a RAW file gives its embedded preview when allowed
// (`processing.useEmbeddedRawPreview`) and long enough, otherwise decodeFullImage() scaled down.
// Throws ImageAnalysisError::cannotDecodeImage when no decoder gives an image.
cv::Mat loadAnalysisImage(const QUrl& url);

// The whole image: for a RAW file its development at `processing.rawScaleFactor`, otherwise (or when
// that fails) the decode of the file by its content, bounded to `processing.analysisMaxDimension`;
// orientation applied. Throws ImageAnalysisError::cannotDecodeImage.
cv::Mat decodeFullImage(const QUrl& url);

// Makes the spare image memory (imaging::prepareSpareBlocks) ready ahead of the first decodes of
// the photo at `url`: the blocks its loupe preview (a long side of `processing.previewMaxPixel`)
// or its analysis image takes, whichever is more (imaging::spareMemoryOfDecode); nothing for a RAW
// file or a decode that takes none. Works for as long as writing those pages takes: call it off
// the main thread, ahead of the decodes (photos of one camera share the blocks).
void prepareDecodeMemory(const QUrl& url);

// The RAW development at `processing.rawScaleFactor`, oriented; an empty Mat when it fails.
cv::Mat developRaw(const QUrl& url);

// `image` scaled (area average) so that its long side is `processing.analysisMaxDimension`, with
// each side floor(side × maxDim / longSide); the image itself when it is not longer than that.
cv::Mat scaleToAnalysisSize(const cv::Mat& image);

// Reads rectangles of a photo's file at more than the analysis image's resolution: given a
// rectangle in fractions (0…1) of the upright photo and the long side wanted, it returns that
// rectangle decoded at the smallest scale that reaches the long side (or the file's full
// resolution), oriented; an empty Mat when the file cannot be read that way (only JPEG files
// can; see imaging::decodeImageRegion). Callable from several threads at once.
using SourceRegionReader = std::function<cv::Mat(const QRectF& region, int minLongSide)>;

// What tells one file from another at a path: device, inode, size, modification time and change
// time. The change time moves whenever the content or the times are written, and no program can set
// it back: a file rewritten in place at the same size with its modification time restored still
// differs.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // since the epoch
    std::int64_t changedNs = 0;   // since the epoch

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` now (links followed); none when it cannot be read.
std::optional<FileIdentity> fileIdentity(const QString& path);

// A reader over the file of `url` as it was when `decoded` was taken (the file the analysis image
// was decoded from). The file is opened and read into memory once, on the first call that needs
// it, and kept for the reader's life; when the opened file is no longer that file (replaced,
// rewritten or truncated since), cannot be read, or is larger than 256 MB, every call gives an
// empty Mat, so that a close-up is never cut from another photo at this photo's face boxes.
SourceRegionReader sourceRegionReader(const QUrl& url, const FileIdentity& decoded);

// The capture date of a photo as a local wall-clock time: EXIF DateTimeOriginal, else the TIFF
// DateTime, each only in the layout "yyyy:MM:dd HH:mm:ss"; else the file's creation (birth) time,
// else its modification time; none when the file's status cannot be read. Never throws.
std::optional<QDateTime> captureDate(const QUrl& url);

}  // namespace PhotoAnalyzer
