// The folder scan, RAW+JPEG pairing, the photo order and the report text.

#include <gtest/gtest.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "analysis_run_test_access.h"
#include "library/analysis_run.h"
#include "library/file_url.h"
#include "library/folder_scan.h"
#include "library/lightroom_handoff.h"
#include "library/photo_order.h"
#include "support/image_fixtures.h"

namespace {

// Creates missing parent folders first, so nested paths can be written in one call. The default
// bytes are not an image, so these listings depend on names alone. The ASSERT returns only from
// this helper.
void touch(const QString& path, const QByteArray& bytes = "not really an image") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Paths relative to the temporary root, so expectations read as "sub/deeper/IMG_1.png".
QStringList names(const std::vector<QUrl>& urls, const QString& root) {
    QStringList out;
    for (const QUrl& url : urls) out << QDir(root).relativeFilePath(FileUrl::path(url));
    return out;
}

// Rows under /photos/ with an optional date, to exercise both dated and undated ordering.
PhotoItem photoRow(const QString& name, std::optional<QDateTime> date) {
    PhotoItem p;
    p.id = QUuid::createUuid();
    p.url = QUrl::fromLocalFile(QStringLiteral("/photos/") + name);
    p.capturedAt = date;
    return p;
}

}  // namespace

// Hidden files and files inside hidden folders are skipped, as is notes.txt. The expected order
// sorts by file name, not path, and naturally without regard to case: b, c, d, e, IMG_1, IMG_2,
// img_3, IMG_10.
TEST(FolderScanTest, FindsNestedImagesInNaturalOrderAndSkipsHiddenAndUnsupported) {
    QTemporaryDir dir;
    const QString r = dir.path();
    for (const char* name : {"IMG_10.JPG", "IMG_2.JPG", "img_3.jpg", "sub/deeper/IMG_1.png", "notes.txt",
                             ".hidden.jpg", ".cache/IMG_0.jpg", "b.heic", "c.webp", "d.tif", "e.NEF"})
        touch(r + QLatin1Char('/') + QLatin1String(name));
    // Symlink loop back to the root: walked once.
    ASSERT_EQ(::symlink(QFile::encodeName(r).constData(),
                        QFile::encodeName(r + QStringLiteral("/sub/loop")).constData()),
              0);
    // The loop link points back to the root, yet each file appears only once.
    const auto urls = FolderScan::enumerateImages(QUrl::fromLocalFile(r));
    EXPECT_EQ(names(urls, r),
              (QStringList{QStringLiteral("b.heic"), QStringLiteral("c.webp"), QStringLiteral("d.tif"),
                           QStringLiteral("e.NEF"), QStringLiteral("sub/deeper/IMG_1.png"),
                           QStringLiteral("IMG_2.JPG"), QStringLiteral("img_3.jpg"),
                           QStringLiteral("IMG_10.JPG")}));
}

TEST(FolderScanTest, MissingFolderGivesNothing) {
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(FolderScan::enumerateImages(QUrl::fromLocalFile(QStringLiteral("/no/such/folder"))).empty());
}

TEST(FolderScanTest, TypeIsDecidedByContentTypeThenExtension) {
    const QUrl jpg = QUrl::fromLocalFile(QStringLiteral("/x/a.jpg"));
    const QUrl txt = QUrl::fromLocalFile(QStringLiteral("/x/a.txt"));
    const QUrl bare = QUrl::fromLocalFile(QStringLiteral("/x/a"));
    // A known extension wins over a generic or empty content type. A bare name is accepted only if
    // its content type is an image or camera type, and refused when there is no type at all.
    EXPECT_TRUE(FolderScan::isSupportedImage(jpg, QStringLiteral("application/octet-stream")));
    EXPECT_TRUE(FolderScan::isSupportedImage(jpg, QString()));
    EXPECT_FALSE(FolderScan::isSupportedImage(txt, QStringLiteral("text/plain")));
    EXPECT_TRUE(FolderScan::isSupportedImage(bare, QStringLiteral("image/jpeg")));
    EXPECT_TRUE(FolderScan::isSupportedImage(bare, QStringLiteral("image/x-canon-cr2")));
    EXPECT_FALSE(FolderScan::isSupportedImage(bare, QString()));
}

TEST(FolderScanTest, ExtensionlessJpegIsFoundByItsContent) {
    QTemporaryDir dir;
    ASSERT_TRUE(
        test_support::writeBytes(dir.path() + QStringLiteral("/photo"),
                                 test_support::encodeImage(test_support::quadrantPattern(64, 48), "jpg")));
    // The file has no extension but holds real JPEG bytes (a 64x48 pattern), so it is found by
    // content.
    EXPECT_EQ(FolderScan::enumerateImages(QUrl::fromLocalFile(dir.path())).size(), 1u);
}

