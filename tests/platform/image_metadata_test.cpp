// EXIF dates, file dates and concurrent use of the image services.

#include "platform/imaging/image_metadata.h"
#include "platform/imaging/image_decoder.h"
#include "support/dng_writer.h"
#include "support/heic_writer.h"
#include "support/image_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(ExifDateText, OnlyTheExactLayoutIsAWallClockTime) {
    const auto ok = imaging::parseExifDateTime(QStringLiteral("2023:06:10 15:42:07"));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(ok->date(), QDate(2023, 6, 10));
    EXPECT_EQ(ok->time(), QTime(15, 42, 7));

    for (const char* bad :
         {"2023-06-10 15:42:07", "2023:06:10T15:42:07", "2023:06:10 15:42", "2023:06:10 15:42:07Z",
          " 2023:06:10 15:42:07", "0000:00:00 00:00:00", "2023:13:10 15:42:07", "2023:02:30 10:00:00",
          "2023:06:10 24:00:00", "    :  :     :  :  ", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(imaging::parseExifDateTime(QString::fromLatin1(bad)).has_value());
    }
}

// Writes the same two EXIF dates into a JPEG, a HEIC and a DNG, and expects readExifDates to
// return both strings unchanged from each one. The two dates differ, so a reader that mixed up
// DateTimeOriginal and DateTime would fail here.
TEST(ExifDates, AreReadFromJpegHeicAndDng) {
    QTemporaryDir dir;
    test_support::ExifFields fields;
    fields.dateTimeOriginal = QStringLiteral("2023:06:10 15:42:07");
    fields.dateTime = QStringLiteral("2024:01:02 03:04:05");
    // The pixels only need to make each container valid. The 64x48 pattern is shared by the JPEG
    // and the HEIC.
    const cv::Mat pattern = test_support::quadrantPattern(64, 48);

    const QString jpeg = dir.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(test_support::writeImage(jpeg, pattern, fields));
    const QString heic = dir.filePath(QStringLiteral("a.heic"));
    test_support::HeicLayout layout;
    // The HEIC takes its EXIF as a ready-built block in the layout, while the JPEG takes the
    // fields directly.
    layout.exif = test_support::exifBlock(fields);
    ASSERT_TRUE(test_support::writeHeic(heic, pattern, layout));
    const QString dng = dir.filePath(QStringLiteral("a.dng"));
    // The DNG is written with a default layout and no dates. addExif then adds the fields to the
    // existing file.
    ASSERT_TRUE(test_support::writeDng(dng, {}));
    ASSERT_TRUE(test_support::addExif(dng, fields));

    for (const QString& file : {jpeg, heic, dng}) {
        SCOPED_TRACE(file.toStdString());
        const imaging::ExifDates dates = imaging::readExifDates(file);
        EXPECT_EQ(dates.dateTimeOriginal, fields.dateTimeOriginal);
        EXPECT_EQ(dates.dateTime, fields.dateTime);
    }
}

// Five inputs carry no usable dates: a JPEG without EXIF, a text file named .jpg, a JPEG cut off
// after 30 bytes, a path that does not exist, and the directory itself. Each must give both fields
// empty rather than anything partial.
TEST(ExifDates, MissingOrUnreadableMetadataGivesNothing) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
    ASSERT_TRUE(test_support::writeImage(plain, test_support::quadrantPattern(64, 48)));
    const QString text = dir.filePath(QStringLiteral("text.jpg"));
    ASSERT_TRUE(test_support::writeBytes(text, QByteArray("no image here")));
    const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
    test_support::ExifFields fields;
    fields.dateTimeOriginal = QStringLiteral("2023:06:10 15:42:07");
    ASSERT_TRUE(test_support::writeImage(cut, test_support::quadrantPattern(64, 48), fields));
    {
        // The QFile lives in its own scope so its handle is closed before readExifDates opens the
        // same file.
        QFile f(cut);
        ASSERT_TRUE(f.resize(30));  // inside the EXIF segment
    }
    for (const QString& file : {plain, text, cut, dir.filePath(QStringLiteral("missing.jpg")), dir.path()}) {
        SCOPED_TRACE(file.toStdString());
        const imaging::ExifDates dates = imaging::readExifDates(file);
        EXPECT_FALSE(dates.dateTimeOriginal.has_value());
        EXPECT_FALSE(dates.dateTime.has_value());
    }
}

