// RAW files through LibRaw: embedded previews, development, orientation, bad files.

#include "platform/imaging/raw_decoder.h"
#include "platform/imaging/image_decoder.h"
#include "support/dng_writer.h"
#include "support/image_fixtures.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using imaging::ImagingError;
using test_support::QuadrantColor;

namespace {

// Each test gets its own temporary directory. dng() reports a failed write with EXPECT, not
// ASSERT, so the test still receives the path and fails later on its own checks.
class RawDecoderTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString dng(const QString& name, const test_support::DngLayout& layout) {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(test_support::writeDng(p, layout));
        return p;
    }
};

int longSide(const cv::Mat& m) {
    return std::max(m.cols, m.rows);
}

// Which quadrant holds the brightest average: the white one (bottom-right when upright).
// The development does not reproduce colours exactly, but it keeps the white quadrant brightest.
int brightestQuadrant(const cv::Mat& bgr) {
    // The split is at cols/2 and rows/2, so the right and bottom quadrants take any odd pixel: a
    // width of 301 splits into 150 and 151. The indices are 0 top-left, 1 top-right, 2 bottom-left
    // and 3 bottom-right.
    const int cx = bgr.cols / 2, cy = bgr.rows / 2;
    const cv::Rect quads[4] = {{0, 0, cx, cy},
                               {cx, 0, bgr.cols - cx, cy},
                               {0, cy, cx, bgr.rows - cy},
                               {cx, cy, bgr.cols - cx, bgr.rows - cy}};
    int best = 0;
    double bestValue = -1;
    for (int i = 0; i < 4; ++i) {
        const cv::Scalar mean = cv::mean(bgr(quads[i]));
        // The sum of the three channel means serves as brightness. The strict comparison below
        // keeps the lower index on a tie.
        const double v = mean[0] + mean[1] + mean[2];
        if (v > bestValue) {
            bestValue = v;
            best = i;
        }
    }
    return best;
}

}  // namespace

// Eight cases: a JPEG or bitmap preview of 600 pixels on a 1200x800 DNG, in each of orientations
// 1, 6, 3 and 8.
TEST_F(RawDecoderTest, EmbeddedPreviewJpegOrBitmapIsOrientedAndBounded) {
    for (bool jpeg : {true, false}) {
        for (int orientation : {1, 6, 3, 8}) {
            SCOPED_TRACE(std::string(jpeg ? "jpeg" : "bitmap") + " orientation " +
                         std::to_string(orientation));
            test_support::DngLayout layout;
            layout.width = 1200;
            layout.height = 800;
            layout.previewLongSide = 600;
            layout.previewAsJpeg = jpeg;
            layout.orientation = orientation;
            const QString file = dng(QStringLiteral("p%1%2.dng").arg(jpeg).arg(orientation), layout);
            // Orientations 6 and 8 turn the image a quarter, which swaps width and height.
            // Orientations 1 and 3 keep them.
            const bool turned = orientation == 6 || orientation == 8;

            // A bound of 0 returns the preview at its stored size, oriented: 600x400, or 400x600
            // when turned.
            const imaging::ImageResult asStored = imaging::rawEmbeddedPreview(file, 0);
            ASSERT_TRUE(asStored.ok());
            EXPECT_EQ(asStored.image.size(), turned ? cv::Size(400, 600) : cv::Size(600, 400));

            // A bound of 300 halves the 600-pixel long side, whichever axis it ends up on.
            const imaging::ImageResult bounded = imaging::rawEmbeddedPreview(file, 300);
            ASSERT_TRUE(bounded.ok());
            EXPECT_EQ(longSide(bounded.image), 300);
            // The stored pixels are the upright pattern; turning them by the file's orientation
            // moves the white quadrant accordingly.
            const int expectedWhite = orientation == 1 ? 3 : orientation == 3 ? 0 : orientation == 6 ? 2 : 1;
            EXPECT_EQ(brightestQuadrant(bounded.image), expectedWhite);
        }
    }
}

// The default layout has no preview. Asking for one is a decode error, not a read error, because
// the file itself opens.
TEST_F(RawDecoderTest, FileWithoutPreviewHasNone) {
    test_support::DngLayout layout;
    const QString file = dng(QStringLiteral("nopreview.dng"), layout);
    const imaging::ImageResult r = imaging::rawEmbeddedPreview(file, 1600);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, ImagingError::cannotDecodeImage);
}

