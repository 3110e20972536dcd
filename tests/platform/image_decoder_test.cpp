// Decoding of ordinary image files: formats, bounded sizes, orientation, bad input.

#include "platform/imaging/image_decoder.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/qimage_conversion.h"
#include "support/heic_writer.h"
#include "support/hostile_images.h"
#include "support/image_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

using imaging::ImagingError;
using test_support::QuadrantColor;

namespace {

// Each test gets its own temporary directory, removed with the fixture, and path joins a file name
// onto it, so files written by one test never reach another.
class ImageDecoderTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

// The stored pixels whose display, for `orientation`, is `upright`.
cv::Mat storedFor(const cv::Mat& upright, int orientation) {
    // Each orientation's inverse: 6 and 8 swap, the others are their own inverse.
    const int inverse = orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
    // Applying the inverse to the upright pattern gives the stored pixels, so a decoder that
    // honours the tag reproduces upright. For 6, a 400 by 240 pattern is stored as 240 by 400.
    return imaging::applyOrientation(upright, inverse);
}

// A file that cannot be opened reads as an empty array instead of stopping the test here.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Every format is written from the same 900 by 600 pattern. Bound 0 means no limit, and 300 on the
// long side must give 300 by 200, keeping the 3:2 shape. The quadrant check catches any flip or
// turn a decoder introduces.
TEST_F(ImageDecoderTest, EveryFormatDecodesFullAndBounded) {
    const cv::Mat pattern = test_support::quadrantPattern(900, 600);
    ASSERT_TRUE(test_support::writeImage(path("a.jpg"), pattern));
    ASSERT_TRUE(test_support::writeImage(path("a.png"), pattern));
    ASSERT_TRUE(test_support::writeImage(path("a.tif"), pattern));
    ASSERT_TRUE(test_support::writeImage(path("a.webp"), pattern));
    ASSERT_TRUE(test_support::writeHeic(path("a.heic"), pattern));
    for (const char* name : {"a.jpg", "a.png", "a.tif", "a.webp", "a.heic"}) {
        SCOPED_TRACE(name);
        const imaging::ImageResult full = imaging::decodeImage(path(QString::fromLatin1(name)), 0);
        ASSERT_TRUE(full.ok());
        EXPECT_EQ(full.image.type(), CV_8UC3);
        EXPECT_EQ(full.image.size(), cv::Size(900, 600));
        EXPECT_EQ(test_support::quadrantColors(full.image), test_support::kUprightQuadrants);

        const imaging::ImageResult bounded = imaging::decodeImage(path(QString::fromLatin1(name)), 300);
        ASSERT_TRUE(bounded.ok());
        EXPECT_EQ(bounded.image.size(), cv::Size(300, 200));
        EXPECT_EQ(test_support::quadrantColors(bounded.image), test_support::kUprightQuadrants);
    }
}

TEST_F(ImageDecoderTest, TransparentPixelsBecomeBlackNotLeftoverMemory) {
    // The right half is blue with alpha 0, so its colour shows only if the decoder ignores alpha.
    cv::Mat rgba(64, 64, CV_8UC4, cv::Scalar(255, 0, 0, 0));         // blue, fully transparent
    rgba(cv::Rect(0, 0, 32, 64)).setTo(cv::Scalar(0, 0, 255, 255));  // opaque red half
    for (const char* ext : {"png", "webp", "tif"}) {
        SCOPED_TRACE(ext);
        const QByteArray bytes = test_support::encodeImage(rgba, ext);
        ASSERT_FALSE(bytes.isEmpty());
        for (int round = 0; round < 3; ++round) {  // reused heap memory must not show through
            const imaging::ImageResult r = imaging::decodeImageData(bytes, 0);
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(test_support::colorAt(r.image, 10, 10), QuadrantColor::red);
            // Black (composited) or the stored colour (alpha ignored): never anything else.
            const cv::Vec3b clear = r.image.at<cv::Vec3b>(10, 50);
            // Anything under 8 on every channel counts as black, leaving room for codec rounding.
            const bool black = clear[0] < 8 && clear[1] < 8 && clear[2] < 8;
            EXPECT_TRUE(black || test_support::colorAt(r.image, 50, 10) == QuadrantColor::blue) << clear;
        }
    }
}

// The extensions contradict the contents, so the format must be picked from the bytes. The HEIC
// stored under a .jpg name covers a container format as well.
TEST_F(ImageDecoderTest, ContentDecidesTheFormatNotTheName) {
    const cv::Mat pattern = test_support::quadrantPattern(320, 240);
    ASSERT_TRUE(test_support::writeBytes(path("png-named.jpg"), test_support::encodeImage(pattern, "png")));
    ASSERT_TRUE(test_support::writeBytes(path("jpeg-named.png"), test_support::encodeImage(pattern, "jpg")));
    ASSERT_TRUE(test_support::writeHeic(path("heic-named.jpg"), pattern));
    for (const char* name : {"png-named.jpg", "jpeg-named.png", "heic-named.jpg"}) {
        SCOPED_TRACE(name);
        const imaging::ImageResult r = imaging::decodeImage(path(QString::fromLatin1(name)), 0);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(test_support::quadrantColors(r.image), test_support::kUprightQuadrants);
    }
}

TEST_F(ImageDecoderTest, JpegBoundedSizesAreExactAndNeverEnlarged) {
    ASSERT_TRUE(test_support::writeImage(path("big.jpg"), test_support::quadrantPattern(6000, 4000)));
    ASSERT_TRUE(test_support::writeImage(path("tall.jpg"), test_support::quadrantPattern(1200, 2000)));
    ASSERT_TRUE(test_support::writeImage(path("small.jpg"), test_support::quadrantPattern(800, 600)));
    struct Case {
        const char* name;
        int maxLongSide;
        cv::Size expected;
    };
    // Heights are truncated. 4000 × 1600 / 6000 = 1066.67 gives 1066, a bound of 751 gives 500.67
    // and so 500, and 5999 gives 3999. A bound at or above the long side (small.jpg at 800 or
    // 1600) keeps the original size, and 0 means full size.
    const Case cases[] = {
        {"big.jpg", 1600, {1600, 1066}}, {"big.jpg", 750, {750, 500}},   {"big.jpg", 751, {751, 500}},
        {"big.jpg", 5999, {5999, 3999}}, {"big.jpg", 0, {6000, 4000}},   {"tall.jpg", 1600, {960, 1600}},
        {"small.jpg", 1600, {800, 600}}, {"small.jpg", 800, {800, 600}}, {"small.jpg", 799, {799, 599}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " @" + std::to_string(c.maxLongSide));
        const imaging::ImageResult r = imaging::decodeImage(path(QString::fromLatin1(c.name)), c.maxLongSide);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.image.size(), c.expected);
        EXPECT_EQ(test_support::quadrantColors(r.image), test_support::kUprightQuadrants);
    }
}

