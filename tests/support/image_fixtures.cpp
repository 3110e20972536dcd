/*
 * Creates and reads back test images. quadrantPattern draws four colours that colorAt and
 * quadrantColors recognise again after lossy encoding, within a distance of 60. The writers go
 * through OpenCV's encoders, libtiff row by row, or a TIFF structure assembled byte by byte. EXIF
 * fields are added with Exiv2, and initExiv2 runs once before any Exiv2 call. fill is the one
 * place where ExifFields become Exiv2 keys, and both addExif and exifBlock use it.
 */
#include "support/image_fixtures.h"

#include <QFile>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <tiffio.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace test_support {
namespace {

// In OpenCV's BGR order, so kRed is (0, 0, 255).
const cv::Vec3b kRed(0, 0, 255), kGreen(0, 255, 0), kBlue(255, 0, 0), kWhite(255, 255, 255);

// call_once lets tests on several threads reach Exiv2 while the setup runs only once. The mute
// level keeps Exiv2's own warnings out of test output, and enableBMFF lets Exiv2 open HEIF-family
// files.
void initExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
        Exiv2::enableBMFF(true);
    });
}

// Zero orientation and empty strings are skipped. A field that is present replaces any value the
// file already has under that key. The orientation is stored as uint16_t so that Exiv2 writes it
// as a SHORT.
void fill(Exiv2::ExifData& data, const ExifFields& exif) {
    if (exif.orientation > 0) data["Exif.Image.Orientation"] = static_cast<uint16_t>(exif.orientation);
    if (!exif.dateTimeOriginal.isEmpty())
        data["Exif.Photo.DateTimeOriginal"] = exif.dateTimeOriginal.toStdString();
    if (!exif.dateTime.isEmpty()) data["Exif.Image.DateTime"] = exif.dateTime.toStdString();
}

}  // namespace

// The right and bottom parts take the odd pixel: width 5 gives 2 red columns and 3 green. With
// width or height 1, the left or top rectangles are empty.
cv::Mat quadrantPattern(int width, int height) {
    cv::Mat m(height, width, CV_8UC3);
    const int cx = width / 2, cy = height / 2;
    m(cv::Rect(0, 0, cx, cy)).setTo(cv::Scalar(kRed[0], kRed[1], kRed[2]));
    m(cv::Rect(cx, 0, width - cx, cy)).setTo(cv::Scalar(kGreen[0], kGreen[1], kGreen[2]));
    m(cv::Rect(0, cy, cx, height - cy)).setTo(cv::Scalar(kBlue[0], kBlue[1], kBlue[2]));
    m(cv::Rect(cx, cy, width - cx, height - cy)).setTo(cv::Scalar(kWhite[0], kWhite[1], kWhite[2]));
    return m;
}

// The first reference within Euclidean distance 60 in BGR wins. Any two references are at least
// 255 apart, so no pixel can match two of them. Example: (10, 20, 240) is about 26.9 from red. bgr
// must be CV_8UC3 and (x, y) inside it.
QuadrantColor colorAt(const cv::Mat& bgr, int x, int y) {
    const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
    const std::pair<cv::Vec3b, QuadrantColor> refs[] = {{kRed, QuadrantColor::red},
                                                        {kGreen, QuadrantColor::green},
                                                        {kBlue, QuadrantColor::blue},
                                                        {kWhite, QuadrantColor::white}};
    for (const auto& [ref, name] : refs) {
        const double d = cv::norm(cv::Vec3d(p[0], p[1], p[2]) - cv::Vec3d(ref[0], ref[1], ref[2]));
        if (d <= 60) return name;
    }
    return QuadrantColor::other;
}

// Samples at the quarter points, for example (25, 20), (75, 20), (25, 60) and (75, 60) for 100 ×
// 80. These points are far from the quadrant edges, where compression blurs colours.
std::array<QuadrantColor, 4> quadrantColors(const cv::Mat& bgr) {
    const int w = bgr.cols, h = bgr.rows;
    return {colorAt(bgr, w / 4, h / 4), colorAt(bgr, 3 * w / 4, h / 4), colorAt(bgr, w / 4, 3 * h / 4),
            colorAt(bgr, 3 * w / 4, 3 * h / 4)};
}

// Only jpg and webp get quality parameters; other formats use OpenCV's defaults. A failed encode
// returns an empty array, and callers test for that.
QByteArray encodeImage(const cv::Mat& bgr, const char* extension, int jpegQuality) {
    std::vector<uchar> out;
    std::vector<int> params;
    const std::string ext = std::string(".") + extension;
    if (ext == ".jpg") params = {cv::IMWRITE_JPEG_QUALITY, jpegQuality};
    if (ext == ".webp") params = {cv::IMWRITE_WEBP_QUALITY, 95};
    if (!cv::imencode(ext, bgr, out, params)) return {};
    return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncates any existing file. Fails if the file cannot be opened or if fewer bytes than given
    // were written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool writeImage(const QString& path, const cv::Mat& bgr, const ExifFields& exif) {
    // Uses the text after the last dot, lower-cased. jpeg and tiff are mapped to the extensions
    // OpenCV's encoders expect.
    QString ext = path.section(QLatin1Char('.'), -1).toLower();
    if (ext == QLatin1String("jpeg")) ext = QStringLiteral("jpg");
    if (ext == QLatin1String("tiff")) ext = QStringLiteral("tif");
    const QByteArray bytes = encodeImage(bgr, ext.toLatin1().constData());
    if (bytes.isEmpty() || !writeBytes(path, bytes)) return false;
    // With no fields set, Exiv2 is never opened, so formats it cannot write still work without
    // metadata.
    if (exif.orientation == 0 && exif.dateTimeOriginal.isEmpty() && exif.dateTime.isEmpty()) return true;
    return addExif(path, exif);
}