TEST(FolderScanTest, RawFilesBesideAnImageOfTheSameNameAreHiddenOnlyWhenPairing) {
    QTemporaryDir dir;
    const QString r = dir.path();
    for (const char* name :
         {"DSC_1.NEF", "dsc_1.jpg", "DSC_2.NEF", "other/DSC_3.NEF", "DSC_3.jpg", "a.cr2", "a.jpg", "a.heic"})
        touch(r + QLatin1Char('/') + QLatin1String(name));
    const QUrl folder = QUrl::fromLocalFile(r);
    // DSC_1.NEF is hidden beside dsc_1.jpg, so names match regardless of case. a.cr2 is hidden
    // beside a.jpg. DSC_2.NEF has no image and stays. other/DSC_3.NEF stays because its image is
    // in a different folder. That gives a pair count of 2.
    const auto paired = FolderScan::scanFolder(folder, true);
    EXPECT_EQ(paired.pairCount, 2);
    EXPECT_EQ(names(paired.urls, r),
              (QStringList{QStringLiteral("a.heic"), QStringLiteral("a.jpg"), QStringLiteral("dsc_1.jpg"),
                           QStringLiteral("DSC_2.NEF"), QStringLiteral("DSC_3.jpg"),
                           QStringLiteral("other/DSC_3.NEF")}));
    const auto unpaired = FolderScan::scanFolder(folder, false);
    // Without pairing all eight files are listed and no pair is counted.
    EXPECT_EQ(unpaired.pairCount, 0);
    EXPECT_EQ(unpaired.urls.size(), 8u);
}

TEST(FolderScanTest, RawExtensionsAreTheTenCameraTypes) {
    EXPECT_EQ(LightroomHandoff::rawExtensions().size(), 10);
    // The upper-case .CR3 is recognised, so the extension check ignores case.
    EXPECT_TRUE(LightroomHandoff::isRawFile(QStringLiteral("/a/B.CR3")));
    EXPECT_FALSE(LightroomHandoff::isRawFile(QStringLiteral("/a/B.jpg")));
}

TEST(PhotoOrderTest, DatedFirstThenNaturalFileNames) {
    const QDateTime t0(QDate(2024, 5, 1), QTime(10, 0));
    std::vector<PhotoItem> rows = {
        photoRow(QStringLiteral("undated.jpg"), std::nullopt), photoRow(QStringLiteral("IMG_10.JPG"), t0),
        photoRow(QStringLiteral("IMG_9.JPG"), t0), photoRow(QStringLiteral("early.jpg"), t0.addSecs(-5)),
        photoRow(QStringLiteral("a.jpg"), std::nullopt)};
    // The dated rows come first, by date, with the equal-dated IMG_9 before IMG_10 by natural name
    // order. The undated rows follow, sorted by name.
    std::stable_sort(rows.begin(), rows.end(), byCaptureDateThenName);
    QStringList order;
    for (const PhotoItem& p : rows) order << FileUrl::lastPathComponent(p.url);
    EXPECT_EQ(order, (QStringList{QStringLiteral("early.jpg"), QStringLiteral("IMG_9.JPG"),
                                  QStringLiteral("IMG_10.JPG"), QStringLiteral("a.jpg"),
                                  QStringLiteral("undated.jpg")}));
}

TEST(AnalysisReportTest, FormatsDurationRateAndStageOne) {
    struct Case {
        std::int64_t photos;
        double elapsed;
        std::optional<double> stage1;
        int lanes;
        const char* text;
    };
    // Each expected text is derived as follows. 120/45.3 is 2.649, shown as "2,6" with elapsed "45
    // s". 750 s is shown as "12.5 min" and 500 s as "8.3 min". 0.51 s rounds to "1 s" at 5.88
    // photos/s. 89.6 s stays in seconds as "90 s", while exactly 90 s becomes "1.5 min", so
    // minutes start from the unrounded seconds. The rate uses a decimal comma, the minutes a
    // point.
    const Case cases[] = {
        {120, 45.3, 30.2, 6,
         "Análise pronta: 120 fotos em 45 s (2,6 fotos/s, 6 em paralelo). Olhos e foco prontos em 30 s."},
        {1500, 750, 500, 6,
         "Análise pronta: 1500 fotos em 12.5 min (2,0 fotos/s, 6 em paralelo). Olhos e foco prontos em 8.3 "
         "min."},
        {3, 0.51, std::nullopt, 2, "Análise pronta: 3 fotos em 1 s (5,9 fotos/s, 2 em paralelo)."},
        {10, 89.6, std::nullopt, 4, "Análise pronta: 10 fotos em 90 s (0,1 fotos/s, 4 em paralelo)."},
        {10, 90, std::nullopt, 4, "Análise pronta: 10 fotos em 1.5 min (0,1 fotos/s, 4 em paralelo)."},
        // A rate of thousands keeps its digits together, as "%.1f" writes them.
        {2000, 1.2, std::nullopt, 6, "Análise pronta: 2000 fotos em 1 s (1666,7 fotos/s, 6 em paralelo)."},
    };
    // The same texts whatever the process locale, also one with a decimal comma.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "pt_BR.UTF-8"}) {
        // `setlocale` returns null for a locale that is not installed, and that locale is skipped.
        // The previous locale is restored afterwards, so later tests run under the same locale as
        // before.
        if (std::setlocale(LC_ALL, locale) == nullptr) continue;  // not installed here
        SCOPED_TRACE(locale);
        for (const Case& c : cases)
            EXPECT_EQ(AnalysisRunTestAccess::reportText(c.photos, c.elapsed, c.stage1, c.lanes),
                      QString::fromUtf8(c.text));
    }
    std::setlocale(LC_ALL, previous.c_str());
}
