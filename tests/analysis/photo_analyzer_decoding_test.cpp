// The analysis image of a photo and its capture date.

#include "analysis/photo_analyzer_decoding.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/core.hpp>

#include "analysis/analysis_records.h"
#include "analysis_test_support.h"
#include "platform/imaging/spare_image_memory.h"
#include "support/dng_writer.h"
#include "support/heic_writer.h"
#include "support/image_fixtures.h"

using test_support::QuadrantColor;

namespace {

// The colours test_support::quadrantColors is expected to report for the pattern once it is the
// right way up. Each test that stores a turned pattern, with or without an EXIF orientation,
// compares against this to prove the orientation was applied.
constexpr std::array<QuadrantColor, 4> kUpright{QuadrantColor::red, QuadrantColor::green, QuadrantColor::blue,
                                                QuadrantColor::white};

int longSide(const cv::Mat& m) {
    return std::max(m.cols, m.rows);
}

// Each test gets its own QTemporaryDir, so file names such as "a.jpg" can be reused across tests
// without clashing. The SettingsTest base supplies withSettings, which the tests use to change one
// processing setting at a time.
class PhotoDecodingTest : public SettingsTest {
  protected:
    QTemporaryDir dir;
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }
    // The write is checked with EXPECT, not ASSERT, so a failed write is reported but the URL is
    // still returned. The decode that follows then fails on a file that is missing.
    QUrl dng(const QString& name, const test_support::DngLayout& layout) const {
        EXPECT_TRUE(test_support::writeDng(dir.filePath(name), layout));
        return url(name);
    }
};

// Expects loadAnalysisImage to refuse the file with the decoding error and its user text.
void expectCannotDecode(const QUrl& u) {
    // A successful decode is itself the failure here, and the size is printed to show what came
    // back. Only ImageAnalysisError is caught; any other exception escapes and fails the calling
    // test.
    try {
        const cv::Mat m = PhotoAnalyzer::loadAnalysisImage(u);
        ADD_FAILURE() << "decoded " << u.toString().toStdString() << " as " << m.cols << "x" << m.rows;
    } catch (const ImageAnalysisError& e) {
        EXPECT_EQ(e.errorCase(), ImageAnalysisError::Case::cannotDecodeImage);
        EXPECT_EQ(e.errorDescription(), QStringLiteral("Não foi possível decodificar a imagem (JPEG/RAW)."));
    }
}

}  // namespace

// The comparison is against the whole set, so adding, dropping or upper-casing any extension fails
// it.
TEST(RawExtensions, AreTheTenLowerCaseNames) {
    const QSet<QString> expected{"arw", "cr2", "cr3", "dng", "nef", "orf", "raf", "raw", "rw2", "srw"};
    EXPECT_EQ(PhotoAnalyzer::rawExtensions(), expected);
}

