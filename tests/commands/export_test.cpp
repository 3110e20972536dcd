/*
 * Tests the export layer from three sides: FileTransfer::exportToFolder places one file into a
 * target folder by copy or move, LightroomHandoff finds the RAW files that share a photo's base
 * name, and runExport drives both over a request of photos. runExport reports progress, failures,
 * written paths, a photo count and the ids of moved photos. Each test builds its source and target
 * in fresh QTemporaryDir folders and checks the Transfer value or error and the names left on
 * disk. A taken name gets a "-N" suffix before its extension, and a photo's RAW companions follow
 * the suffix chosen for the photo.
 */
#include <sys/stat.h>
#include <utime.h>

#include "commands/export_run.h"
#include "commands/file_transfer.h"
#include "commands/raw_companions.h"
#include "commands_test_support.h"

using namespace commands_test;

// Each call in the loop sees the copies before it on disk, so the suffix climbs: IMG_1.JPG is
// taken, so the first copy gets -2; -2 is then taken, so the next gets -3. A name without an
// extension takes the suffix at its end, giving README-2.
TEST(FileTransferTest, NeverReplacesAFileAndNumbersTakenNames) {
    QTemporaryDir src, dst;
    const QString jpeg = writeFile(src.filePath("IMG_1.JPG"), "new");
    const QString readme = writeFile(src.filePath("README"), "readme");
    writeFile(dst.filePath("IMG_1.JPG"), "old");
    writeFile(dst.filePath("README"), "old readme");

    const struct {
        QString file;
        QString expected;
    } cases[] = {
        {jpeg, QStringLiteral("IMG_1-2.JPG")},
        {jpeg, QStringLiteral("IMG_1-3.JPG")},
        {readme, QStringLiteral("README-2")},
    };
    for (const auto& c : cases) {
        const Transfer<QString> copied = FileTransfer::exportToFolder(c.file, dst.path(), ExportMode::copy);
        ASSERT_TRUE(copied.ok()) << copied.error().toStdString();
        EXPECT_EQ(copied.value(), dst.filePath(c.expected));
    }
    // The files that were already in the target keep their old content, and the first numbered
    // copy holds the new bytes.
    EXPECT_EQ(readFile(dst.filePath("IMG_1.JPG")), "old");
    EXPECT_EQ(readFile(dst.filePath("IMG_1-2.JPG")), "new");
    EXPECT_EQ(readFile(dst.filePath("README")), "old readme");

    // The move comes after three copies, so IMG_1-4.JPG is the next free name; the source must be
    // gone afterwards.
    const Transfer<QString> moved = FileTransfer::exportToFolder(jpeg, dst.path(), ExportMode::move);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.value(), dst.filePath("IMG_1-4.JPG"));
    EXPECT_FALSE(QFile::exists(jpeg));
    EXPECT_EQ(readFile(dst.filePath("IMG_1.JPG")), "old");
}

TEST(FileTransferTest, KeepsTheModificationTimeAndRefusesTheSourceFolder) {
    QTemporaryDir src, dst;
    const QString file = writeFile(src.filePath("a.jpg"), "x");
    // utime sets both the access and the modification time of the source to a known number of
    // seconds, so the copy's time can be compared exactly at whole seconds.
    struct utimbuf times {};
    times.actime = 1'600'000'000;
    times.modtime = 1'600'000'000;
    ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0);
    const Transfer<QString> copied = FileTransfer::exportToFolder(file, dst.path(), ExportMode::copy);
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(QFileInfo(copied.value()).lastModified().toSecsSinceEpoch(), 1'600'000'000);

    // The target is the source folder spelled with a trailing "/./", so the check must compare the
    // folder itself and not its spelling; the refusal leaves the file where it was.
    const Transfer<QString> same = FileTransfer::exportToFolder(file, src.path() + "/./", ExportMode::move);
    ASSERT_FALSE(same.ok());
    EXPECT_EQ(same.error(), QStringLiteral("Escolha outra pasta, não a pasta original da foto."));
    EXPECT_TRUE(QFile::exists(file));

    // A source that was never written fails, and the target must still hold only the earlier copy.
    const Transfer<QString> gone =
        FileTransfer::exportToFolder(src.filePath("gone.jpg"), dst.path(), ExportMode::copy);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error(), QStringLiteral("o arquivo não existe mais"));
    EXPECT_EQ(fileNames(dst.path()), QStringList{"a.jpg"});  // no partial file left

    // Both modes fail on a target folder that does not exist, and neither of them touches the
    // source.
    for (const ExportMode mode : {ExportMode::copy, ExportMode::move}) {
        const Transfer<QString> noFolder = FileTransfer::exportToFolder(file, dst.filePath("removed"), mode);
        ASSERT_FALSE(noFolder.ok());
        EXPECT_EQ(noFolder.error(), QStringLiteral("a pasta não existe mais"));
        EXPECT_TRUE(QFile::exists(file));
    }
}

