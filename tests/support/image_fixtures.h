#pragma once

// Synthetic image files for tests: patterns, JPEG/PNG/TIFF/WebP with EXIF fields.

#include <QByteArray>
#include <QString>

#include <opencv2/core/mat.hpp>

#include <array>

namespace test_support {

// Four solid quadrants, 8-bit BGR: top-left red, top-right green, bottom-left blue,
// bottom-right white. Every one of the eight EXIF orientations maps it to a different image,
// so reading the quadrant colours back tells which way it was turned.
cv::Mat quadrantPattern(int width, int height);

// The colour names used by quadrantPattern, for checks.
enum class QuadrantColor { red, green, blue, white, other };
// The colour nearest to the pixel at (x, y), or `other` when none is close (distance > 60).
QuadrantColor colorAt(const cv::Mat& bgr, int x, int y);
// The colours at the centres of the four quadrants: top-left, top-right, bottom-left, bottom-right.
std::array<QuadrantColor, 4> quadrantColors(const cv::Mat& bgr);
// quadrantColors of quadrantPattern as drawn, upright.
inline constexpr std::array<QuadrantColor, 4> kUprightQuadrants{QuadrantColor::red, QuadrantColor::green,
                                                                QuadrantColor::blue, QuadrantColor::white};

// EXIF fields to write; empty/zero fields are left out.
struct ExifFields {
    int orientation = 0;       // Exif.Image.Orientation (1…8)
    QString dateTimeOriginal;  // Exif.Photo.DateTimeOriginal, as text
    QString dateTime;          // Exif.Image.DateTime, as text
};

// Encodes with OpenCV's encoder for `extension` ("jpg", "png", "tif", "webp").
QByteArray encodeImage(const cv::Mat& bgr, const char* extension, int jpegQuality = 92);

// Writes `bytes` to `path`; true on success.
bool writeBytes(const QString& path, const QByteArray& bytes);

// Encodes `bgr` by the extension of `path` and writes it, then adds the EXIF fields with Exiv2.
bool writeImage(const QString& path, const cv::Mat& bgr, const ExifFields& exif = {});

// How writeQuadrantTiff stores the pixels: rows per strip, and deflate (level 9) instead of LZW.
struct TiffStrips {
    int rows = 64;
    bool deflate = false;
};

// Writes the quadrant pattern as an 8-bit RGB TIFF one row at a time, so that very large images
// can be made without holding them in memory.
bool writeQuadrantTiff(const QString& path, int width, int height, const TiffStrips& strips = {});

// Adds EXIF fields to an existing file that Exiv2 can write.
bool addExif(const QString& path, const ExifFields& exif);

// A TIFF-structured EXIF block (as stored in HEIF's Exif item) holding the fields.
QByteArray exifBlock(const ExifFields& exif);

// An Orientation tag as a hand-built TIFF structure stores it: the integer type code (3 SHORT,
// 4 LONG, 9 SLONG, or anything else), the byte order, and the value.
struct OrientationEntry {
    int value = 1;
    int type = 3;
    bool bigEndian = false;
};

// A TIFF structure built byte by byte whose IFD0 holds `entry`. With `pixels` (8-bit BGR) it is a
// whole uncompressed RGB TIFF file; with an empty Mat it is an EXIF block (as stored after
// "Exif\0\0" in a JPEG APP1 segment and in a HEIF Exif item).
QByteArray tiffWithOrientation(const cv::Mat& pixels, const OrientationEntry& entry);

// `jpeg` with an APP1 segment "Exif\0\0" + `exif` inserted right after its SOI marker.
QByteArray withExifSegment(const QByteArray& jpeg, const QByteArray& exif);

}  // namespace test_support