// The pattern is stored turned counterclockwise (4000 × 6000) with EXIF orientation 6. The loader
// must turn it back to 6000 × 4000 and shrink the long side to the default 1600: 4000 × 1600 /
// 6000 = 1066.67, which truncates to 1066.
TEST_F(PhotoDecodingTest, LargeJpegBecomesAnUprightAnalysisImage) {
    const cv::Mat upright = test_support::quadrantPattern(6000, 4000);
    test_support::ExifFields exif;
    exif.orientation = 6;
    cv::Mat stored;
    cv::rotate(upright, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
    ASSERT_TRUE(test_support::writeImage(dir.filePath("big.jpg"), stored, exif));

    const cv::Mat image = PhotoAnalyzer::loadAnalysisImage(url("big.jpg"));
    EXPECT_EQ(image.size(), cv::Size(1600, 1066));
    EXPECT_EQ(test_support::quadrantColors(image), kUpright);

    // With the bound lowered to 1000, the same file gives 1000 × 666, since 4000 × 1000 / 6000 =
    // 666.67 also truncates.
    withSettings([](AnalysisSettings& s) { s.processing.analysisMaxDimension = 1000; });
    EXPECT_EQ(PhotoAnalyzer::loadAnalysisImage(url("big.jpg")).size(), cv::Size(1000, 666));
}

// A 2400 × 1800 pattern in every format must come out at 1600 × 1200, the same 2/3 scale each
// time. HEIC is written by its own helper, not by writeImage.
TEST_F(PhotoDecodingTest, EveryOrdinaryFormatIsBoundedToTheAnalysisSize) {
    const cv::Mat pattern = test_support::quadrantPattern(2400, 1800);
    for (const char* name : {"a.jpg", "a.png", "a.tif", "a.webp"})
        ASSERT_TRUE(test_support::writeImage(dir.filePath(name), pattern));
    ASSERT_TRUE(test_support::writeHeic(dir.filePath("a.heic"), pattern));
    for (const char* name : {"a.jpg", "a.png", "a.tif", "a.webp", "a.heic"}) {
        SCOPED_TRACE(name);
        const cv::Mat image = PhotoAnalyzer::loadAnalysisImage(url(QString::fromLatin1(name)));
        EXPECT_EQ(image.size(), cv::Size(1600, 1200));
        EXPECT_EQ(test_support::quadrantColors(image), kUpright);
    }
}

// Sensor 2400 × 1600: developed at 0.35 it is 840 pixels long, which tells a refused preview
// from a kept one.
TEST_F(PhotoDecodingTest, EmbeddedRawPreviewIsKeptOnlyWhenLargeEnough) {
    struct Case {
        double maxDim;
        int previewLongSide;  // 0: none
        bool useEmbedded;
        int expectedLongSide;
    };
    // The pairs 922/921, 900/899 and 720/719 put the boundary at nine tenths of the smaller of
    // maxDim and 1024 (921.6, 900, 720). A refused or missing preview falls back to development,
    // which is 2400 × 0.35 = 840 long. That result is shrunk only when maxDim is below 840.
    const Case cases[] = {
        {1600, 1080, true, 1080},  // kept, though smaller than maxDim
        {1600, 922, true, 922},    // the least kept above 1024
        {1600, 921, true, 840},    // refused: developed
        {1600, 900, true, 840},
        {1000, 899, true, 840},
        {1000, 900, true, 900},
        {800, 720, true, 720},
        {800, 719, true, 800},     // refused; the 840-pixel development is scaled to
                                   // 800
        {1600, 2000, true, 1600},  // a large preview is reduced to maxDim
        {1600, 1080, false, 840},  // previews switched off
        {1600, 0, true, 840},      // no preview
    };
    // The file name carries the preview size, so each case writes its own DNG. The settings are
    // changed before the load, so each case is judged under its own maxDim.
    for (const Case& c : cases) {
        SCOPED_TRACE("maxDim " + std::to_string(c.maxDim) + " preview " + std::to_string(c.previewLongSide) +
                     (c.useEmbedded ? "" : " off"));
        withSettings([&](AnalysisSettings& s) {
            s.processing.analysisMaxDimension = c.maxDim;
            s.processing.useEmbeddedRawPreview = c.useEmbedded;
        });
        test_support::DngLayout layout;
        layout.width = 2400;
        layout.height = 1600;
        layout.previewLongSide = c.previewLongSide;
        const cv::Mat image =
            PhotoAnalyzer::loadAnalysisImage(dng(QStringLiteral("p%1.dng").arg(c.previewLongSide), layout));
        EXPECT_NEAR(longSide(image), c.expectedLongSide, 2);
    }
}

// Whether a file is RAW depends only on its lower-cased extension. "UPPER.NEF" therefore takes the
// RAW path, and its 900-pixel preview is refused at 1600 (below 922), giving the 840-pixel
// development.
TEST_F(PhotoDecodingTest, RawIsDecidedByTheLowerCasedNameOnly) {
    test_support::DngLayout layout;
    layout.width = 2400;
    layout.height = 1600;
    layout.previewLongSide = 900;  // refused by the RAW rule at maxDim 1600
    layout.previewAsJpeg = false;
    EXPECT_NEAR(longSide(PhotoAnalyzer::loadAnalysisImage(dng("UPPER.NEF", layout))), 840, 2);
    // The same bytes under a JPEG name are an ordinary image: its first picture, the preview.
    ASSERT_TRUE(test_support::writeDng(dir.filePath("raw-inside.jpg"), layout));
    // Either outcome is accepted for the JPEG-named copy: decoding the 900-pixel preview, or
    // refusing the file with the decoding error. Any other exception fails the test.
    try {
        EXPECT_EQ(longSide(PhotoAnalyzer::loadAnalysisImage(url("raw-inside.jpg"))), 900);
    } catch (const ImageAnalysisError& e) {
        EXPECT_EQ(e.errorCase(), ImageAnalysisError::Case::cannotDecodeImage);
    }
}

// The DNG is 2400 × 1600 with orientation 6. At the default scale of 0.35, developRaw gives 840 ×
// 560 turned upright, so 560 columns by 840 rows.
TEST_F(PhotoDecodingTest, RawDevelopmentFollowsTheScaleAndTheOrientation) {
    test_support::DngLayout layout;
    layout.width = 2400;
    layout.height = 1600;
    layout.orientation = 6;
    const QUrl file = dng("turned.dng", layout);
    const cv::Mat developed = PhotoAnalyzer::developRaw(file);
    EXPECT_NEAR(developed.cols, 560, 2);
    EXPECT_NEAR(developed.rows, 840, 2);

    // At scale 1.0 the development is 1600 × 2400 upright. loadAnalysisImage then bounds its long
    // side to 1600: 1600 × 1600 / 2400 = 1066.67, so 1066 columns.
    withSettings([](AnalysisSettings& s) { s.processing.rawScaleFactor = 1.0; });
    const cv::Mat full = PhotoAnalyzer::loadAnalysisImage(file);
    EXPECT_NEAR(full.cols, 1066, 2);
    EXPECT_EQ(full.rows, 1600);
}

// A file named like a RAW file that LibRaw cannot open is decoded by its content, at the analysis
// bound rather than at full size (a large JPEG named .nef would otherwise cost its whole bitmap).
TEST_F(PhotoDecodingTest, RawThatLibRawCannotOpenIsDecodedByContentAtTheAnalysisBound) {
    // A 3000 × 2000 pattern is stored turned clockwise, with EXIF orientation 8 to turn it back. A
    // correct result therefore proves the orientation is still read from content decoded under a
    // RAW name.
    const cv::Mat upright = test_support::quadrantPattern(3000, 2000);
    cv::Mat stored;
    cv::rotate(upright, stored, cv::ROTATE_90_CLOCKWISE);
    test_support::ExifFields exif;
    exif.orientation = 8;
    for (const char* name : {"png.nef", "jpeg.nef"}) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(test_support::writeBytes(
            file, test_support::encodeImage(stored, name[0] == 'p' ? "png" : "jpg")));
        ASSERT_TRUE(test_support::addExif(file, exif));

        // decodeFullImage is expected to give the same 1600 × 1066 as loadAnalysisImage here, not
        // the 3000 × 2000 original.
        const cv::Mat full = PhotoAnalyzer::decodeFullImage(url(QString::fromLatin1(name)));
        EXPECT_EQ(full.size(), cv::Size(1600, 1066));
        EXPECT_EQ(test_support::quadrantColors(full), kUpright);
        const cv::Mat image = PhotoAnalyzer::loadAnalysisImage(url(QString::fromLatin1(name)));
        EXPECT_EQ(image.size(), cv::Size(1600, 1066));
        EXPECT_EQ(test_support::quadrantColors(image), kUpright);
    }
}