// The test skips unless /dev/shm and the temporary folder report different st_dev values, since
// only then is the move done by a copy followed by a delete.
TEST(FileTransferTest, MovesAcrossFileSystemsByCopyAndDelete) {
    struct stat shm {
    }, tmp{};
    QTemporaryDir dst;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(dst.path()).constData(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system to move from";
    QTemporaryDir src(QStringLiteral("/dev/shm/vantelio-move-XXXXXX"));
    ASSERT_TRUE(src.isValid());
    // 3 << 20 is 3 MiB of 'r'. The taken IMG_9.CR3 in the target checks that the suffix is applied
    // on this path too.
    const QString file = writeFile(src.filePath("IMG_9.CR3"), QByteArray(3 << 20, 'r'));
    writeFile(dst.filePath("IMG_9.CR3"), "taken");
    const Transfer<QString> moved = FileTransfer::exportToFolder(file, dst.path(), ExportMode::move);
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
    EXPECT_EQ(moved.value(), dst.filePath("IMG_9-2.CR3"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(readFile(moved.value()), QByteArray(3 << 20, 'r'));
    EXPECT_EQ(readFile(dst.filePath("IMG_9.CR3")), "taken");
}

// Companions match the photo's base name without regard to case. Suffixed names, .xmp files,
// hidden files and a RAW photo's own siblings do not count, and a photo in a missing folder gets
// none.
TEST(RawCompanionsTest, FindsRawFilesOfTheSameNameOnly) {
    QTemporaryDir dir;
    for (const char* name : {"IMG_0001.JPG", "img_0001.CR3", "IMG_0001.dng", "IMG_0001-2.CR3", "IMG_0001.xmp",
                             "x.heic", "X.ARW", "x.arw.xmp", "shot.NEF", ".IMG_0001.cr2"})
        writeFile(dir.filePath(name), "x");
    EXPECT_EQ(LightroomHandoff::rawCompanions(dir.filePath("IMG_0001.JPG")),
              (QStringList{dir.filePath("IMG_0001.dng"), dir.filePath("img_0001.CR3")}));
    EXPECT_EQ(LightroomHandoff::rawCompanions(dir.filePath("x.heic")), QStringList{dir.filePath("X.ARW")});
    EXPECT_TRUE(LightroomHandoff::rawCompanions(dir.filePath("shot.NEF")).isEmpty());
    EXPECT_TRUE(LightroomHandoff::rawCompanions(dir.filePath("IMG_0001.dng")).isEmpty());
    EXPECT_TRUE(LightroomHandoff::rawCompanions(dir.filePath("missing/IMG_0001.JPG")).isEmpty());

    // uniqueFiles cleans each path before comparing, so "/a/x/../b.jpg" and "/a//c.jpg" collapse
    // into their clean forms and each file appears once.
    EXPECT_EQ(LightroomHandoff::uniqueFiles({"/a/x/../b.jpg", "/a/b.jpg", "/a//c.jpg", "/a/c.jpg"}),
              (QStringList{"/a/b.jpg", "/a/c.jpg"}));
}

// Progress counts the 4 requested entries. Nine files are written: three JPEGs and six RAW
// companions, with A.CR3 written only once although it is also listed as a photo.
TEST(ExportRunTest, CopiesPhotosWithCompanionsOnceEach) {
    QTemporaryDir src, dst;
    ExportRequest request;
    request.folder = dst.path();
    for (const char* base : {"A", "B", "C"}) {
        const QString photo = writeFile(src.filePath(QString(base) + ".JPG"), base);
        writeFile(src.filePath(QString(base) + ".CR3"), "raw");
        writeFile(src.filePath(QString(base) + ".ARW"), "raw");
        request.photos.push_back({QUuid::createUuid(), QFile::encodeName(photo)});
    }
    // A RAW photo that is also the companion of A.JPG is copied once, at its first encounter.
    request.photos.push_back({QUuid::createUuid(), QFile::encodeName(src.filePath("A.CR3"))});
    // B.JPG is taken in the target, so B's photo becomes B-2.JPG and its RAW files follow it as
    // B-2.
    writeFile(dst.filePath("B.JPG"), "already there");

    qsizetype lastDone = 0;
    const ExportResult result = runExport(request, nullptr, [&](qsizetype done, qsizetype total) {
        EXPECT_EQ(total, 4);
        lastDone = done;
    });
    EXPECT_EQ(lastDone, 4);
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(result.written.size(), 9);
    EXPECT_EQ(result.photos, 3);  // the companions are not photos; A.CR3 met again is not counted
    EXPECT_TRUE(result.moved.empty());
    // B's RAW files take the photo's suffix, so the three still pair in the target.
    EXPECT_EQ(fileNames(dst.path()), (QStringList{"A.ARW", "A.CR3", "A.JPG", "B-2.ARW", "B-2.CR3", "B-2.JPG",
                                                  "B.JPG", "C.ARW", "C.CR3", "C.JPG"}));
    EXPECT_EQ(readFile(dst.filePath("B.JPG")), "already there");
    // A copy leaves all nine source files in place.
    EXPECT_EQ(fileNames(src.path()).size(), 9);
}

// LOST.JPG was never written, so its move fails and LOST.CR3 stays in the source. OK.JPG moves
// together with OK.NEF, and only its id is reported as moved.
TEST(ExportRunTest, AMoveThatFailsForThePhotoLeavesItsCompanionsWithIt) {
    QTemporaryDir src, dst;
    ExportRequest request;
    request.folder = dst.path();
    request.mode = ExportMode::move;
    const QUuid kept = QUuid::createUuid(), moved = QUuid::createUuid();
    // The first photo's file vanished after it was listed; its RAW file is still there.
    writeFile(src.filePath("LOST.CR3"), "raw");
    request.photos.push_back({kept, QFile::encodeName(src.filePath("LOST.JPG"))});
    writeFile(src.filePath("OK.JPG"), "jpeg");
    writeFile(src.filePath("OK.NEF"), "raw");
    request.photos.push_back({moved, QFile::encodeName(src.filePath("OK.JPG"))});

    const ExportResult result = runExport(request);
    // Each failure is the file name followed by ": " and the transfer's error.
    EXPECT_EQ(result.failures, QStringList{"LOST.JPG: o arquivo não existe mais"});
    EXPECT_EQ(result.moved, std::vector<QUuid>{moved});
    EXPECT_EQ(fileNames(dst.path()), (QStringList{"OK.JPG", "OK.NEF"}));
    EXPECT_EQ(fileNames(src.path()), QStringList{"LOST.CR3"});
}

// The progress callback raises the flag after the first file. runExport checks the flag between
// files, so exactly one file is written.
TEST(ExportRunTest, StopsBetweenFilesWhenCancelled) {
    QTemporaryDir src, dst;
    ExportRequest request;
    request.folder = dst.path();
    for (int i = 0; i < 3; ++i)
        request.photos.push_back({QUuid::createUuid(), QFile::encodeName(writeFile(
                                                           src.filePath(QString::number(i) + ".jpg"), "x"))});
    std::atomic<bool> cancelled{false};
    const ExportResult result = runExport(request, &cancelled, [&](qsizetype done, qsizetype) {
        if (done == 1) cancelled = true;
    });
    EXPECT_EQ(result.written.size(), 1);
    EXPECT_EQ(fileNames(dst.path()).size(), 1);
}