// Each of the eight orientations is decoded at full size and bounded to 200, where the 400 by 240
// upright result becomes 200 by 120.
TEST_F(ImageDecoderTest, AllEightExifOrientationsComeOutUpright) {
    const cv::Mat upright = test_support::quadrantPattern(400, 240);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        const QString file = path(QStringLiteral("o%1.jpg").arg(o));
        test_support::ExifFields exif;
        exif.orientation = o;
        ASSERT_TRUE(test_support::writeImage(file, storedFor(upright, o), exif));
        for (int bound : {0, 200}) {
            const imaging::ImageResult r = imaging::decodeImage(file, bound);
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(r.image.size(), bound == 0 ? cv::Size(400, 240) : cv::Size(200, 120));
            EXPECT_EQ(test_support::quadrantColors(r.image), test_support::kUprightQuadrants);
        }
    }
}

// Only the half turn and both quarter turns are tried for these formats, written as EXIF by the
// fixture writer.
TEST_F(ImageDecoderTest, OrientationOfTiffPngAndWebpIsApplied) {
    const cv::Mat upright = test_support::quadrantPattern(400, 240);
    for (const char* ext : {"tif", "png", "webp"}) {
        for (int o : {3, 6, 8}) {
            SCOPED_TRACE(std::string(ext) + " orientation " + std::to_string(o));
            const QString file = path(QStringLiteral("o%1.%2").arg(o).arg(QLatin1String(ext)));
            test_support::ExifFields exif;
            exif.orientation = o;
            ASSERT_TRUE(test_support::writeImage(file, storedFor(upright, o), exif));
            const imaging::ImageResult r = imaging::decodeImage(file, 0);
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(r.image.size(), cv::Size(400, 240));
            EXPECT_EQ(test_support::quadrantColors(r.image), test_support::kUprightQuadrants);
        }
    }
}

