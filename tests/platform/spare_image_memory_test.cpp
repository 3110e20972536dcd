// Large decoded images reuse blocks kept mapped: which blocks are kept and handed out, that an
// image made in a reused block shows only its own pixels, and blocks prepared ahead: touched,
// within the limits, handed out, waited for by an image that asks meanwhile, and sized from a
// file's header as its decode takes them.

#include "platform/imaging/spare_image_memory.h"
#include "platform/imaging/image_decoder.h"
#include "support/image_fixtures.h"

#include <QTemporaryDir>

#include <sys/mman.h>
#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A three-channel image of about `mib` MiB through the spare allocator.
cv::Mat imageOf(std::size_t mib) {
    cv::Mat image;
    imaging::createImage(image, static_cast<int>(mib * kMiB / (3 * 1024)), 1024, CV_8UC3);
    return image;
}

// Each of `threads` threads makes `rounds` images of about `mib` MiB one after
// another, fills each with its own mark and reads it back; per thread, how many
// of its images showed another's pixels.
std::vector<int> imagesMarkedOnThreads(int threads, int rounds, std::size_t mib) {
    std::vector<int> mixed(static_cast<std::size_t>(threads), 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, rounds, mib, &mixed] {
            for (int r = 0; r < rounds; ++r) {
                cv::Mat image = imageOf(mib);
                const auto mark = static_cast<double>(t + 1);
                image.setTo(cv::Scalar::all(mark));
                std::this_thread::yield();
                double low = 0, high = 0;
                cv::minMaxLoc(image.reshape(1), &low, &high);
                if (low != mark || high != mark) ++mixed[std::size_t(t)];
            }
        });
    for (std::thread& worker : workers) worker.join();
    return mixed;
}

// Whether every page of the mapped range starting at `address` is in memory.
bool allPagesResident(const void* address, std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (::mincore(const_cast<void*>(address), bytes, resident.data()) != 0) return false;
    return std::all_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
}

// Waits, yielding, until `done` holds; false when it did not within a bound meant for a busy machine.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

TEST(SpareImageMemory, ABlockGivenBackServesTheNextImageThatFitsAndOnlyTheNewestFewAreKept) {
    imaging::releaseSpareBlocks();
    ASSERT_EQ(imaging::spareBlockCount(), 0);

    cv::Mat a = imageOf(40);
    const uchar* blockA = a.data;
    a.release();
    EXPECT_EQ(imaging::spareBlockCount(), 1);

    cv::Mat b = imageOf(40);  // the same size: A's block
    EXPECT_EQ(b.data, blockA);
    EXPECT_EQ(imaging::spareBlockCount(), 0);

    cv::Mat c = imageOf(80);
    c.release();
    cv::Mat small = imageOf(40);  // C's block would waste half of it: a new one
    EXPECT_NE(small.data, c.data);
    EXPECT_EQ(imaging::spareBlockCount(), 1);
    cv::Mat tiny = imageOf(1);  // below the threshold: the ordinary allocator, spares untouched
    EXPECT_EQ(imaging::spareBlockCount(), 1);
    tiny.release();
    EXPECT_EQ(imaging::spareBlockCount(), 1);

    b.release();
    small.release();  // three given back: the oldest (C's, 80 MiB) is unmapped
    EXPECT_EQ(imaging::spareBlockCount(), imaging::kMaxSpareBlocks);
    EXPECT_LT(imaging::spareBlockBytes(), 81 * kMiB);

    cv::Mat huge = imageOf(imaging::kSpareBlockMaxBytes / kMiB + 16);  // never kept
    huge.release();
    EXPECT_EQ(imaging::spareBlockCount(), imaging::kMaxSpareBlocks);
    EXPECT_LT(imaging::spareBlockBytes(), 81 * kMiB);

    cv::Mat big1 = imageOf(150), big2 = imageOf(150);
    big1.release();
    big2.release();  // together above the bytes kept: only the newest stays
    EXPECT_EQ(imaging::spareBlockCount(), 1);
    EXPECT_EQ(imaging::spareBlockBytes(), 150 * kMiB);

    cv::Mat again = imageOf(40);
    again = cv::Mat();  // a Mat assigned away gives its block back too
    EXPECT_EQ(imaging::spareBlockCount(), 2);
    EXPECT_LT(imaging::spareBlockBytes(), 191 * kMiB);
    imaging::releaseSpareBlocks();
    EXPECT_EQ(imaging::spareBlockCount(), 0);
    EXPECT_EQ(imaging::spareBlockBytes(), 0u);
}

