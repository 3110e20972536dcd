/*
 * Builds small image files in memory for tests: PNGs assembled chunk by chunk with their CRCs
 * computed, JPEGs made by OpenCV or libjpeg and then given a false frame size or an extra segment,
 * arithmetic-coded, progressive and CMYK JPEGs, and a short SVG document. The PNG builders share
 * pngStart, which writes the signature and an IHDR, and appendChunk, which adds the length and
 * CRC. The libjpeg builders share compressJpeg, which asks a callback for one row at a time, so a
 * photo-sized frame needs only a row or two of memory. Every result comes back as a QByteArray,
 * and nothing is written to disk.
 */
#include "support/hostile_images.h"

#include "support/image_fixtures.h"

#include <QFile>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace test_support {
namespace {

// Bitwise reflected CRC-32, the checksum PNG chunks carry. The mask 0u - (crc & 1u) is all ones
// when the low bit is set and zero otherwise, so the polynomial is XORed in only on those steps.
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

// The CRC covers the four type bytes plus the data, but not the length, which counts the data
// alone.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    QByteArray body(type, 4);
    body += data;
    out += bigEndian(static_cast<std::uint32_t>(data.size()));
    out += body;
    out += bigEndian(crc32Of(body));
}

// Stops after IHDR, so each caller decides what follows it: valid data chunks, or a chunk that
// lies.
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

// The 15 data bytes are the last thing written: no CRC and no IEND follow, so any claimedLength
// above 15 points past the end of the file.
QByteArray pngWithLyingChunk(const char* type, std::uint32_t claimedLength) {
    QByteArray out = pngStart(1, 1);
    out += bigEndian(claimedLength);
    out += QByteArray(type, 4);
    out += QByteArray("Comment\0lie\0\0\0\0", 15);
    return out;
}

// Starts at offset 2, after SOI, and edits only the first SOF0, SOF1, SOF2, SOF9 or SOF10 marker
// it finds. In that segment, bytes 2–3 are the length and byte 4 is the precision, so the height
// sits at i+5..6 and the width at i+7..8, both big-endian. The check i + 9 < size keeps every
// write inside the buffer. Input with no such marker comes back unchanged.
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

