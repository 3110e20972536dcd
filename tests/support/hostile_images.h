#pragma once

// Small image files that lie: headers that claim huge sizes, chunks longer than the file, content
// that is not what the name says. Each is generated in a few kilobytes at most (the one-strip TIFF
// excepted, see there), so no large file is ever committed.

#include <QByteArray>
#include <QString>

#include <cstdint>

#include <opencv2/core/mat.hpp>

namespace test_support {

// A PNG signature, an IHDR chunk (valid CRC) for a width × height 8-bit RGB image, a one-row
// IDAT, then an IEND.
QByteArray pngHeader(std::uint32_t width, std::uint32_t height);

// A 1 × 1 PNG whose chunk of `type` ("tEXt", "zTXt", …) claims `claimedLength` bytes but holds
// only a few.
QByteArray pngWithLyingChunk(const char* type, std::uint32_t claimedLength);

// `jpeg` with the frame size in its SOF marker (baseline, extended or progressive, Huffman or
// arithmetic) rewritten.
QByteArray withJpegFrameSize(QByteArray jpeg, std::uint16_t width, std::uint16_t height);

// A progressive JPEG of a small image whose frame claims width × height.
QByteArray progressiveJpegClaiming(std::uint16_t width, std::uint16_t height);

// An arithmetic-coded JPEG of a small image (a few hundred bytes) whose frame claims width × height.
QByteArray arithmeticJpegClaiming(std::uint16_t width, std::uint16_t height);

// `jpeg` with a comment segment of `length` bytes (at most 65533) right after its start marker.
QByteArray withJpegComment(QByteArray jpeg, int length);

// `bgr` (8-bit, 3 channels) as an arithmetic-coded JPEG, sequential or progressive.
QByteArray arithmeticJpeg(const cv::Mat& bgr, bool progressive = false);

// A plain picture, compressed by libjpeg a row at a time: photo-sized frames need no photo-sized
// buffer.
struct PlainJpeg {
    int width = 6000;
    int height = 4000;
    cv::Scalar colour{220, 160, 110};  // blue, green, red; only the first when grey
    bool grey = false;
    bool fullChroma = false;  // colour at full resolution (4:4:4) instead of halved both ways
    bool progressive = false;
    bool arithmetic = true;
    int darkSquare = 0;  // side of a near-black square at the centre, in pixels
};
QByteArray plainJpeg(const PlainJpeg& layout);

// `jpeg` with its coefficients re-coded by arithmetic coding, as a lossless transcoder does.
QByteArray arithmeticRecoded(const QByteArray& jpeg);

// An Adobe CMYK JPEG of width × height, its four quadrants the colours of quadrantPattern.
QByteArray cmykJpeg(int width, int height);

// An SVG document: what Qt's content sniffing would hand to its SVG reader.
QByteArray svgDocument();

}  // namespace test_support