TEST_F(RawDecoderTest, DevelopmentScalesTheSensorSizeAndAppliesOrientation) {
    struct Case {
        int orientation;
        double scale;
        cv::Size expected;
    };
    // Each side is multiplied by the scale: 1200x800 at 0.35 gives 420x280, and orientation 6
    // turns that into 280x420. Scales of 0 and 7 lie outside (0, 1], and both give the full
    // 1200x800.
    const Case cases[] = {
        {1, 0.35, {420, 280}}, {1, 0.5, {600, 400}},  {1, 1.0, {1200, 800}},
        {1, 0.75, {900, 600}}, {6, 0.35, {280, 420}}, {8, 0.5, {400, 600}},
        {3, 0.25, {300, 200}}, {1, 0.0, {1200, 800}},  // not a usable scale: full size
        {1, 7.0, {1200, 800}},                         // above 1: full size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + " scale " + std::to_string(c.scale));
        test_support::DngLayout layout;
        layout.width = 1200;
        layout.height = 800;
        layout.orientation = c.orientation;
        // The file name depends only on the orientation, so cases with the same orientation
        // rewrite the same file with an identical layout.
        const QString file = dng(QStringLiteral("d%1.dng").arg(c.orientation), layout);
        const imaging::ImageResult r = imaging::developRaw(file, c.scale);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.image.type(), CV_8UC3);
        // LibRaw may trim a few border pixels of the mosaic.
        EXPECT_NEAR(r.image.cols, c.expected.width, 4);
        EXPECT_NEAR(r.image.rows, c.expected.height, 4);
        // This uses the same orientation-to-quadrant mapping as the preview test: 1 to 3, 3 to 0,
        // 6 to 2 and 8 to 1.
        const int expectedWhite = c.orientation == 1   ? 3
                                  : c.orientation == 3 ? 0
                                  : c.orientation == 6 ? 2
                                                       : 1;
        EXPECT_EQ(brightestQuadrant(r.image), expectedWhite);
    }
}

TEST_F(RawDecoderTest, DevelopedColoursFollowTheMosaic) {
    test_support::DngLayout layout;
    layout.width = 800;
    layout.height = 600;
    const imaging::ImageResult r = imaging::developRaw(dng(QStringLiteral("c.dng"), layout), 0.5);
    ASSERT_TRUE(r.ok());
    // The pixels are sampled at quadrant centres: red top-left, green top-right and blue
    // bottom-left. cv::Vec3b is in BGR order, so index 2 is red and 0 is blue. Each colour channel
    // must exceed the other two by more than 60.
    const cv::Vec3b red = r.image.at<cv::Vec3b>(r.image.rows / 4, r.image.cols / 4);
    const cv::Vec3b green = r.image.at<cv::Vec3b>(r.image.rows / 4, 3 * r.image.cols / 4);
    const cv::Vec3b blue = r.image.at<cv::Vec3b>(3 * r.image.rows / 4, r.image.cols / 4);
    EXPECT_GT(red[2], red[1] + 60);
    EXPECT_GT(red[2], red[0] + 60);
    EXPECT_GT(green[1], green[0] + 60);
    EXPECT_GT(green[1], green[2] + 60);
    EXPECT_GT(blue[0], blue[1] + 60);
    EXPECT_GT(blue[0], blue[2] + 60);
}