// A camera JPEG whose Orientation is a signed 32-bit integer, and TIFFs whose tag is LONG or
// big-endian, come out upright like the common SHORT case.
TEST_F(ImageDecoderTest, OrientationStoredAsAnyIntegerTypeTurnsJpegAndTiffPixels) {
    const cv::Mat upright = test_support::quadrantPattern(160, 96);
    // TIFF type codes 3, 4 and 9 are SHORT, LONG and SLONG. Each is tried little-endian (II) and
    // big-endian (MM) for every orientation.
    for (const int type : {3, 4, 9}) {
        for (const bool bigEndian : {false, true}) {
            for (int o = 1; o <= 8; ++o) {
                SCOPED_TRACE(testing::Message()
                             << "type " << type << (bigEndian ? " MM" : " II") << " orientation " << o);
                const test_support::OrientationEntry entry{o, type, bigEndian};
                const cv::Mat stored = storedFor(upright, o);
                // A TIFF block with no pixels serves as the JPEG's EXIF payload, while the same
                // entry in a real TIFF tags its own pixels; both must come out upright.
                const QByteArray jpeg =
                    test_support::withExifSegment(test_support::encodeImage(stored, "jpg"),
                                                  test_support::tiffWithOrientation(cv::Mat(), entry));
                const QByteArray tiff = test_support::tiffWithOrientation(stored, entry);
                for (const QByteArray& bytes : {jpeg, tiff}) {
                    const imaging::ImageResult r = imaging::decodeImageData(bytes, 0);
                    ASSERT_TRUE(r.ok());
                    EXPECT_EQ(r.image.size(), cv::Size(160, 96));
                    EXPECT_EQ(test_support::quadrantColors(r.image), test_support::kUprightQuadrants);
                }
            }
        }
    }
}

// Damaged EXIF does not stop the decode: the pixels come out as stored.
TEST_F(ImageDecoderTest, DamagedExifDecodesAsStored) {
    const cv::Mat pattern = test_support::quadrantPattern(160, 96);
    // The block holds orientation 6 as a little-endian SLONG, so byte 4 is the low byte of the
    // IFD0 offset. Expecting upright quadrants means the tag is ignored and the stored, unturned
    // pixels are returned.
    QByteArray exif = test_support::tiffWithOrientation(cv::Mat(), {6, 9, false});
    exif[4] = char(0xF0);  // IFD0 placed past the end of the block
    const imaging::ImageResult r = imaging::decodeImageData(
        test_support::withExifSegment(test_support::encodeImage(pattern, "jpg"), exif), 0);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(test_support::quadrantColors(r.image), test_support::kUprightQuadrants);
}

// The container records the turn and the EXIF block repeats it. The result must still be the
// upright 400 by 240 pattern, so the EXIF turn must not be added on top of the container's.
// Orientations 2 and 5 add mirrored cases.
TEST_F(ImageDecoderTest, HeicTransformationsAreAppliedOnceEvenWithExifOrientation) {
    const cv::Mat upright = test_support::quadrantPattern(400, 240);
    for (int o : {1, 3, 6, 8, 2, 5}) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        const QString file = path(QStringLiteral("o%1.heic").arg(o));
        test_support::HeicLayout layout;
        layout.orientation = o;
        test_support::ExifFields exif;
        exif.orientation = o;  // cameras record the same turn in EXIF too
        layout.exif = test_support::exifBlock(exif);
        ASSERT_TRUE(test_support::writeHeic(file, upright, layout));
        for (int bound : {0, 200}) {
            const imaging::ImageResult r = imaging::decodeImage(file, bound);
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(r.image.size(), bound == 0 ? cv::Size(400, 240) : cv::Size(200, 120));
            EXPECT_EQ(test_support::quadrantColors(r.image), test_support::kUprightQuadrants);
        }
    }
}