// The real scan data covers only 16 × 16 pixels. A decoder that trusts the frame, for example one
// claiming 65535 × 65535, would size its buffers from the false numbers.
QByteArray progressiveJpegClaiming(std::uint16_t width, std::uint16_t height) {
    std::vector<uchar> out;
    cv::imencode(".jpg", quadrantPattern(16, 16), out, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    const QByteArray small(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
    return withJpegFrameSize(small, width, height);
}

namespace {

// A width × height picture of `components` samples a pixel in `space`, compressed by libjpeg from
// `rowAt(y)` one row at a time: its defaults for `space`, then whatever `configure` sets.
QByteArray compressJpeg(int width, int height, int components, J_COLOR_SPACE space,
                        const std::function<const JSAMPLE*(int)>& rowAt,
                        const std::function<void(jpeg_compress_struct&)>& configure) {
    // in_color_space must be set before jpeg_set_defaults, which picks the JPEG colour space and
    // component settings from it. configure runs after the defaults so that its changes are not
    // overwritten.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows the buffer itself. It is released with std::free once the
    // bytes have been copied into the QByteArray.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    configure(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // rowAt is called with each scanline index in order from 0, and the pointer it returns must
    // stay valid until that row has been written. The const_cast is needed only because libjpeg's
    // row type is not const.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(rowAt(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

// `pixels` (one byte a sample, rows in `space`'s layout) compressed by libjpeg.
QByteArray compressJpeg(const cv::Mat& pixels, J_COLOR_SPACE space,
                        const std::function<void(jpeg_compress_struct&)>& configure) {
    // Each row is taken through ptr(y), so a Mat that is not continuous, such as a region of a
    // larger image, still works. The element type must be 8-bit, with channels() matching the
    // component count of `space`.
    return compressJpeg(
        pixels.cols, pixels.rows, pixels.channels(), space,
        [&pixels](int y) { return pixels.ptr<JSAMPLE>(y); }, configure);
}

}  // namespace

QByteArray arithmeticJpeg(const cv::Mat& bgr, bool progressive) {
    return compressJpeg(bgr, JCS_EXT_BGR, [progressive](jpeg_compress_struct& cinfo) {
        // Quality 90 with force_baseline TRUE, then arithmetic coding. Progression is added last
        // so that its scan script applies to those settings.
        jpeg_set_quality(&cinfo, 90, TRUE);
        cinfo.arith_code = TRUE;
        if (progressive) jpeg_simple_progression(&cinfo);
    });
}

QByteArray arithmeticJpegClaiming(std::uint16_t width, std::uint16_t height) {
    return withJpegFrameSize(arithmeticJpeg(quadrantPattern(16, 16)), width, height);
}

// The COM length field counts its own two bytes, so length 100 gives 0x00 0x66. This is why length
// can be at most 65533.
QByteArray withJpegComment(QByteArray jpeg, int length) {
    QByteArray segment("\xFF\xFE", 2);
    segment += char((length + 2) >> 8);
    segment += char((length + 2) & 0xFF);
    segment += QByteArray(length, 'x');
    return jpeg.insert(2, segment);
}

// Only two rows exist, `plain` and `crossed`, and rowAt picks one for each scanline, so memory
// stays at two rows whatever the height. Colour samples repeat per pixel as
// colour[0..components-1]; a grey image uses only colour[0]. Example: width 6000 with darkSquare
// 200 gives left = 2900, so columns 2900–3099 of the middle 200 rows get sample 12 in every
// component. With darkSquare 0 both ranges are empty. The square must fit inside the frame, or
// left and top go negative.
QByteArray plainJpeg(const PlainJpeg& layout) {
    const int components = layout.grey ? 1 : 3;
    std::vector<JSAMPLE> plain(static_cast<std::size_t>(layout.width) * components);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<JSAMPLE>(layout.colour[static_cast<int>(i % components)]);
    // The row through the square: plain, dark across the square's columns.
    std::vector<JSAMPLE> crossed = plain;
    const int left = (layout.width - layout.darkSquare) / 2, top = (layout.height - layout.darkSquare) / 2;
    std::fill(crossed.begin() + left * components, crossed.begin() + (left + layout.darkSquare) * components,
              JSAMPLE{12});
    const auto rowAt = [&](int y) {
        return y >= top && y < top + layout.darkSquare ? crossed.data() : plain.data();
    };
    return compressJpeg(layout.width, layout.height, components, layout.grey ? JCS_GRAYSCALE : JCS_EXT_BGR,
                        rowAt, [&layout](jpeg_compress_struct& cinfo) {
                            jpeg_set_quality(&cinfo, 90, TRUE);
                            cinfo.arith_code = layout.arithmetic ? TRUE : FALSE;
                            // libjpeg's defaults sample the first component 2 × 2. Setting all
                            // three to 1 × 1 keeps full chroma. A grey image has a single
                            // component and is left alone.
                            if (layout.fullChroma && !layout.grey)
                                for (int c = 0; c < 3; ++c)
                                    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
                            if (layout.progressive) jpeg_simple_progression(&cinfo);
                        });
}

// Reads the DCT coefficients without decoding any pixels and writes the same coefficients back
// with arithmetic coding, so the picture stays bit-exact.
QByteArray arithmeticRecoded(const QByteArray& jpeg) {
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    jpeg_error_mgr inErr{}, outErr{};
    in.err = jpeg_std_error(&inErr);
    out.err = jpeg_std_error(&outErr);
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &buffer, &size);
    // jpeg_copy_critical_parameters resets the compressor to defaults, so arith_code and
    // optimize_coding must be set after it. optimize_coding only affects Huffman tables.
    jpeg_copy_critical_parameters(&in, &out);
    out.arith_code = TRUE;
    out.optimize_coding = FALSE;
    jpeg_write_coefficients(&out, coefficients);
    // The coefficient arrays belong to the decompressor and are freed by jpeg_finish_decompress.
    // Compression must therefore finish first.
    jpeg_finish_compress(&out);
    jpeg_finish_decompress(&in);
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

// Red (B 0, G 0, R 255) is stored as (255, 0, 0, 255): c = 0, m = 255, y = 255, k = 0 once
// inverted, which is red in CMYK.
QByteArray cmykJpeg(int width, int height) {
    const cv::Mat bgr = quadrantPattern(width, height);
    // Adobe CMYK as stored by Photoshop: inverted, k fixed at "no black".
    cv::Mat cmyk(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        const auto* src = bgr.ptr<cv::Vec3b>(y);
        auto* dst = cmyk.ptr<cv::Vec4b>(y);
        for (int x = 0; x < width; ++x)
            dst[x] = cv::Vec4b(src[x][2], src[x][1], src[x][0], 255);  // 255 - c, m, y, k
    }
    // The defaults write an Adobe marker and inverted (Adobe-style) CMYK.
    return compressJpeg(cmyk, JCS_CMYK,
                        [](jpeg_compress_struct& cinfo) { jpeg_set_quality(&cinfo, 95, TRUE); });
}

// A 64 × 64 root holding a single text element, preceded by an XML declaration.
QByteArray svgDocument() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
        "<text x=\"4\" y=\"32\">foto</text></svg>\n");
}

}  // namespace test_support
