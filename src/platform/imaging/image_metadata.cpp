/*
 * Reads EXIF date texts and orientation through Exiv2, and file birth and modification times
 * through statx. The Exiv2 readers initialise the libraries first, catch every exception and fall
 * back to no dates or orientation 1. When Exiv2 yields no EXIF for HEIF content, heifExif parses
 * the primary image's Exif item itself.
 */
#include "platform/imaging/image_metadata.h"

#include "platform/imaging/heif_decoder.h"
#include "platform/imaging/imaging_init.h"

#include <QFile>

#include <libheif/heif.h>
#include <exiv2/exiv2.hpp>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace imaging {
namespace {

// Only tags stored as ASCII give a value; any other type gives none rather than a converted text.
std::optional<QString> asciiValue(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->typeId() != Exiv2::asciiString) return std::nullopt;
    return QString::fromStdString(it->toString());
}

using HeifContext = std::unique_ptr<heif_context, void (*)(heif_context*)>;

// The EXIF block of the primary image of a HEIF file already read into `ctx`. Exiv2 0.27 misses
// the Exif item of some HEIF layouts (for one, those libheif itself writes). Throws Exiv2 errors.
Exiv2::ExifData heifExif(heif_context* ctx) {
    Exiv2::ExifData exif;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(ctx, &rawHandle).code != heif_error_Ok) return exif;
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle,
                                                                                  heif_image_handle_release);
    heif_item_id id = 0;
    // Only one Exif block ID is asked for, so the first listed is the one parsed; a file with none
    // returns the empty ExifData.
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) != 1) return exif;
    const size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
    // Four bytes or fewer cannot hold the offset field and any data; the upper bound caps the
    // allocation at 16 MiB.
    if (size <= 4 || size > 16 * 1024 * 1024) return exif;
    std::vector<Exiv2::byte> data(size);
    if (heif_image_handle_get_metadata(handle.get(), id, data.data()).code != heif_error_Ok) return exif;
    // The block starts with the offset of the TIFF header from the end of this 4-byte field.
    const std::size_t offset = 4 + ((std::size_t{data[0]} << 24) | (std::size_t{data[1]} << 16) |
                                    (std::size_t{data[2]} << 8) | std::size_t{data[3]});
    // An offset reaching the end leaves nothing to parse; with size 100 and a stored offset of 6,
    // parsing starts at 10 with 90 bytes.
    if (offset >= size) return exif;
    Exiv2::ExifParser::decode(exif, data.data() + offset, static_cast<uint32_t>(size - offset));
    return exif;
}

Exiv2::ExifData heifExifOfFile(const QString& path) {
    QFile file(path);
    // Only the first 16 bytes are peeked for the signature; the file is closed before libheif
    // opens it again by its encoded path.
    if (!file.open(QIODevice::ReadOnly) || !looksLikeHeif(file.peek(16))) return {};
    file.close();
    HeifContext ctx(heif_context_alloc(), heif_context_free);
    if (!ctx || heif_context_read_from_file(ctx.get(), QFile::encodeName(path).constData(), nullptr).code !=
                    heif_error_Ok)
        return {};
    return heifExif(ctx.get());
}

Exiv2::ExifData heifExifOfData(const QByteArray& bytes) {
    if (!looksLikeHeif(bytes)) return {};
    HeifContext ctx(heif_context_alloc(), heif_context_free);
    // libheif reads `bytes` in place, which stays valid because the context is freed before this
    // function returns.
    if (!ctx || heif_context_read_from_memory_without_copy(ctx.get(), bytes.constData(),
                                                           static_cast<size_t>(bytes.size()), nullptr)
                        .code != heif_error_Ok)
        return {};
    return heifExif(ctx.get());
}

QDateTime fromStatxTime(const struct statx_timestamp& t) {
    // Nanoseconds are truncated to milliseconds: 5 s and 1'999'999 ns give 5001 ms.
    const qint64 ms = static_cast<qint64>(t.tv_sec) * 1000 + static_cast<qint64>(t.tv_nsec / 1'000'000);
    return QDateTime::fromMSecsSinceEpoch(ms);
}

}  // namespace

ExifDates readExifDates(const QString& path) {
    ensureImagingInitialized();
    ExifDates dates;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        if (image.get() == nullptr) return dates;
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        if (exif.empty()) exif = heifExifOfFile(path);
        dates.dateTimeOriginal = asciiValue(exif, "Exif.Photo.DateTimeOriginal");
        dates.dateTime = asciiValue(exif, "Exif.Image.DateTime");
    } catch (...) {
        // Any exception, even one thrown after the first date was read, gives no dates at all.
        return ExifDates{};
    }
    return dates;
}

namespace {

// Cameras and editors store it as SHORT, LONG or SLONG; any integer type is read.
int orientationOf(const Exiv2::ExifData& exif) {
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it == exif.end() || it->count() < 1) return 1;
    const long value = it->toLong(0);
    // value().ok() tells whether the integer conversion succeeded; a failed conversion or a value
    // outside 1…8 gives 1.
    return (it->value().ok() && value >= 1 && value <= 8) ? static_cast<int>(value) : 1;
}

}  // namespace

int readExifOrientation(const QByteArray& bytes) {
    ensureImagingInitialized();
    if (bytes.isEmpty()) return 1;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(bytes.constData()), static_cast<long>(bytes.size()));
        if (image.get() == nullptr) return 1;
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        if (exif.empty()) exif = heifExifOfData(bytes);
        return orientationOf(exif);
    } catch (...) {
        return 1;
    }
}

int exifBlockOrientation(const std::uint8_t* data, std::size_t size) {
    ensureImagingInitialized();
    // A block longer than 0xFFFF bytes, more than one JPEG marker segment holds, is refused before
    // parsing.
    if (data == nullptr || size == 0 || size > 0xFFFF) return 1;
    try {
        Exiv2::ExifData exif;
        if (Exiv2::ExifParser::decode(exif, data, static_cast<uint32_t>(size)) == Exiv2::invalidByteOrder)
            return 1;
        return orientationOf(exif);
    } catch (...) {
        return 1;
    }
}

std::optional<QDateTime> parseExifDateTime(const QString& text) {
    // Checked character by character so that only this exact layout passes.
    static const QString layout = QStringLiteral("dddd:dd:dd dd:dd:dd");
    if (text.size() != layout.size()) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Each 'd' of the layout must be an ASCII digit and every other character must match
        // exactly, so a '-' separator fails.
        if (layout.at(i) == QLatin1Char('d') ? !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                             : c != layout.at(i))
            return std::nullopt;
    }
    const QDate date(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    const QTime time(text.mid(11, 2).toInt(), text.mid(14, 2).toInt(), text.mid(17, 2).toInt());
    // QDate and QTime reject impossible fields that pass the layout, such as month 13 or hour 24.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime result(date, time, Qt::LocalTime);
    if (!result.isValid()) return std::nullopt;
    return result;
}

FileDates readFileDates(const QString& path) {
    FileDates dates;
    struct statx sx {};
    const QByteArray native = QFile::encodeName(path);
    // Flags 0 follow a final symbolic link; any failure leaves readable false and both dates
    // absent.
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return dates;
    dates.readable = true;
    // stx_mask reports which requested fields the file system filled, so a missing birth time
    // stays absent.
    if ((sx.stx_mask & STATX_BTIME) != 0) dates.birthTime = fromStatxTime(sx.stx_btime);
    if ((sx.stx_mask & STATX_MTIME) != 0) dates.modificationTime = fromStatxTime(sx.stx_mtime);
    return dates;
}

}  // namespace imaging