TEST_F(ImageDecoderTest, BadInputGivesAnErrorNeverACrash) {
    const QByteArray jpeg = test_support::encodeImage(test_support::quadrantPattern(640, 480), "jpg");
    QByteArray heicBytes;
    ASSERT_TRUE(test_support::writeHeic(path("ok.heic"), test_support::quadrantPattern(64, 64)));
    heicBytes = readAll(path("ok.heic"));

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The cases cover empty and non-image input, a JPEG cut inside its header, and PNG headers
    // declaring 60000 by 60000 or zero size with no data. They also cover a real JPEG whose frame
    // is rewritten to 65000 by 65000, a HEIC cut to a third, a HEIC holding only its file-type
    // box, and a TIFF header followed by junk. Each file exists on disk, so the error must be
    // cannotDecodeImage, not cannotReadFile.
    const Case cases[] = {
        {"empty.jpg", QByteArray()},
        {"text.jpg", QByteArray("This is not an image at all, only text.\n")},
        {"header-only.jpg", jpeg.left(120)},
        {"huge-header.png", test_support::pngHeader(60000, 60000)},
        {"zero-size.png", test_support::pngHeader(0, 0)},
        {"huge-frame.jpg", test_support::withJpegFrameSize(jpeg, 65000, 65000)},
        {"broken.heic", heicBytes.left(heicBytes.size() / 3)},
        {"ftyp-only.heic", QByteArray("\x00\x00\x00\x18"
                                      "ftypheic\x00\x00\x00\x00mif1heic",
                                      24)},
        {"garbage.tif", QByteArray("II*\x00\xff\xff\xff\x7f garbage", 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(test_support::writeBytes(file, c.bytes));
        for (int bound : {0, 1600}) {
            const imaging::ImageResult r = imaging::decodeImage(file, bound);
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(r.error, ImagingError::cannotDecodeImage);
        }
    }
}

TEST_F(ImageDecoderTest, MissingFilesAndFoldersCannotBeRead) {
    // A missing file and the directory itself both fail before any decoding, with cannotReadFile.
    for (const QString& file : {path(QStringLiteral("missing.jpg")), dir.path()}) {
        const imaging::ImageResult r = imaging::decodeImage(file, 1600);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, ImagingError::cannotReadFile);
    }
}

TEST_F(ImageDecoderTest, TruncatedFilesDecodeSafelyOrFail) {
    const cv::Mat pattern = test_support::quadrantPattern(640, 480);
    QByteArray heic;
    ASSERT_TRUE(test_support::writeHeic(path("t.heic"), pattern));
    heic = readAll(path("t.heic"));
    const QByteArray files[] = {
        test_support::encodeImage(pattern, "jpg"), test_support::encodeImage(pattern, "png"),
        test_support::encodeImage(pattern, "tif"), test_support::encodeImage(pattern, "webp"), heic};
    for (const QByteArray& whole : files) {
        // At each cut the decoder may return an image, but only at the full 640 by 480 size;
        // otherwise it must fail with cannotDecodeImage.
        for (int percent : {5, 30, 60, 95}) {
            const QByteArray cut = whole.left(whole.size() * percent / 100);
            const imaging::ImageResult r = imaging::decodeImageData(cut, 0);
            if (r.ok()) {
                EXPECT_EQ(r.image.size(), cv::Size(640, 480));
            } else {
                EXPECT_EQ(r.error, ImagingError::cannotDecodeImage);
            }
        }
    }
}

namespace {

// A picture whose every block spends bits: noise over the quadrant pattern.
cv::Mat noisyPicture(int width, int height) {
    // The fixed seed makes every run encode the same bytes, so the cut points below land in the
    // same place each time.
    cv::Mat noisy(height, width, CV_8UC3);
    cv::RNG rng(20240611);
    rng.fill(noisy, cv::RNG::UNIFORM, 0, 255);
    cv::GaussianBlur(noisy, noisy, cv::Size(0, 0), 1.2);
    cv::Mat picture;
    cv::addWeighted(noisy, 0.5, test_support::quadrantPattern(width, height), 0.5, 0, picture);
    return picture;
}

}  // namespace

// A JPEG cut short keeps the rows its data holds, whichever its coding, whole or in a close-up;
// below them the picture no longer changes from one row of blocks (16 rows) to the next: grey
// where the data is missing, or what the rest of an arithmetic-coded stream plainly repeats. One
// whose arithmetic-coded data ends within its first eighth is refused.
TEST_F(ImageDecoderTest, CutShortJpegsKeepTheRowsTheyHold) {
    const cv::Mat picture = noisyPicture(1200, 800);
    const QByteArray huffman = test_support::encodeImage(picture, "jpg");
    const QByteArray arithmetic = test_support::arithmeticJpeg(picture);
    struct Case {
        const char* name;
        const QByteArray& whole;
        int cutPercent;
    };
    const Case cases[] = {{"huffman", huffman, 30},
                          {"huffman", huffman, 60},
                          {"arithmetic", arithmetic, 30},
                          {"arithmetic", arithmetic, 60},
                          {"arithmetic", arithmetic, 95}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " cut at " << c.cutPercent << " %");
        const cv::Mat whole = imaging::decodeImageData(c.whole, 0).image;
        ASSERT_EQ(whole.size(), picture.size());
        const QByteArray cut = c.whole.left(c.whole.size() * c.cutPercent / 100);
        const imaging::ImageResult r = imaging::decodeImageData(cut, 0);
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.image.size(), picture.size());
        // Only half the cut's share of rows must match exactly. A 30 % cut must keep rows 0 to
        // 119, 60 % rows 0 to 239, and 95 % rows 0 to 379.
        const int held = 800 * c.cutPercent / 200;
        EXPECT_EQ(cv::norm(r.image.rowRange(0, held), whole.rowRange(0, held), cv::NORM_INF), 0.0);
        // Rows 720 to 783 must each equal the row 16 above, the height of a row of blocks. At 95 %
        // the data may reach that far, so the check is skipped.
        if (c.cutPercent < 95) {
            for (int y = 720; y < 800 - 16; ++y)
                ASSERT_EQ(cv::norm(r.image.row(y), r.image.row(y - 16), cv::NORM_INF), 0.0) << "row " << y;
        }
        // A close-up of the rows held: those rows (up to the close-up's own edges); one lower down
        // no longer changes from one row of blocks to the next.
        const imaging::ImageResult top =
            imaging::decodeImageRegion(cut, QRectF(0.25, 0.0625, 0.5, 0.125), 10000);
        // The rectangle maps to x 300, y 50, 600 by 100 on the 1200 by 800 frame. A minimum long
        // side of 10000 asks for full resolution, so the size must be exactly 600 by 100.
        ASSERT_TRUE(top.ok());
        ASSERT_EQ(top.image.size(), cv::Size(600, 100));
        // The close-up is compared by mean absolute difference per sample, under 2, not exactly.
        EXPECT_LT(cv::norm(top.image, whole(cv::Rect(300, 50, 600, 100)), cv::NORM_L1) / (600 * 100 * 3),
                  2.0);
        if (c.cutPercent < 95) {
            // This close-up covers rows 650 to 749, below the rows the checks above require, so
            // from its own row 16 on it must repeat every 16 rows.
            const imaging::ImageResult low =
                imaging::decodeImageRegion(cut, QRectF(0.25, 0.8125, 0.5, 0.125), 10000);
            ASSERT_TRUE(low.ok());
            for (int y = 16; y < low.image.rows; ++y)
                ASSERT_EQ(cv::norm(low.image.row(y), low.image.row(y - 16), cv::NORM_INF), 0.0)
                    << "row " << y;
        }
    }
    // A twentieth of the arithmetic file ends inside its first eighth. Whole decodes at both
    // bounds and a close-up must all fail.
    const QByteArray early = arithmetic.left(arithmetic.size() / 20);
    for (int bound : {0, 300}) EXPECT_FALSE(imaging::decodeImageData(early, bound).ok());
    EXPECT_FALSE(imaging::decodeImageRegion(early, QRectF(0.25, 0.5, 0.5, 0.1), 10000).ok());
}

