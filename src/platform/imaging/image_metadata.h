#pragma once

// Metadata of image files: EXIF dates and orientation (Exiv2), file-system dates (statx).

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace imaging {

// The two EXIF date texts of a file, as stored (Exiv2's text of an ASCII value, without the
// trailing NUL). A value is absent when the tag is missing or is not of ASCII type.
struct ExifDates {
    std::optional<QString> dateTimeOriginal;  // Exif.Photo.DateTimeOriginal
    std::optional<QString> dateTime;          // Exif.Image.DateTime (TIFF DateTime)
};

// Reads the EXIF dates of any file type Exiv2 knows (JPEG, TIFF, RAW formats, HEIF/CR3, PNG,
// WebP…). Never throws: unreadable or malformed files give no dates. Thread-safe.
ExifDates readExifDates(const QString& path);

// The EXIF orientation (1…8) of an image file held in memory: the one reader of orientation for
// every ordinary format (JPEG, TIFF, PNG, WebP, HEIF), whatever integer type, byte order or
// layout the file uses. 1 when the tag is absent, out of range or the metadata is damaged.
// Never throws. Thread-safe.
int readExifOrientation(const QByteArray& bytes);

// The orientation held by a TIFF-structured EXIF block (a JPEG's Exif APP1 payload after
// "Exif\0\0"), read as readExifOrientation reads it. 1 when absent, out of range or damaged.
// Never throws. Thread-safe.
int exifBlockOrientation(const std::uint8_t* data, std::size_t size);

// Parses an EXIF date text of the exact layout "yyyy:MM:dd HH:mm:ss" as a local wall-clock
// time of the system's time zone. Any other layout or an impossible date gives no value.
std::optional<QDateTime> parseExifDateTime(const QString& text);

// The file-system dates of a file. `readable` is false when the file's status cannot be read
// (missing, no permission); the dates are then absent. `birthTime` is absent when the file
// system does not record one.
struct FileDates {
    bool readable = false;
    std::optional<QDateTime> birthTime;
    std::optional<QDateTime> modificationTime;
};
FileDates readFileDates(const QString& path);

}  // namespace imaging