// The modification time is set explicitly and must read back exactly. The birth time is compared
// only when the file system reports one.
TEST(FileDates, ComeFromTheFileSystem) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.jpg"));
    ASSERT_TRUE(test_support::writeBytes(file, QByteArray("x")));
    // A LocalTime value is used so that the equality check below compares the same wall-clock
    // reading that setFileTime stored.
    const QDateTime modified(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    {
        QFile f(file);
        // setFileTime works only on an open file, so the file is opened for writing first.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    const imaging::FileDates dates = imaging::readFileDates(file);
    EXPECT_TRUE(dates.readable);
    ASSERT_TRUE(dates.modificationTime.has_value());
    EXPECT_EQ(*dates.modificationTime, modified);
    const QDateTime birth = QFileInfo(file).birthTime();
    // Not every file system records a birth time. readFileDates must agree with QFileInfo on
    // whether one exists, and when one does, the two must be within 1 ms.
    EXPECT_EQ(dates.birthTime.has_value(), birth.isValid());
    if (dates.birthTime) {
        EXPECT_LE(std::abs(dates.birthTime->msecsTo(birth)), 1);
    }

    // A path that does not exist gives readable false and neither date, rather than
    // default-constructed times.
    const imaging::FileDates missing = imaging::readFileDates(dir.filePath(QStringLiteral("none")));
    EXPECT_FALSE(missing.readable);
    EXPECT_FALSE(missing.birthTime.has_value());
    EXPECT_FALSE(missing.modificationTime.has_value());
}

namespace {

// Returns the whole file, or an empty array when it cannot be opened. It is used to get the
// encoded HEIC bytes for in-memory patching.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Cameras and editors store Orientation as SHORT, LONG or SLONG, in either byte order, in a JPEG
// APP1 segment, a TIFF's own IFD0 or a HEIF Exif item: every one of them is read.
TEST(ExifOrientation, IsReadWhateverTheIntegerTypeByteOrderAndContainer) {
    QTemporaryDir dir;
    const cv::Mat pattern = test_support::quadrantPattern(64, 48);
    // The JPEG is encoded once. Each case then inserts its EXIF block as an APP1 segment with
    // withExifSegment.
    const QByteArray jpeg = test_support::encodeImage(pattern, "jpg");
    // One HEIC is encoded; the other cases replace its EXIF block by one of the same length.
    const test_support::OrientationEntry first{1, 3, false};
    // Orientation 1 stored as type 3 (SHORT) in little-endian order. This is the block embedded in
    // the one encoded HEIC.
    const QByteArray firstBlock = test_support::tiffWithOrientation(cv::Mat(), first);
    test_support::HeicLayout layout;
    layout.exif = firstBlock;
    const QString heicPath = dir.filePath(QStringLiteral("a.heic"));
    ASSERT_TRUE(test_support::writeHeic(heicPath, pattern, layout));
    const QByteArray heic = fileBytes(heicPath);
    // The block must occur exactly once in the HEIC bytes. Otherwise the replace at `at` could
    // overwrite image data that happens to match instead of the Exif item.
    const qsizetype at = heic.indexOf(firstBlock);
    ASSERT_GE(at, 0);
    ASSERT_EQ(heic.indexOf(firstBlock, at + 1), -1);

    // The TIFF type codes are 3 for SHORT, 4 for LONG and 9 for SLONG. Together with 2 byte orders
    // and orientations 1 to 8, that makes 48 cases, each read from three containers.
    for (const int type : {3, 4, 9}) {
        for (const bool bigEndian : {false, true}) {
            for (int o = 1; o <= 8; ++o) {
                SCOPED_TRACE(testing::Message()
                             << "type " << type << (bigEndian ? " MM" : " II") << " orientation " << o);
                const test_support::OrientationEntry entry{o, type, bigEndian};
                const QByteArray block = test_support::tiffWithOrientation(cv::Mat(), entry);
                // Equal length is required because the replace below overwrites the old block byte
                // for byte. A longer or shorter block would move every later byte of the HEIC.
                ASSERT_EQ(block.size(), firstBlock.size());
                EXPECT_EQ(imaging::readExifOrientation(test_support::withExifSegment(jpeg, block)), o);
                // Built with pixels, tiffWithOrientation yields a whole TIFF image whose own IFD0
                // holds the tag, so no wrapper container is involved.
                EXPECT_EQ(imaging::readExifOrientation(test_support::tiffWithOrientation(pattern, entry)), o);
                QByteArray patched = heic;
                patched.replace(at, block.size(), block);
                EXPECT_EQ(imaging::readExifOrientation(patched), o);
            }
        }
    }
}

// A damaged or nonsensical EXIF block never turns the photo: it reads as 1 (upright as stored).
TEST(ExifOrientation, DamagedOrOutOfRangeReadsAsOne) {
    const QByteArray jpeg = test_support::encodeImage(test_support::quadrantPattern(64, 48), "jpg");
    // Orientation 6 as a little-endian SHORT. It is confirmed to read as 6 first, so each damaged
    // variant below differs from a block known to work.
    const QByteArray good = test_support::tiffWithOrientation(cv::Mat(), {6, 3, false});
    ASSERT_EQ(imaging::readExifOrientation(test_support::withExifSegment(jpeg, good)), 6);

    // Copies the good block and overwrites one byte. In the TIFF header, index 0 starts the
    // byte-order mark, 2 is the low byte of the magic number 42 in little-endian order, and 4
    // starts the IFD0 offset.
    const auto withByte = [&](int index, char value) {
        QByteArray b = good;
        b[index] = value;
        return b;
    };
    struct Case {
        const char* name;
        QByteArray exif;
    };
    // Values 0, 9 and 65535 lie outside 1 to 8, and -6 is a negative SLONG. The cuts leave 14
    // bytes, which is the 8-byte header plus the 2-byte entry count plus 4 bytes of the 12-byte
    // entry, and 8 bytes, which is the header alone.
    const Case cases[] = {
        {"value 0", test_support::tiffWithOrientation(cv::Mat(), {0, 3, false})},
        {"value 9", test_support::tiffWithOrientation(cv::Mat(), {9, 3, false})},
        {"value 65535", test_support::tiffWithOrientation(cv::Mat(), {65535, 3, false})},
        {"negative SLONG", test_support::tiffWithOrientation(cv::Mat(), {-6, 9, true})},
        {"no byte-order mark", withByte(0, 'X')},
        {"wrong magic number", withByte(2, 43)},
        {"IFD0 past the end", withByte(4, char(0xF0))},
        {"block cut inside the entry", good.left(14)},
        {"header only", good.left(8)},
        {"empty block", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every block goes into the same JPEG through the same APP1 wrapper, so only the EXIF
        // parsing differs between cases.
        EXPECT_EQ(imaging::readExifOrientation(test_support::withExifSegment(jpeg, c.exif)), 1);
    }
    EXPECT_EQ(imaging::readExifOrientation(jpeg), 1);  // no EXIF at all
    EXPECT_EQ(imaging::readExifOrientation(QByteArray("not an image")), 1);
}

// Many threads decoding every format and reading dates at once give the same results as one
// thread does (LibRaw, libheif, libjpeg and Exiv2 each used concurrently).
TEST(ImagingConcurrency, ParallelDecodesAndDatesMatchSerialResults) {
    // Eight threads each run 6 rounds over all seven files. Every thumbnail and date read is
    // compared with the result the main thread got beforehand.
    QTemporaryDir dir;
    const cv::Mat pattern = test_support::quadrantPattern(600, 400);
    test_support::ExifFields fields;
    fields.dateTimeOriginal = QStringLiteral("2023:06:10 15:42:07");
    fields.orientation = 6;
    // The bool is passed to thumbnail as its RAW flag. It is true only for the two DNGs.
    std::vector<std::pair<QString, bool>> files;  // path, RAW
    for (const char* name : {"a.jpg", "a.png", "a.tif", "a.webp"}) {
        files.emplace_back(dir.filePath(QString::fromLatin1(name)), false);
        ASSERT_TRUE(test_support::writeImage(files.back().first, pattern, fields));
    }
    files.emplace_back(dir.filePath(QStringLiteral("a.heic")), false);
    test_support::HeicLayout heic;
    heic.orientation = 6;
    heic.exif = test_support::exifBlock(fields);
    ASSERT_TRUE(test_support::writeHeic(files.back().first, pattern, heic));
    // p.dng carries a 300-pixel preview and n.dng carries none, so thumbnail's RAW handling runs
    // both with and without an embedded preview.
    test_support::DngLayout dngLayout;
    dngLayout.previewLongSide = 300;
    dngLayout.orientation = 6;
    files.emplace_back(dir.filePath(QStringLiteral("p.dng")), true);
    ASSERT_TRUE(test_support::writeDng(files.back().first, dngLayout));
    dngLayout.previewLongSide = 0;
    files.emplace_back(dir.filePath(QStringLiteral("n.dng")), true);
    ASSERT_TRUE(test_support::writeDng(files.back().first, dngLayout));

    // The reference results are computed serially on this thread before any worker starts.
    std::vector<cv::Mat> expected;
    std::vector<imaging::ExifDates> expectedDates;
    for (const auto& [file, raw] : files) {
        const imaging::ImageResult r = imaging::thumbnail(file, 320, raw);
        ASSERT_TRUE(r.ok()) << file.toStdString();
        expected.push_back(r.image);
        expectedDates.push_back(imaging::readExifDates(file));
    }

    // Atomic because all eight threads increment it at the same time. Counting instead of
    // asserting keeps gtest calls off the worker threads.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Everything is captured by reference except t, which is copied because the loop variable
        // changes after the thread starts.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                for (std::size_t i = 0; i < files.size(); ++i) {
                    // Offsetting by the thread number starts each thread on a different file. With
                    // 7 files, thread 3 visits files 3 to 6 and then 0 to 2.
                    const std::size_t k = (i + static_cast<std::size_t>(t)) % files.size();
                    const imaging::ImageResult r = imaging::thumbnail(files[k].first, 320, files[k].second);
                    // The sizes are compared first because cv::norm of two arrays requires equal
                    // sizes. A NORM_INF of 0 means no channel of any pixel differs at all.
                    if (!r.ok() || r.image.size() != expected[k].size() ||
                        cv::norm(r.image, expected[k], cv::NORM_INF) != 0)
                        ++mismatches;
                    const imaging::ExifDates d = imaging::readExifDates(files[k].first);
                    if (d.dateTimeOriginal != expectedDates[k].dateTimeOriginal) ++mismatches;
                }
            }
        });
    }
    // All threads are joined before mismatches is read, so every increment has happened by then.
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}