TEST_F(RawDecoderTest, BadRawFilesFailCleanly) {
    test_support::DngLayout truncated;
    truncated.truncatePixels = true;
    const QString noPixels = dng(QStringLiteral("nopixels.dng"), truncated);
    const QString text = dir.filePath(QStringLiteral("text.nef"));
    ASSERT_TRUE(test_support::writeBytes(text, QByteArray("not a raw file\n")));
    const QString empty = dir.filePath(QStringLiteral("empty.cr2"));
    ASSERT_TRUE(test_support::writeBytes(empty, QByteArray()));

    // A text file and an empty file must fail both development and preview extraction with a
    // decode error, not a crash.
    for (const QString& file : {text, empty}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(imaging::developRaw(file, 0.35).error, ImagingError::cannotDecodeImage);
        EXPECT_FALSE(imaging::developRaw(file, 0.35).ok());
        EXPECT_FALSE(imaging::rawEmbeddedPreview(file, 1600).ok());
    }
    // Headers without the mosaic: an error, or a safe development of the declared size.
    const imaging::ImageResult r = imaging::developRaw(noPixels, 0.5);
    if (r.ok()) {
        // 320x240 is half of the sensor size that the default layout declares, matching the 0.5
        // scale passed above.
        EXPECT_NEAR(r.image.cols, 320, 4);
        EXPECT_NEAR(r.image.rows, 240, 4);
    } else {
        EXPECT_EQ(r.error, ImagingError::cannotDecodeImage);
    }
    // A path that does not exist gives cannotReadFile from both functions. This keeps it distinct
    // from the cannotDecodeImage returned for unreadable content.
    const QString missing = dir.filePath(QStringLiteral("missing.arw"));
    EXPECT_EQ(imaging::developRaw(missing, 0.35).error, ImagingError::cannotReadFile);
    EXPECT_EQ(imaging::rawEmbeddedPreview(missing, 0).error, ImagingError::cannotReadFile);
}

// A header that declares a sensor the file cannot hold is refused before anything is unpacked.
// The file is one the fuzzer made (1.5 KB, a 15136-pixel-wide lossless-JPEG mosaic): LibRaw
// developed it in seconds and half a gigabyte.
TEST_F(RawDecoderTest, SensorLargerThanTheFileCanHoldIsRefused) {
    // QByteArray::fromBase64 turns the literal into the exact file bytes, which are written to
    // disk unchanged below.
    const QByteArray fuzzed = QByteArray::fromBase64(
        "SUkqAAgDAAD/2P/gABBKRklGAAEBAAABAAEAAP/bAEMAAwICAwICAwMDAwQDAwQFCAUFBAQFCgcHBggMCgwMCwoLCw0OEhAN"
        "DhEOCwsQFhARExQVFRUMDxcYFhQYEhT//////////wQEBQQFCQUFCRQNCw0UFBQUFBQUFBQUFBQUFBQUFBQUFAAAYOAAAAPI"
        "FBQUFBQUFBQUFBQUFBQUFBQUFBQUFP/AABEIABgAIAMBIgACEQEDEQH/xAAfAAABBQEBAQEBAQAAAAAAAAAAAQIDBAUGBwgJ"
        "Cgv/xAC1EAACAQMDAgQDBQUEBAAAAX0BAgMABBEFEiExQQYTUWEHInEUMoGRoQgjQrHBFVLR8NfMnY2CCQoWFxgZGiUmJygp"
        "KjQ1Njc4OTpDREVGR0hJSlNUVVZXWFlaY2RlZmdoaWpzdHV2d3h5eoOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3"
        "uLm6wsPExcbHyMnK0tPU1dbX2Nna4eLj5OXm5+jp6vHy8/T19vf4+fr/xAAfAQADAQEBAQEBAQEBAAAAAAAAAQIDBAUGBwgJ"
        "Cgv+xAC1EQACAQIEBAMEBwUEBAABAncAAQIDEQQFITIGEkFRB2FxEyIygQgUQpGhscEJIzNS8BVictEKFiQ04SXxFxgZGiYn"
        "KCkqNTY3ODk6qURFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqCg4SFhoeIiYqSk5SVlpeYmZqio6Slpqeoqaqys7S1"
        "tre4ubrCw8TFxsfIycrS09TV1tfY2dri4+Tl5ufo6ery8/T19vf4+fr/2gAMAwEAAhEDEQA/APnSiuB/4Wr/ANQv/wAmP/sa"
        "P+Fq/wDUL/8AJj/7Gl/xBLj/AP6F3/lWh/8ALD+8P+Iv8Ef9B/8A5Trf/Kz9BKK+jP8AhkH/AKm3/wApv/22j/hkH/qbf/Kb"
        "/wDba/lj/UnP/wDoH/8AJ4f/ACR/hz/xDrij/oE/8np//Jn4YUUUV/v2f08f0t0UUV/lYfcH/9kVAP4ABAABAAAAAQAAAAAB"
        "AwABAAAAIDsAAAABAQMAAQAAABoAAAABAQMAAwAAAAoEAAADAQMAAQAAAAcAAAAGAQMAAQAAAAYAAAAPAQIACQAAABAEAAAQ"
        "AQIAEQAAABoEAAARAQQAAQAAAAgAAAASAQMAAQAAAAABAAAAGIA3oEAIJBYK/4RBAwABAAAAIAAAAAEBAwABAAAAGgAAAAEB"
        "AwADAAAACgQAAAMBAwABAAAABwAAAAYBAwABAAAABgAAAA8BAgAJAAAAEAQAABABAgARAAAAGgQAABEBBAABAAAACAAAABIB"
        "AwABAAAAAAEAAAAYgDegQAgkFgr/hEGhULg8IZ0PQ0RfETfsVhcIf7+jUYhcVfr6kAKkQBkkaf0kAMYJcraUtbMvExMTExMT"
        "ExMTExMTExMMABISEhISEgZMRjMybNW7N3ROYm+A3PQpP56GwRQ2vRXtRxpSQnS3hTXFT3BUQ1U33VQdVx9WQFW4LJoLR3sr"
        "LE4bIfLNHIJKLRDLZDLXBXzcQhISAAABAQIaxgUAAQAAAGAdAAAdxgQAgo89AQAAAP//AAAAAAAAAAAHAJn4YUUUV/v2f08f"
        "0t0UUV/lYfcH/9kVAP4ABAABAAAAAQAAAAABAwABAAAAIAAAAAEBAwAWCv+EQaFQuDwhnQ9DRF8RN+xWFwh/v6NRiFxV+vqQ"
        "AqRAGSRp/SQAxglytpS1sy8TExMTExMTExMTExMTEwwAEhISEhISBkxGMzJs1bs3dE5ib4Dc9Ck/nobBFDa9Fe1HGlJCdLeF"
        "NcVPcFRDVTfdVB1XH1ZAVbgsmgtHeyssThsh8s0cgkotEMtkMtcFfNxCEhIAAAEBAhrGBQABAAAAYB0AAB3GBACCjz0BAAAA"
        "//8AAAAAAAAAAAcAAAEAEhISEhIGTEYzMmzVuzd0TmJvgNz0KT+ehsEUNr0V7UcaUkJ0t4U1xU9wVENVN91UHVcfVkBVuCya"
        "C0d7KyxOGyHyzRyCSi0Qy2Qy1wV83EISEgAAAQECGsYFAAEAAABgHQAAHcYEAIKPPQEAAAD//wAAAAAAAAAABwAAAQAAAA==");
    const QString file = dir.filePath(QStringLiteral("fuzzed.dng"));
    ASSERT_TRUE(test_support::writeBytes(file, fuzzed));
    // The file must be refused with a decode error at the same 0.35 scale used elsewhere.
    const imaging::ImageResult r = imaging::developRaw(file, 0.35);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, ImagingError::cannotDecodeImage);
}