// The memory prepared ahead of a photo's first decodes follows the loupe's preview size: a preview
// at the photo's full size takes a full-size block (two when the photo is turned), one shrunk as
// it is decoded takes none, and a RAW file is left to its own decoder.
TEST_F(PhotoDecodingTest, DecodeMemoryIsPreparedForThePreviewSizeInEffect) {
    // A full-size block for this pattern is 4096 × 3072 × 3 = 37,748,736 bytes. The final check
    // multiplies the expected count by this figure.
    const cv::Mat pattern = test_support::quadrantPattern(4096, 3072);  // 36 MiB at full size
    test_support::ExifFields turned;
    turned.orientation = 6;
    ASSERT_TRUE(test_support::writeImage(dir.filePath("level.jpg"), pattern));
    ASSERT_TRUE(test_support::writeImage(dir.filePath("turned.jpg"), pattern, turned));
    ASSERT_TRUE(test_support::writeImage(dir.filePath("camera.jpg"), pattern));
    // The rename gives the bytes of an ordinary JPEG a RAW extension. The fourth case then shows
    // that the name alone stops any memory from being prepared.
    QFile::rename(dir.filePath("camera.jpg"), dir.filePath("camera.nef"));
    struct Case {
        const char* name;
        const char* file;
        std::int64_t previewMaxPixel;
        int spares;
    };
    const Case cases[] = {
        {"the default preview size: rows shrunk as they come", "level.jpg", 2200, 0},
        {"a preview at full size", "level.jpg", 8000, 1},
        {"a preview at full size, turned", "turned.jpg", 8000, 2},
        {"a RAW file", "camera.nef", 8000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withSettings([&c](AnalysisSettings& s) { s.processing.previewMaxPixel = c.previewMaxPixel; });
        // The spare blocks are cleared before each case, so the counts measure only this call to
        // prepareDecodeMemory. They are cleared again after the loop so that no later test
        // inherits them.
        imaging::releaseSpareBlocks();
        PhotoAnalyzer::prepareDecodeMemory(url(QString::fromUtf8(c.file)));
        EXPECT_EQ(imaging::spareBlockCount(), c.spares);
        EXPECT_EQ(imaging::spareBlockBytes(), std::size_t(c.spares) * 4096 * 3072 * 3);
    }
    imaging::releaseSpareBlocks();
}

// Images at or under the bound keep their size. Larger ones are scaled so their long side meets
// the bound, with the short side truncated: 3000 × 1600 / 4500 = 1066.67 gives 1066, in either
// orientation.
TEST_F(PhotoDecodingTest, ScaleToAnalysisSizeOnlyShrinks) {
    EXPECT_EQ(PhotoAnalyzer::scaleToAnalysisSize(cv::Mat(1000, 1600, CV_8UC3)).size(), cv::Size(1600, 1000));
    EXPECT_EQ(PhotoAnalyzer::scaleToAnalysisSize(cv::Mat(3000, 4500, CV_8UC3)).size(), cv::Size(1600, 1066));
    EXPECT_EQ(PhotoAnalyzer::scaleToAnalysisSize(cv::Mat(4500, 3000, CV_8UC3)).size(), cv::Size(1066, 1600));
    withSettings([](AnalysisSettings& s) { s.processing.analysisMaxDimension = 1000.5; });
    // A fractional bound is truncated too: 2001 × 1000 with a bound of 1000.5 scales the long side
    // to 1000 and the short side to 1000 × 1000.5 / 2001 = 500.
    EXPECT_EQ(PhotoAnalyzer::scaleToAnalysisSize(cv::Mat(1000, 2001, CV_8UC3)).size(), cv::Size(1000, 500));
}

TEST_F(PhotoDecodingTest, UnusableAnalysisSizesStayBounded) {
    // A 3000 × 2000 photo: a bound large enough to pass the cap leaves its long side at 3000. Any
    // bound that falls back to the default gives 1600.
    ASSERT_TRUE(test_support::writeImage(dir.filePath("a.jpg"), test_support::quadrantPattern(3000, 2000)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double maxDim;
        int expectedLongSide;
    };
    // Not finite or below one pixel: the default; above the decoders' cap: the cap (larger than the photo).
    const Case cases[] = {{nan, 1600}, {inf, 1600}, {-inf, 1600},  {-5, 1600},
                          {0, 1600},   {0.5, 1600}, {1e300, 3000}, {40000, 3000}};
    // The same file is loaded again under each setting, so only the bound differs between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDim);
        withSettings([&](AnalysisSettings& s) { s.processing.analysisMaxDimension = c.maxDim; });
        EXPECT_EQ(longSide(PhotoAnalyzer::loadAnalysisImage(url("a.jpg"))), c.expectedLongSide);
    }
}

// Empty files, plain text, a JPEG cut to its first 100 bytes, and missing files under both
// ordinary and RAW names all end in the same error case and user text.
TEST_F(PhotoDecodingTest, UndecodableFilesRaiseTheDecodingError) {
    const QByteArray jpeg = test_support::encodeImage(test_support::quadrantPattern(64, 64), "jpg");
    ASSERT_TRUE(test_support::writeBytes(dir.filePath("empty.jpg"), QByteArray()));
    ASSERT_TRUE(test_support::writeBytes(dir.filePath("text.jpg"), QByteArray("plain text, not a photo\n")));
    ASSERT_TRUE(test_support::writeBytes(dir.filePath("header.jpg"), jpeg.left(100)));
    ASSERT_TRUE(test_support::writeBytes(dir.filePath("text.cr2"), QByteArray("plain text, not a photo\n")));
    ASSERT_TRUE(test_support::writeBytes(dir.filePath("empty.dng"), QByteArray()));
    for (const char* name :
         {"empty.jpg", "text.jpg", "header.jpg", "text.cr2", "empty.dng", "missing.jpg", "missing.nef"}) {
        SCOPED_TRACE(name);
        expectCannotDecode(url(name));
    }
    // A directory path is refused in the same way as an unreadable file.
    expectCannotDecode(QUrl::fromLocalFile(dir.path()));
}

// Capture dates are read as local time. Both fields are written with EXIF's colon separators.
TEST_F(PhotoDecodingTest, CaptureDateFollowsTheMetadataThenTheFile) {
    const cv::Mat pattern = test_support::quadrantPattern(64, 48);
    const QDateTime original(QDate(2023, 6, 10), QTime(15, 42, 7), Qt::LocalTime);
    const QDateTime tiffDate(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime);
    struct Case {
        const char* name;
        QString dateTimeOriginal;
        QString dateTime;
        std::optional<QDateTime> expected;  // none: the file's own date
    };
    // DateTimeOriginal wins when it parses in the colon form. A dashed form or an all-zero date
    // counts as absent and falls through to DateTime. When neither parses, the file's own date is
    // used.
    const Case cases[] = {
        {"both.jpg", "2023:06:10 15:42:07", "2024:01:02 03:04:05", original},
        {"dashes.jpg", "2023-06-10 15:42:07", "2024:01:02 03:04:05", tiffDate},
        {"zeros.jpg", "0000:00:00 00:00:00", "2024:01:02 03:04:05", tiffDate},
        {"tiff-only.jpg", "", "2024:01:02 03:04:05", tiffDate},
        {"original-only.jpg", "2023:06:10 15:42:07", "", original},
        {"bad-both.jpg", "yesterday", "2024/01/02 03:04:05", std::nullopt},
        {"none.jpg", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ExifFields exif;
        exif.dateTimeOriginal = c.dateTimeOriginal;
        exif.dateTime = c.dateTime;
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(test_support::writeImage(path, pattern, exif));
        const std::optional<QDateTime> date = PhotoAnalyzer::captureDate(url(c.name));
        // Even the cases with no expected date must return a value, because the file's date stands
        // in when the metadata gives none.
        ASSERT_TRUE(date.has_value());
        if (c.expected) {
            EXPECT_EQ(*date, *c.expected);
        } else {
            const QFileInfo info(path);
            const QDateTime fileDate = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
            // The file's date is its birth time where the file system has one, else its
            // modification time. A difference of up to 1 ms is allowed.
            EXPECT_LE(std::abs(date->msecsTo(fileDate)), 1);
        }
    }

    // HEIC carries its EXIF as a block inside the container, and the capture date must be read
    // from there too.
    test_support::HeicLayout heic;
    test_support::ExifFields exif;
    exif.dateTimeOriginal = QStringLiteral("2023:06:10 15:42:07");
    heic.exif = test_support::exifBlock(exif);
    ASSERT_TRUE(test_support::writeHeic(dir.filePath("a.heic"), pattern, heic));
    EXPECT_EQ(PhotoAnalyzer::captureDate(url("a.heic")), original);

    // A missing local file and a non-file URL both yield no date at all, not a fallback.
    EXPECT_FALSE(PhotoAnalyzer::captureDate(url("missing.jpg")).has_value());
    EXPECT_FALSE(PhotoAnalyzer::captureDate(QUrl(QStringLiteral("https://example.com/a.jpg"))).has_value());
}

TEST_F(PhotoDecodingTest, FileWithoutMetadataPrefersItsModificationTimeWhenNoBirthTimeExists) {
    // Where the file system records a birth time it wins over the modification time.
    ASSERT_TRUE(test_support::writeBytes(dir.filePath("text.jpg"), QByteArray("no metadata")));
    const QDateTime modified(QDate(2020, 2, 3), QTime(4, 5, 6), Qt::LocalTime);
    {
        // The file is opened in its own scope so that QFile closes it before captureDate reads the
        // dates.
        QFile f(dir.filePath("text.jpg"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    const std::optional<QDateTime> date = PhotoAnalyzer::captureDate(url("text.jpg"));
    ASSERT_TRUE(date.has_value());
    const QDateTime birth = QFileInfo(dir.filePath("text.jpg")).birthTime();
    // The result depends on the platform: with a birth time, the date must match it and differ
    // from the modification time set above. Without one, it must equal that modification time
    // exactly.
    if (birth.isValid()) {
        EXPECT_LE(std::abs(date->msecsTo(birth)), 1);
        EXPECT_NE(*date, modified);
    } else {
        EXPECT_EQ(*date, modified);
    }
}
