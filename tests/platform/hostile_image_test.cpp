// Files that lie about themselves: each is refused before the decoder allocates what the lie
// asks for, and the honest files next to each lie still decode.

#include "platform/imaging/image_decoder.h"
#include "support/hostile_images.h"
#include "support/image_fixtures.h"

#include <QRectF>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>

using imaging::ImagingError;
using test_support::QuadrantColor;

namespace {

constexpr std::array<QuadrantColor, 4> kUpright{QuadrantColor::red, QuadrantColor::green, QuadrantColor::blue,
                                                QuadrantColor::white};

class HostileImageTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// A PNG of the quadrant pattern with `chunk` (a whole chunk: length, type, data, CRC) put right
// after the header.
QByteArray pngWithChunkAfterHeader(const QByteArray& chunk) {
    QByteArray png = test_support::encodeImage(test_support::quadrantPattern(64, 48), "png");
    png.insert(8 + 25, chunk);
    return png;
}

}  // namespace

TEST_F(HostileImageTest, LyingHeadersAreRefusedAtEveryBound) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray paddedProgressive = test_support::progressiveJpegClaiming(20000, 20000);
    paddedProgressive += QByteArray(300'000, '\0');  // long enough to pass for a cut-short photo
    const QByteArray arithmeticGigapixel = test_support::arithmeticJpegClaiming(30000, 30000);
    const Case cases[] = {
        {"text-chunk.png", test_support::pngWithLyingChunk("tEXt", 0x7fffffff)},
        {"ztxt-chunk.png", test_support::pngWithLyingChunk("zTXt", 0x40000088)},
        {"no-image-data.png", test_support::pngHeader(20000, 10000)},
        {"progressive.jpg", test_support::progressiveJpegClaiming(20000, 20000)},
        {"progressive-padded.jpg", paddedProgressive},
        {"cmyk.jpg", test_support::withJpegFrameSize(test_support::cmykJpeg(16, 16), 14000, 14000)},
        {"baseline.jpg",
         test_support::withJpegFrameSize(
             test_support::encodeImage(test_support::quadrantPattern(16, 16), "jpg"), 14000, 14000)},
        // A few hundred bytes declaring 900 million pixels: past its first blocks, the frame would
        // be noise made up from nothing. A long comment does not make up for it.
        {"arithmetic.jpg", arithmeticGigapixel},
        {"arithmetic-padded.jpg", test_support::withJpegComment(arithmeticGigapixel, 6000)},
        {"arithmetic-progressive.jpg",
         test_support::withJpegFrameSize(
             test_support::arithmeticJpeg(test_support::quadrantPattern(16, 16), true), 20000, 20000)},
        {"drawing.jpg", test_support::svgDocument()},
        {"bitmap.png", test_support::encodeImage(test_support::quadrantPattern(32, 32), "bmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test_support::writeBytes(path(c.name), c.bytes));
        for (int bound : {0, 1600}) {
            const imaging::ImageResult r = imaging::decodeImage(path(c.name), bound);
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(r.error, ImagingError::cannotDecodeImage);
            EXPECT_FALSE(imaging::decodeImageData(c.bytes, bound).ok());
        }
        // Nor is a close-up cut from it.
        EXPECT_FALSE(imaging::decodeImageRegion(c.bytes, QRectF(0.45, 0.45, 0.1, 0.1), 256).ok());
    }
}

namespace {

// Whether every pixel of `image` outside `hole` is within a few levels of `colour`.
bool plainOutside(const cv::Mat& image, const cv::Scalar& colour, const cv::Rect& hole) {
    cv::Mat difference;
    cv::absdiff(image, colour, difference);
    difference(hole & cv::Rect(0, 0, image.cols, image.rows)).setTo(cv::Scalar::all(0));
    double largest = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    return largest <= 4;
}

}  // namespace

// An arithmetic-coded file spends far less than a bit on a block of plain colour (a plain frame of
// 96 million pixels is about 200 bytes) and its data ends long before its frame does: such files
// decode at every size, in every layout, whichever way they were made. (A progressive frame is held
// whole as coefficients, 128 bytes a block, by the encoder and the decoder: one will do.)
TEST_F(HostileImageTest, PlainArithmeticCodedFramesDecode) {
    using test_support::PlainJpeg;
    const cv::Scalar grey = cv::Scalar::all(128);
    struct Case {
        const char* name;
        PlainJpeg layout;
        bool recoded = false;  // written Huffman-coded, then re-coded
    };
    const Case cases[] = {
        {"24 MP", {.colour = grey}},
        {"24 MP 4:4:4", {.fullChroma = true}},
        {"24 MP greyscale", {.colour = {90}, .grey = true}},
        {"24 MP progressive", {.progressive = true}},
        {"48 MP", {.width = 8000, .height = 6000}},
        {"48 MP 4:4:4", {.width = 8000, .height = 6000, .colour = {40, 200, 90}, .fullChroma = true}},
        {"48 MP greyscale", {.width = 8000, .height = 6000, .colour = {200}, .grey = true}},
        {"48 MP re-coded", {.width = 8000, .height = 6000, .arithmetic = false}, true},
        {"96 MP", {.width = 12000, .height = 8000}},
        {"96 MP 4:4:4", {.width = 12000, .height = 8000, .colour = grey, .fullChroma = true}},
        {"96 MP greyscale", {.width = 12000, .height = 8000, .colour = {30}, .grey = true}},
        {"96 MP sky with a dark square", {.width = 12000, .height = 8000, .darkSquare = 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlainJpeg& layout = c.layout;
        const QByteArray bytes = c.recoded ? test_support::arithmeticRecoded(test_support::plainJpeg(layout))
                                           : test_support::plainJpeg(layout);
        const cv::Scalar colour = layout.grey ? cv::Scalar::all(layout.colour[0]) : layout.colour;
        ASSERT_TRUE(test_support::writeBytes(path("plain.jpg"), bytes));
        const imaging::ImageResult fromFile = imaging::decodeImage(path("plain.jpg"), 1600);
        const imaging::ImageResult fromBytes = imaging::decodeImageData(bytes, 1600);
        for (const imaging::ImageResult* r : {&fromFile, &fromBytes}) {
            ASSERT_TRUE(r->ok());
            ASSERT_EQ(r->image.cols, 1600);
            EXPECT_NEAR(r->image.rows, 1600.0 * layout.height / layout.width, 1.0);
            // The square is a few pixels across at this size.
            const int side = static_cast<int>(std::ceil(layout.darkSquare * 1600.0 / layout.width)) + 4;
            const cv::Rect square(r->image.cols / 2 - side / 2, r->image.rows / 2 - side / 2, side, side);
            EXPECT_TRUE(plainOutside(r->image, colour, layout.darkSquare > 0 ? square : cv::Rect()));
            if (layout.darkSquare > 0) {
                EXPECT_LT(r->image.at<cv::Vec3b>(r->image.rows / 2, 800)[0], 40);
            }
        }
        // Close-ups around the centre, at full resolution and at a quarter of it.
        for (const auto& [rect, minLongSide] : {std::pair{QRectF(0.49, 0.49, 0.02, 0.02), 10000},
                                                std::pair{QRectF(0.45, 0.45, 0.1, 0.1), 256}}) {
            const imaging::ImageResult region = imaging::decodeImageRegion(bytes, rect, minLongSide);
            ASSERT_TRUE(region.ok());
            const double scale = region.image.cols / (rect.width() * layout.width);
            EXPECT_GE(region.image.cols,
                      std::min(minLongSide, static_cast<int>(rect.width() * layout.width)));
            const int side = static_cast<int>(std::ceil(layout.darkSquare * scale)) + 8;
            const cv::Rect square(region.image.cols / 2 - side / 2, region.image.rows / 2 - side / 2, side,
                                  side);
            EXPECT_TRUE(plainOutside(region.image, colour, layout.darkSquare > 0 ? square : cv::Rect()));
            if (layout.darkSquare > 0) {
                EXPECT_LT(region.image.at<cv::Vec3b>(region.image.rows / 2, region.image.cols / 2)[1], 40);
            }
        }
    }
}

TEST_F(HostileImageTest, HonestNeighboursOfTheLiesStillDecode) {
    const cv::Mat pattern = test_support::quadrantPattern(900, 600);
    std::vector<uchar> progressive;
    ASSERT_TRUE(cv::imencode(".jpg", pattern, progressive, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
    // Text and a profile that the decoder leaves out, with honest lengths.
    const QByteArray text =
        QByteArray::fromHex("00000007") + QByteArray("tEXtTitle\0x", 11) + QByteArray::fromHex("00000000");
    struct Case {
        const char* name;
        QByteArray bytes;
        cv::Size size;
    };
    const Case cases[] = {
        {"progressive.jpg",
         QByteArray(reinterpret_cast<const char*>(progressive.data()),
                    static_cast<qsizetype>(progressive.size())),
         {900, 600}},
        {"cmyk.jpg", test_support::cmykJpeg(900, 600), {900, 600}},
        {"arithmetic.jpg", test_support::arithmeticJpeg(pattern), {900, 600}},
        {"arithmetic-progressive.jpg", test_support::arithmeticJpeg(pattern, true), {900, 600}},
        {"text.png", pngWithChunkAfterHeader(text), {64, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test_support::writeBytes(path(c.name), c.bytes));
        for (int bound : {0, 300}) {
            const imaging::ImageResult r = imaging::decodeImage(path(c.name), bound);
            ASSERT_TRUE(r.ok());
            const cv::Size expected =
                bound == 0 || std::max(c.size.width, c.size.height) <= bound ? c.size : cv::Size(300, 200);
            EXPECT_EQ(r.image.size(), expected);
            EXPECT_EQ(test_support::quadrantColors(r.image), kUpright);
        }
    }
}

// A TIFF is read strip by strip; one strip as large as a whole photo is still read, one that holds
// a 40 MP image (160 MB as RGBA, from a file of a few hundred kilobytes) is refused instead of being
// inflated into one buffer.
TEST_F(HostileImageTest, TiffStripsAreReadUpToAPhotosSize) {
    ASSERT_TRUE(test_support::writeQuadrantTiff(path("photo-strip.tif"), 6000, 4000, {4000, true}));
    ASSERT_TRUE(test_support::writeQuadrantTiff(path("one-strip.tif"), 8000, 5000, {5000, true}));
    const imaging::ImageResult photo = imaging::decodeImage(path("photo-strip.tif"), 1600);
    ASSERT_TRUE(photo.ok());
    EXPECT_EQ(photo.image.size(), cv::Size(1600, 1066));
    EXPECT_EQ(test_support::quadrantColors(photo.image), kUpright);
    for (int bound : {0, 1600}) {
        const imaging::ImageResult r = imaging::decodeImage(path("one-strip.tif"), bound);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, ImagingError::cannotDecodeImage);
    }
}

namespace {

// A 6400 × 6000 uncompressed RGB TIFF whose one strip lies past the end of the file.
QByteArray tiffWithStripPastTheEnd() {
    QByteArray out("II*\0\x08\0\0\0", 8);
    const auto u16 = [&out](quint16 v) { out += QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const auto u32 = [&out](quint32 v) { out += QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        if (type == 3) {
            u16(static_cast<quint16>(value));
            u16(0);
        } else {
            u32(value);
        }
    };
    u16(10);
    entry(256, 4, 6400);           // width
    entry(257, 4, 6000);           // height
    entry(258, 3, 8);              // bits per sample
    entry(259, 3, 1);              // no compression
    entry(262, 3, 2);              // RGB
    entry(273, 4, 1000);           // strip offset
    entry(277, 3, 3);              // samples per pixel
    entry(278, 4, 64);             // rows per strip
    entry(279, 4, 6400 * 64 * 3);  // strip bytes
    entry(284, 3, 1);              // contiguous
    u32(0);
    out += QByteArray(2000 - out.size(), '\0');
    return out;
}

}  // namespace

// The decoders promise silence: no library writes to standard error, whatever the input.
TEST(HostileImageSilence, BrokenFilesDecodeWithoutAWord) {
    const QByteArray inputs[] = {
        tiffWithStripPastTheEnd(),
        test_support::pngWithLyingChunk("zTXt", 0x40000088),
        test_support::progressiveJpegClaiming(20000, 20000),
        test_support::encodeImage(test_support::quadrantPattern(64, 64), "webp").left(60),
        test_support::encodeImage(test_support::quadrantPattern(64, 64), "jpg").left(300),
    };
    for (const QByteArray& bytes : inputs) {
        testing::internal::CaptureStderr();
        for (int bound : {0, 1600}) (void)imaging::decodeImageData(bytes, bound);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string());
    }
}