// The layout is a 2400x1600 sensor with a 1000-pixel preview. Its half-size development is
// therefore 1200x800.
TEST_F(RawDecoderTest, ThumbnailUsesThePreviewOnlyWhenItIsLargeEnough) {
    test_support::DngLayout layout;
    layout.width = 2400;
    layout.height = 1600;
    layout.previewLongSide = 1000;
    const QString file = dng(QStringLiteral("t.dng"), layout);
    struct Case {
        int maxPixel;
        cv::Size expected;
    };
    // 640: the 1000-pixel preview, reduced; 1000: the preview as is; 2200: the half-size
    // development (1200 long) is larger than the preview.
    const Case cases[] = {{640, {640, 426}}, {1000, {1000, 666}}, {2200, {1200, 800}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxPixel);
        const imaging::ImageResult r = imaging::thumbnail(file, c.maxPixel, true);
        ASSERT_TRUE(r.ok());
        EXPECT_NEAR(r.image.cols, c.expected.width, 4);
        EXPECT_NEAR(r.image.rows, c.expected.height, 4);
    }
    // Without the RAW flag the file is read as a TIFF: its first image, the preview.
    const imaging::ImageResult asTiff = imaging::thumbnail(file, 640, false);
    // Reading the DNG as a plain TIFF may fail. The long side is bounded only when it succeeds.
    if (asTiff.ok()) {
        EXPECT_LE(longSide(asTiff.image), 640);
    }
}