// A full-size decode into the block of another photo, whole, cut short (the rows the file no
// longer holds are filled by the decoder) and turned by its orientation: exactly the pixels the
// same file gives in fresh memory.
TEST(SpareImageMemory, AFullSizeDecodeInAReusedBlockGivesOnlyItsOwnPixels) {
    constexpr int kWidth = 4096, kHeight = 3072;  // 36 MiB rendered
    QTemporaryDir dir;
    cv::Mat other(kHeight, kWidth, CV_8UC3);
    cv::randu(other, 0, 255);
    const QString otherFile = dir.filePath(QStringLiteral("other.jpg"));
    ASSERT_TRUE(test_support::writeBytes(otherFile, test_support::encodeImage(other, "jpg")));
    const QByteArray own = test_support::encodeImage(test_support::quadrantPattern(kWidth, kHeight), "jpg");

    struct Case {
        const char* name;
        int orientation;  // 0: no EXIF
        int cutPercent;
    };
    const Case cases[] = {
        {"whole", 0, 100}, {"cut short", 0, 60}, {"turned", 6, 100}, {"transposed", 7, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = own;
        if (c.orientation != 0)
            bytes = test_support::withExifSegment(
                bytes, test_support::tiffWithOrientation(cv::Mat(), {c.orientation, 3, false}));
        bytes = bytes.left(bytes.size() * c.cutPercent / 100);
        const QString file = dir.filePath(QStringLiteral("own.jpg"));
        ASSERT_TRUE(test_support::writeBytes(file, bytes));

        imaging::releaseSpareBlocks();
        const imaging::ImageResult fresh = imaging::decodeImage(file, 0);
        ASSERT_TRUE(fresh.ok());
        const cv::Mat expected = fresh.image.clone();

        ASSERT_TRUE(imaging::decodeImage(otherFile, 0).ok());  // its blocks become spare
        ASSERT_GE(imaging::spareBlockCount(), 1);
        const imaging::ImageResult reused = imaging::decodeImage(file, 0);
        ASSERT_TRUE(reused.ok());
        ASSERT_EQ(reused.image.size(), expected.size());
        EXPECT_EQ(cv::norm(reused.image, expected, cv::NORM_INF), 0.0);
    }
    imaging::releaseSpareBlocks();
}

// Threads making and releasing large images at once never share a block.
TEST(SpareImageMemory, ImagesMadeOnManyThreadsAtOnceNeverShareABlock) {
    imaging::releaseSpareBlocks();
    const std::vector<int> mixed = imagesMarkedOnThreads(3, 4, 34);
    EXPECT_EQ(mixed, std::vector<int>(3, 0));
    EXPECT_LE(imaging::spareBlockCount(), imaging::kMaxSpareBlocks);
    imaging::releaseSpareBlocks();
}

TEST(SpareImageMemory, PreparedBlocksAreTouchedKeptWithinTheLimitsAndHandedOut) {
    struct Case {
        const char* name;
        std::size_t mib;
        int count;
        int spares;  // kept afterwards, of `mib` each
    };
    const Case cases[] = {
        {"below the size served", 1, 1, 0},
        {"above the bytes kept", imaging::kSpareBlockMaxBytes / kMiB + 16, 1, 0},
        {"none asked", 40, 0, 0},
        {"one", 40, 1, 1},
        {"more than the spares hold", 40, 5, imaging::kMaxSpareBlocks},
        {"two that the bytes kept hold only one of", 150, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imaging::releaseSpareBlocks();
        imaging::prepareSpareBlocks(c.mib * kMiB, c.count);
        EXPECT_EQ(imaging::spareBlockCount(), c.spares);
        EXPECT_EQ(imaging::spareBlockBytes(), std::size_t(c.spares) * c.mib * kMiB);
        EXPECT_EQ(imaging::spareBlocksInPreparation(), 0);
    }

    imaging::releaseSpareBlocks();
    imaging::prepareSpareBlocks(40 * kMiB);
    imaging::prepareSpareBlocks(40 * kMiB);  // a spare already fits: nothing more
    EXPECT_EQ(imaging::spareBlockCount(), 1);
    cv::Mat image = imageOf(40);  // the prepared block, every page in memory before a pixel is written
    EXPECT_EQ(imaging::spareBlockCount(), 0);
    EXPECT_TRUE(allPagesResident(image.data, 40 * kMiB));
    imaging::prepareSpareBlocks(40 * kMiB);  // the block the image holds does not count
    EXPECT_EQ(imaging::spareBlockCount(), 1);
    image.release();
    EXPECT_EQ(imaging::spareBlockCount(), 2);
    imaging::releaseSpareBlocks();
}

// An image that asks for a block no spare fits while one that fits is being prepared helps to
// finish that block and takes it, rather than mapping and faulting in one of its own.
TEST(SpareImageMemory, AnImageAskedForWhileItsBlockIsPreparedTakesThatBlock) {
    imaging::releaseSpareBlocks();
    std::thread preparer([] { imaging::prepareSpareBlocks(64 * kMiB); });
    ASSERT_TRUE(
        waitFor([] { return imaging::spareBlocksInPreparation() == 1 || imaging::spareBlockCount() == 1; }));
    cv::Mat image = imageOf(64);
    preparer.join();
    EXPECT_EQ(imaging::spareBlockCount(), 0);  // no block of its own beside the prepared one
    EXPECT_EQ(imaging::spareBlocksInPreparation(), 0);
    image.setTo(cv::Scalar::all(7));
    double low = 0, high = 0;
    cv::minMaxLoc(image.reshape(1), &low, &high);
    EXPECT_EQ(low, 7.0);
    EXPECT_EQ(high, 7.0);
    image.release();
    EXPECT_EQ(imaging::spareBlockCount(), 1);
    imaging::releaseSpareBlocks();
}

// Blocks prepared over and over while threads make and release images of that size: no two
// images ever share a block, and the spares stay within their limits.
TEST(SpareImageMemory, PreparingWhileImagesComeAndGoNeverSharesABlock) {
    imaging::releaseSpareBlocks();
    constexpr int kThreads = 3, kRounds = 4;
    std::thread preparer([] {
        for (int r = 0; r < kRounds; ++r) imaging::prepareSpareBlocks(34 * kMiB, 2);
    });
    const std::vector<int> mixed = imagesMarkedOnThreads(kThreads, kRounds, 34);
    preparer.join();
    EXPECT_EQ(mixed, std::vector<int>(kThreads, 0));
    EXPECT_EQ(imaging::spareBlocksInPreparation(), 0);
    EXPECT_LE(imaging::spareBlockCount(), imaging::kMaxSpareBlocks);
    EXPECT_LE(imaging::spareBlockBytes(), imaging::kSpareBlockMaxBytes);
    imaging::releaseSpareBlocks();
}

// What a decode takes from the spares, read from the file's header: the blocks a decode then
// leaves spare, and, prepared ahead, the blocks it takes instead of mapping its own.
TEST(SpareImageMemory, TheSpareMemoryOfADecodeIsReadFromTheHeaderAndPreparedAhead) {
    constexpr int kWidth = 4096, kHeight = 3072;  // 36 MiB rendered
    constexpr std::size_t kFullBytes = std::size_t{kWidth} * kHeight * 3;
    QTemporaryDir dir;
    const QByteArray jpeg = test_support::encodeImage(test_support::quadrantPattern(kWidth, kHeight), "jpg");
    struct Case {
        const char* name;
        const char* format;
        int orientation;  // 0: no EXIF
        int bound;
        int blocks;  // held at once by the decode, of kFullBytes each
    };
    const Case cases[] = {
        {"full size", "jpg", 0, 0, 1},
        {"full size, turned", "jpg", 6, 0, 2},
        {"full size, transposed", "jpg", 7, 0, 3},
        {"a bound above the photo's size", "jpg", 0, 8000, 1},
        {"a bound between half and full size: rows shrunk as they come", "jpg", 0, 2200, 0},
        {"a bound that half the size meets", "jpg", 0, 2048, 0},
        {"the analysis size, turned", "jpg", 6, 1600, 0},
        {"not a JPEG", "png", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes =
            QByteArray(c.format) == "jpg"
                ? jpeg
                : test_support::encodeImage(test_support::quadrantPattern(kWidth, kHeight), c.format);
        if (c.orientation != 0)
            bytes = test_support::withExifSegment(
                bytes, test_support::tiffWithOrientation(cv::Mat(), {c.orientation, 3, false}));
        const QString file = dir.filePath(QStringLiteral("photo.") + QLatin1String(c.format));
        ASSERT_TRUE(test_support::writeBytes(file, bytes));

        const imaging::SpareMemoryNeed need = imaging::spareMemoryOfDecode(file, c.bound);
        EXPECT_EQ(need.count, c.blocks);
        EXPECT_EQ(need.bytes, c.blocks > 0 ? kFullBytes : 0);
        const int kept = std::min(c.blocks, imaging::kMaxSpareBlocks);

        imaging::releaseSpareBlocks();
        ASSERT_TRUE(imaging::decodeImage(file, c.bound).ok());
        EXPECT_EQ(imaging::spareBlockCount(), kept);

        imaging::releaseSpareBlocks();
        imaging::prepareSpareBlocks(need.bytes, need.count);
        EXPECT_EQ(imaging::spareBlockCount(), kept);
        {
            const imaging::ImageResult held = imaging::decodeImage(file, c.bound);
            ASSERT_TRUE(held.ok());
            // Every prepared block was taken; those the decode gave back are spare again.
            EXPECT_EQ(imaging::spareBlockCount(),
                      std::min(std::max(c.blocks - 1, 0), imaging::kMaxSpareBlocks));
        }
        EXPECT_EQ(imaging::spareBlockCount(), kept);
    }
    imaging::releaseSpareBlocks();
    EXPECT_EQ(imaging::spareMemoryOfDecode(dir.filePath(QStringLiteral("missing.jpg")), 0).count, 0);
}