TEST(QImageConversion, SharesPixelsKeepsThemAliveAndDetachesOnWrite) {
    cv::Mat pattern = test_support::quadrantPattern(64, 32);
    // The QImage shares the Mat's pixels. The pattern's red, green and blue quadrants read back as
    // those QColors, as the checks below show.
    QImage image = imaging::toQImage(pattern);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(64, 32));
    EXPECT_EQ(image.constBits(), pattern.data);  // no copy
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(60, 2), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(2, 30), QColor(0, 0, 255));

    const uchar* shared = pattern.data;
    // Releasing the Mat leaves the buffer alive because the QImage holds its own reference to it.
    pattern.release();  // the QImage still holds the buffer
    EXPECT_EQ(image.pixelColor(60, 30), QColor(255, 255, 255));
    image.setPixelColor(0, 0, QColor(1, 2, 3));  // a private copy is made
    // The write detached the QImage, so its bits no longer point at the shared buffer.
    EXPECT_NE(image.constBits(), shared);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(1, 2, 3));

    const cv::Mat back = imaging::toBgrMat(image);
    // Back in BGR order, the written QColor(1, 2, 3) becomes (3, 2, 1).
    EXPECT_EQ(back.at<cv::Vec3b>(0, 0), cv::Vec3b(3, 2, 1));
    EXPECT_EQ(back.at<cv::Vec3b>(2, 60), cv::Vec3b(0, 255, 0));

    // An empty Mat and a float Mat both give a null image rather than a converted one.
    EXPECT_TRUE(imaging::toQImage(cv::Mat()).isNull());
    EXPECT_TRUE(imaging::toQImage(cv::Mat(4, 4, CV_32FC3)).isNull());
}

