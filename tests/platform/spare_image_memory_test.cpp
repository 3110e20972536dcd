// Large decoded images reuse blocks kept mapped: which blocks are kept and handed out, and
// that an image made in a reused block shows only its own pixels.

#include "platform/imaging/spare_image_memory.h"
#include "platform/imaging/image_decoder.h"
#include "support/image_fixtures.h"

#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdint>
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
    constexpr int kThreads = 3, kRounds = 4;
    std::vector<int> mixed(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &mixed] {
            for (int r = 0; r < kRounds; ++r) {
                cv::Mat image = imageOf(34);
                const auto mark = static_cast<double>(t + 1);
                image.setTo(cv::Scalar::all(mark));
                std::this_thread::yield();
                double low = 0, high = 0;
                cv::minMaxLoc(image.reshape(1), &low, &high);
                if (low != mark || high != mark) ++mixed[std::size_t(t)];
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mixed, std::vector<int>(kThreads, 0));
    EXPECT_LE(imaging::spareBlockCount(), imaging::kMaxSpareBlocks);
    imaging::releaseSpareBlocks();
}