// Pixels are computed per row with the same width/2 and height/2 split as quadrantPattern, and
// converted to RGB byte order. Rows must be written in order from 0, as TIFFWriteScanline needs
// for compressed strips. Writing stops at the first failed row, but TIFFClose still runs.
bool writeQuadrantTiff(const QString& path, int width, int height, const TiffStrips& strips) {
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (t == nullptr) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (strips.deflate) {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_ZIPQUALITY, 9);
    } else {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    }
    // Clamped to the height, so a small image gets a single strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(std::min(strips.rows, height)));
    std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const cv::Vec3b bgr = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
            row[static_cast<std::size_t>(x) * 3] = bgr[2];
            row[static_cast<std::size_t>(x) * 3 + 1] = bgr[1];
            row[static_cast<std::size_t>(x) * 3 + 2] = bgr[0];
        }
        ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

bool addExif(const QString& path, const ExifFields& exif) {
    initExiv2();
    try {
        // Reads the existing metadata and merges the fields into a copy, so other EXIF tags
        // survive. Any Exiv2 exception, such as an unreadable file, becomes false.
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData data = image->exifData();
        fill(data, exif);
        image->setExifData(data);
        image->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

QByteArray exifBlock(const ExifFields& exif) {
    initExiv2();
    Exiv2::ExifData data;
    fill(data, exif);
    Exiv2::Blob blob;
    // Encodes a little-endian TIFF structure without the "Exif\0\0" prefix that JPEG APP1 adds.
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.size()));
}

// Layout: an 8-byte header whose IFD offset is 8, then an IFD of a 2-byte count, 12 bytes per
// entry and a zero next-IFD offset, then the pixel data. Entries stay in ascending tag order, with
// 274 placed between 273 and 277. Example: with an image there are 10 entries, so ifdSize = 2 +
// 120 + 4 = 126 and the strip starts at offset 134. Without an image only the orientation entry is
// written, 18 bytes of IFD.
QByteArray tiffWithOrientation(const cv::Mat& pixels, const OrientationEntry& entry) {
    const bool be = entry.bigEndian;
    QByteArray out;
    // II writes the low byte first, and MM the high byte first.
    const auto put16 = [&](std::uint32_t v) {
        const char b[2] = {char(be ? v >> 8 : v), char(be ? v : v >> 8)};
        out.append(b, 2);
    };
    const auto put32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out.append(char(v >> (be ? 24 - 8 * k : 8 * k)));
    };
    struct Tag {
        std::uint16_t id, type;
        std::uint32_t value;  // inline: SHORT in the first two bytes, LONG in all four
    };
    const bool image = !pixels.empty();
    const std::uint32_t w = image ? std::uint32_t(pixels.cols) : 0,
                        h = image ? std::uint32_t(pixels.rows) : 0;
    std::vector<Tag> tags;
    if (image) {
        tags = {{256, 4, w}, {257, 4, h}, {258, 3, 8}, {259, 3, 1}, {262, 3, 2}, {273, 4, 0}};
    }
    tags.push_back({274, std::uint16_t(entry.type), std::uint32_t(entry.value)});
    if (image) {
        tags.push_back({277, 3, 3});
        tags.push_back({278, 4, h});
        tags.push_back({279, 4, w * h * 3});
    }
    const std::uint32_t ifdSize = 2 + 12 * std::uint32_t(tags.size()) + 4;
    const std::uint32_t dataOffset = 8 + ifdSize;
    // Strip offset 273 can only be known once the entry count fixes the IFD size, so it is patched
    // here.
    for (Tag& t : tags)
        if (t.id == 273) t.value = dataOffset;

    out.append(be ? "MM" : "II", 2);
    put16(42);
    put32(8);
    put16(std::uint32_t(tags.size()));
    for (const Tag& t : tags) {
        put16(t.id);
        put16(t.type);
        put32(1);
        // SHORT (3) and SSHORT (8) fill the first two bytes of the 4-byte value field, padded with
        // zero. Every other type code, including unusual ones taken from entry.type, is written as
        // 32 bits.
        const bool twoBytes = t.type == 3 || t.type == 8;
        if (twoBytes) {
            put16(t.value);
            put16(0);
        } else {
            put32(t.value);
        }
    }
    put32(0);
    if (image) {
        cv::Mat rgb;
        // Rows are appended without padding, so the data length matches the w * h * 3 byte count.
        // pixels must be 8-bit with 3 channels.
        cv::cvtColor(pixels, rgb, cv::COLOR_BGR2RGB);
        for (int y = 0; y < rgb.rows; ++y)
            out.append(reinterpret_cast<const char*>(rgb.ptr(y)), rgb.cols * 3);
    }
    return out;
}

QByteArray withExifSegment(const QByteArray& jpeg, const QByteArray& exif) {
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exif;
    // The length counts the payload plus its own two bytes: a 100-byte exif gives payload 106 and
    // length 108 (0x00 0x6C).
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xFF));
    segment += payload;
    // jpeg.left(2) is SOI, so the segment becomes the first after it.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

}  // namespace test_support
