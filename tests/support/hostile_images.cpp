#include "support/hostile_images.h"

#include "support/image_fixtures.h"

#include <QFile>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace test_support {
namespace {

std::uint32_t crc32Of(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(std::uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    QByteArray body(type, 4);
    body += data;
    out += bigEndian(static_cast<std::uint32_t>(data.size()));
    out += body;
    out += bigEndian(crc32Of(body));
}

QByteArray pngStart(std::uint32_t width, std::uint32_t height) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr = bigEndian(width) + bigEndian(height);
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    appendChunk(out, "IHDR", ihdr);
    return out;
}

}  // namespace

QByteArray pngHeader(std::uint32_t width, std::uint32_t height) {
    QByteArray out = pngStart(width, height);
    appendChunk(out, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    appendChunk(out, "IEND", QByteArray());
    return out;
}

QByteArray pngWithLyingChunk(const char* type, std::uint32_t claimedLength) {
    QByteArray out = pngStart(1, 1);
    out += bigEndian(claimedLength);
    out += QByteArray(type, 4);
    out += QByteArray("Comment\0lie\0\0\0\0", 15);
    return out;
}

QByteArray withJpegFrameSize(QByteArray jpeg, std::uint16_t width, std::uint16_t height) {
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        const bool frame = (marker >= 0xC0 && marker <= 0xC2) || marker == 0xC9 || marker == 0xCA;
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && frame) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width);
            break;
        }
    }
    return jpeg;
}

QByteArray progressiveJpegClaiming(std::uint16_t width, std::uint16_t height) {
    std::vector<uchar> out;
    cv::imencode(".jpg", quadrantPattern(16, 16), out, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    const QByteArray small(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
    return withJpegFrameSize(small, width, height);
}

QByteArray arithmeticJpeg(const cv::Mat& bgr, bool progressive) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(bgr.cols);
    cinfo.image_height = static_cast<JDIMENSION>(bgr.rows);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.arith_code = TRUE;
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(bgr.ptr<JSAMPLE>(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

QByteArray cmykJpeg(int width, int height) {
    const cv::Mat bgr = quadrantPattern(width, height);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);  // writes an Adobe marker and inverted (Adobe-style) CMYK
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto* src = bgr.ptr<cv::Vec3b>(static_cast<int>(cinfo.next_scanline));
        for (int x = 0; x < width; ++x) {
            // Adobe CMYK as stored by Photoshop: inverted, k fixed at "no black".
            const cv::Vec3b p = src[x];
            JSAMPLE* d = row.data() + static_cast<std::size_t>(x) * 4;
            d[0] = p[2];  // 255 - c
            d[1] = p[1];  // 255 - m
            d[2] = p[0];  // 255 - y
            d[3] = 255;   // 255 - k
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

QByteArray svgDocument() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
        "<text x=\"4\" y=\"32\">foto</text></svg>\n");
}

}  // namespace test_support