// A large TIFF in ordinary strips decodes band by band.
TEST_F(ImageDecoderTest, LargeTiffInSmallStripsDecodes) {
    // 6400 by 6000 bounded to 1600 on the long side gives 1600 by 1500.
    ASSERT_TRUE(test_support::writeQuadrantTiff(path("large.tif"), 6400, 6000));
    const imaging::ImageResult r = imaging::decodeImage(path("large.tif"), 1600);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.image.size(), cv::Size(1600, 1500));
    EXPECT_EQ(test_support::quadrantColors(r.image), test_support::kUprightQuadrants);
}

TEST_F(ImageDecoderTest, JpegRegionComesUprightAtTheScaleAskedAndOtherFormatsDecline) {
    const cv::Mat upright = test_support::quadrantPattern(1600, 960);
    // A rectangle over the middle: its own quadrants show the four colours in
    // upright order only when the orientation is undone the right way.
    const QRectF region(0.3, 0.2, 0.4, 0.5);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        const QString file = path(QStringLiteral("r%1.jpg").arg(o));
        test_support::ExifFields exif;
        exif.orientation = o;
        ASSERT_TRUE(test_support::writeImage(file, storedFor(upright, o), exif));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // On 1600 by 960 the region is x 480, y 192, 640 by 480. With 5000 as the minimum long
        // side, the decode stays at full resolution.
        const imaging::ImageResult full = imaging::decodeImageRegion(bytes, region, 5000);
        ASSERT_TRUE(full.ok());
        EXPECT_NEAR(full.image.cols, 640, 1);
        EXPECT_NEAR(full.image.rows, 480, 1);
        EXPECT_EQ(test_support::quadrantColors(full.image), test_support::kUprightQuadrants);
        // The same pixels as the whole decode cut at that rectangle.
        const cv::Mat whole = imaging::decodeImage(file, 0).image;
        const cv::Mat cut = whole(cv::Rect(480, 192, full.image.cols, full.image.rows));
        // The region and the whole decode are compared by mean difference per sample, under 2
        // levels, not exactly.
        EXPECT_LT(cv::norm(cut, full.image, cv::NORM_L1) / double(cut.total() * 3), 2.0);
        // A small close-up needs only an eighth of the resolution.
        const imaging::ImageResult eighth = imaging::decodeImageRegion(bytes, region, 60);
        ASSERT_TRUE(eighth.ok());
        // An eighth of 640 by 480 is 80 by 60, whose long side 80 is still at least the minimum of
        // 60.
        EXPECT_NEAR(eighth.image.cols, 80, 1);
        EXPECT_NEAR(eighth.image.rows, 60, 1);
        EXPECT_EQ(test_support::quadrantColors(eighth.image), test_support::kUprightQuadrants);
    }
    const QByteArray png = test_support::encodeImage(upright, "png");
    // Regions are offered only for JPEG here, so the PNG of the same picture is refused.
    EXPECT_FALSE(imaging::decodeImageRegion(png, region, 100).ok());
    QFile f(path(QStringLiteral("r1.jpg")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(imaging::decodeImageRegion(bytes, QRectF(1.2, 0.2, 0.3, 0.3), 100).ok());  // outside
    EXPECT_FALSE(imaging::decodeImageRegion(bytes.left(400), region, 100).ok());            // cut short
}

// A JPEG file is decoded from the disk in pieces, straight to its size; the
// bytes of the same file decoded in memory are the reference. Noisy pixels
// (so every rounding shows), sizes that need no resize, a whole-number shrink
// and fractional ones, every orientation in the common SHORT type and in a
// damaged block, a file cut short: the same pixels and orientation, exactly.
TEST_F(ImageDecoderTest, JpegFileGivesExactlyWhatItsBytesGive) {
    // The cases cover every orientation as a little-endian SHORT, no EXIF and the damaged block.
    // They also cover a 70 % cut with a big-endian orientation 8, and arithmetic coding both whole
    // and cut.
    const cv::Mat picture = noisyPicture(1800, 1200);
    QByteArray damaged = test_support::tiffWithOrientation(cv::Mat(), {6, 9, false});
    damaged[4] = char(0xF0);

    struct Case {
        const char* name;
        QByteArray exif;  // empty: none
        int cutPercent;   // 100: whole
        bool arithmetic = false;
    };
    std::vector<Case> cases;
    for (int o = 1; o <= 8; ++o)
        cases.push_back({"orientation", test_support::tiffWithOrientation(cv::Mat(), {o, 3, false}), 100});
    cases.push_back({"no exif", QByteArray(), 100});
    cases.push_back({"damaged exif", damaged, 100});
    cases.push_back({"cut short", test_support::tiffWithOrientation(cv::Mat(), {8, 3, true}), 70});
    cases.push_back({"arithmetic-coded", QByteArray(), 100, true});
    cases.push_back({"arithmetic-coded, cut short", QByteArray(), 70, true});
    // Side 0 means no bound, and 1800 is the long side itself, so no resize. 900 and 450 are
    // whole-number shrinks; 1600, 1000, 301 and 64 are fractional ones.
    const int sizes[] = {0, 1800, 900, 450, 1600, 1000, 301, 64};
    for (const Case& c : cases) {
        QByteArray bytes =
            c.arithmetic ? test_support::arithmeticJpeg(picture) : test_support::encodeImage(picture, "jpg");
        if (!c.exif.isEmpty()) bytes = test_support::withExifSegment(bytes, c.exif);
        // A cutPercent of 100 keeps every byte.
        bytes = bytes.left(bytes.size() * c.cutPercent / 100);
        const QString file = path(QStringLiteral("same.jpg"));
        ASSERT_TRUE(test_support::writeBytes(file, bytes));
        for (const int side : sizes) {
            SCOPED_TRACE(testing::Message()
                         << c.name << " " << readAll(file).size() << " bytes, side " << side);
            const imaging::ImageResult fromBytes = imaging::decodeImageData(bytes, side);
            const imaging::ImageResult fromFile = imaging::decodeImage(file, side);
            // Both paths must agree on failure as well. When the bytes fail, that size is not
            // compared further.
            ASSERT_EQ(fromFile.ok(), fromBytes.ok());
            if (!fromBytes.ok()) continue;
            ASSERT_EQ(fromFile.image.size(), fromBytes.image.size());
            EXPECT_EQ(cv::norm(fromFile.image, fromBytes.image, cv::NORM_INF), 0.0);
        }
    }
}
