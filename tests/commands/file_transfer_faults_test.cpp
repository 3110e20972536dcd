#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QProcess>
#include <ctime>

#include "commands/export_names.h"
#include "commands/export_run.h"
#include "commands/file_transfer.h"
#include "commands_test_support.h"

using namespace commands_test;

namespace {

// Faults put into the file layer for one test, taken out again at its end.
struct FaultsFixture : ::testing::Test {
    void TearDown() override { FileTransfer::setFaults({}); }
};

using FileTransferFaultsTest = FaultsFixture;

// What an editor does when it saves: a new file renamed over the old one.
void saveAgain(const QByteArray& path, const QByteArray& bytes) {
    const QString temporary = QFile::decodeName(path) + ".saving";
    writeFile(temporary, bytes);
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), path.constData()), 0);
}

// The content of a file named by its bytes.
QByteArray bytesOf(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// Gives the file (a link itself, not what it points to) a modification time
// `seconds` before now; a negative number puts it ahead of now.
void writtenAgo(const QString& path, qint64 seconds) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const struct timespec then { static_cast<time_t>(now.tv_sec - seconds), now.tv_nsec };
    const struct timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

bool isSymlink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

TEST_F(FileTransferFaultsTest, AMoveAcrossFileSystemsDeletesOnlyTheFileItCopied) {
    const QString changed =
        QStringLiteral("o arquivo mudou durante a cópia e ficou na pasta de origem; tente de novo");
    enum class Then { moved, leftInPlace };
    const struct {
        const char* what;
        std::function<void(const QByteArray&)> meanwhile;
        Then then;
    } cases[] = {
        {"nothing happens", [](const QByteArray&) {}, Then::moved},
        {"saved again (a new file renamed over it)",
         [](const QByteArray& p) { saveAgain(p, "the newer version"); }, Then::leftInPlace},
        {"written in place",
         [](const QByteArray& p) { writeFile(QFile::decodeName(p), "the newer version"); },
         Then::leftInPlace},
        // Deleted by another program: the copy is the one left, and it stays.
        {"deleted", [](const QByteArray& p) { ::unlink(p.constData()); }, Then::moved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir src, dst;
        const QString file = writeFile(src.filePath("IMG_1.JPG"), "old version");
        FileTransfer::Faults faults;
        faults.otherFileSystem = true;
        faults.copied = [&](const QByteArray& source, const QByteArray&) { c.meanwhile(source); };
        FileTransfer::setFaults(faults);

        ExportRequest request;
        request.folder = dst.path();
        request.mode = ExportMode::move;
        const QUuid id = QUuid::createUuid();
        request.photos.push_back({id, QFile::encodeName(file)});
        const ExportResult result = runExport(request);
        if (c.then == Then::moved) {
            EXPECT_TRUE(result.failures.isEmpty());
            EXPECT_EQ(result.moved, std::vector<QUuid>{id});
            EXPECT_FALSE(QFile::exists(file));
            EXPECT_EQ(fileNames(dst.path()), QStringList{"IMG_1.JPG"});
            EXPECT_EQ(readFile(dst.filePath("IMG_1.JPG")), "old version");
            continue;
        }
        EXPECT_EQ(result.failures, QStringList{"IMG_1.JPG: " + changed});
        EXPECT_TRUE(result.moved.empty());  // the photo stays in the library
        EXPECT_EQ(result.photos, 0);
        EXPECT_TRUE(fileNames(dst.path()).isEmpty());  // no copy of the old version, no partial file
        EXPECT_EQ(readFile(file), "the newer version");
    }
}

TEST_F(FileTransferFaultsTest, ACopyIsUnderThePhotosNameOnlyOnceComplete) {
    QTemporaryDir src, dst;
    const QString file = writeFile(src.filePath("IMG_1.JPG"), QByteArray(1 << 20, 'p'));
    QStringList seenWhileCopying;
    FileTransfer::Faults faults;
    faults.copied = [&](const QByteArray&, const QByteArray& partial) {
        seenWhileCopying = fileNames(dst.path());
        EXPECT_EQ(readFile(QFile::decodeName(partial)).size(), 1 << 20);
    };
    FileTransfer::setFaults(faults);
    const Transfer<QString> copied = FileTransfer::exportToFolder(file, dst.path(), ExportMode::copy);
    ASSERT_TRUE(copied.ok()) << copied.error().toStdString();
    ASSERT_EQ(seenWhileCopying.size(), 1);
    EXPECT_TRUE(seenWhileCopying[0].startsWith(".IMG_1.JPG.")) << seenWhileCopying[0].toStdString();
    EXPECT_EQ(fileNames(dst.path()), QStringList{"IMG_1.JPG"});
}

TEST_F(FileTransferFaultsTest, ACopyKilledMidFileLeavesNothingUnderThePhotosName) {
    QTemporaryDir src, dst;
    const QString file = writeFile(src.filePath("IMG_1.JPG"), QByteArray(1 << 20, 'p'));
    FileTransfer::Faults faults;
    faults.copied = [](const QByteArray&, const QByteArray&) { ::kill(::getpid(), SIGKILL); };
    FileTransfer::setFaults(faults);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileTransfer::exportToFolder(file, dst.path(), ExportMode::copy);
        ::_exit(0);  // not reached: the copy is killed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    FileTransfer::setFaults({});
    EXPECT_FALSE(QFileInfo::exists(dst.filePath("IMG_1.JPG")));

    const QStringList torn = fileNames(dst.path());
    ASSERT_EQ(torn.size(), 1);  // the torn copy's hidden partial file

    // The next export writes the photo under its own name, not "-2" beside a
    // torn copy. The partial file, written just now, stays: from here it cannot
    // be told from another machine's copy in progress.
    const Transfer<QString> again = FileTransfer::exportToFolder(file, dst.path(), ExportMode::copy);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), dst.filePath("IMG_1.JPG"));
    EXPECT_EQ(readFile(again.value()), QByteArray(1 << 20, 'p'));
    EXPECT_EQ(fileNames(dst.path()), (QStringList{torn[0], "IMG_1.JPG"}));

    // An export an hour and more later takes it away.
    writtenAgo(dst.filePath(torn[0]), 61 * 60);
    const QString other = writeFile(src.filePath("IMG_2.JPG"), "photo");
    ASSERT_TRUE(FileTransfer::exportToFolder(other, dst.path(), ExportMode::copy).ok());
    EXPECT_EQ(fileNames(dst.path()), (QStringList{"IMG_1.JPG", "IMG_2.JPG"}));
}

// An export removes the partial files that copies cut short left in its
// folder: only names of the copies' own form, only regular files, only those
// not written to for an hour (one written since may be a copy in progress
// whose lock is not seen: another machine's on a shared folder, or a program
// that does not lock), and never one that a copy holds locked, however old
// (here a second process, held after the content is written and before the
// file takes its name).
TEST_F(FileTransferFaultsTest, AnExportRemovesOnlyStalePartialFilesOfItsOwnForm) {
    QTemporaryDir src, dst, elsewhere;
    const QString slow = writeFile(src.filePath("SLOW.JPG"), QByteArray(4096, 's'));
    const QString photo = writeFile(src.filePath("IMG_2.JPG"), "photo");
    constexpr qint64 hour = 60 * 60;
    struct Case {
        const char* name;
        qint64 writtenAgo;  // seconds
        bool removed;
    };
    const Case files[] = {
        {".IMG_1.JPG.vantelio-3kq9z1.part", hour + 60, true},  // a killed copy's
        {".a b.jpg.vantelio-0.part", 30 * 24 * hour, true},
        {".IMG_3.JPG.vantelio-7f.part", 0, false},  // being written, unlocked or locked elsewhere
        {".IMG_4.JPG.vantelio-7g.part", hour - 60, false},
        {".IMG_5.JPG.vantelio-7h.part", -10 * 60, false},  // by a machine whose clock is ahead
        {".IMG_1.JPG.vantelio-3kq9z1", 2 * hour, false},   // a sidecar being written
        {".IMG_1.JPG.vantelio-.part", 2 * hour, false},
        {".IMG_1.JPG.vantelio-3KQ.part", 2 * hour, false},
        {"IMG_1.JPG.vantelio-3kq9z1.part", 2 * hour, false},  // not hidden
        {".notes.part", 2 * hour, false},
        {".IMG_1.JPG.part", 2 * hour, false},
    };
    // Another process's copy, stopped while its partial file is written.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    FileTransfer::Faults faults;
    faults.copied = [&](const QByteArray&, const QByteArray&) {
        char go = 0;
        (void)!::write(toParent[1], "w", 1);
        (void)!::read(toChild[0], &go, 1);
    };
    FileTransfer::setFaults(faults);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool ok = FileTransfer::exportToFolder(slow, dst.path(), ExportMode::copy).ok();
        ::_exit(ok ? 0 : 1);
    }
    FileTransfer::setFaults({});
    char ready = 0;
    ASSERT_EQ(::read(toParent[0], &ready, 1), 1);
    QStringList writing = fileNames(dst.path()).filter(".SLOW.JPG.vantelio-");
    ASSERT_EQ(writing.size(), 1);

    writtenAgo(dst.filePath(writing[0]), 2 * hour);
    for (const Case& c : files) {
        writeFile(dst.filePath(c.name), "torn");
        writtenAgo(dst.filePath(c.name), c.writtenAgo);
    }
    const QString target = writeFile(elsewhere.filePath("kept.txt"), "keep");
    writtenAgo(target, 2 * hour);
    ASSERT_TRUE(QFile::link(target, dst.filePath(".link.jpg.vantelio-abc.part")));
    writtenAgo(dst.filePath(".link.jpg.vantelio-abc.part"), 2 * hour);
    ASSERT_TRUE(QDir().mkpath(dst.filePath(".folder.jpg.vantelio-abc.part")));
    writtenAgo(dst.filePath(".folder.jpg.vantelio-abc.part"), 2 * hour);

    ExportRequest request;
    request.photos = {ExportPhoto{QUuid::createUuid(), QFile::encodeName(photo)}};
    request.folder = dst.path();
    const ExportResult result = runExport(request);
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join("; ").toStdString();
    const QStringList names = fileNames(dst.path());
    for (const Case& c : files) EXPECT_EQ(names.contains(c.name), !c.removed) << c.name;
    EXPECT_TRUE(names.contains(writing[0]));
    EXPECT_TRUE(isSymlink(dst.filePath(".link.jpg.vantelio-abc.part")));
    EXPECT_EQ(readFile(target), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo(dst.filePath(".folder.jpg.vantelio-abc.part")).isDir());
    EXPECT_TRUE(names.contains("IMG_2.JPG"));

    // The other copy then ends as it would have.
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(dst.filePath("SLOW.JPG")), QByteArray(4096, 's'));
    EXPECT_FALSE(fileNames(dst.path()).contains(writing[0]));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

// A program the application starts while a photo is copied (a file manager,
// Lightroom) inherits no descriptor of the copy: neither the photo read, nor
// the partial file, nor the folder, so it never holds the exported photo open
// for writing. The program here lists its descriptors while the copy waits
// between its content and its name.
TEST_F(FileTransferFaultsTest, AProgramStartedDuringACopyHoldsNoneOfItsFiles) {
    for (const ExportMode mode : {ExportMode::copy, ExportMode::move}) {
        SCOPED_TRACE(mode == ExportMode::move ? "move across file systems" : "copy");
        QTemporaryDir src, dst;
        const QString file = writeFile(src.filePath("IMG_1.JPG"), QByteArray(1 << 16, 'p'));
        QByteArray listing;
        FileTransfer::Faults faults;
        faults.otherFileSystem = true;
        faults.copied = [&](const QByteArray&, const QByteArray&) {
            QProcess child;
            child.start(QStringLiteral("/bin/ls"), {QStringLiteral("-l"), QStringLiteral("/proc/self/fd/")});
            ASSERT_TRUE(child.waitForFinished(60000));
            listing = child.readAllStandardOutput();
        };
        FileTransfer::setFaults(faults);
        const Transfer<QString> placed = FileTransfer::exportToFolder(file, dst.path(), mode);
        ASSERT_TRUE(placed.ok()) << placed.error().toStdString();
        ASSERT_TRUE(listing.contains("/proc/")) << listing.toStdString();  // its own listing is there
        EXPECT_FALSE(listing.contains(QFile::encodeName(src.path()))) << listing.toStdString();
        EXPECT_FALSE(listing.contains(QFile::encodeName(dst.path()))) << listing.toStdString();
    }
}

TEST_F(FileTransferFaultsTest, AnOccupiedNameOfAnyKindIsSkipped) {
    const struct {
        const char* what;
        std::function<void(const QString&)> occupy;
    } cases[] = {
        {"a dangling link", [](const QString& p) { QFile::link("/nonexistent/elsewhere", p); }},
        {"a link to a file",
         [](const QString& p) {
             writeFile(p + ".real", "x");
             QFile::link(p + ".real", p);
         }},
        {"a folder", [](const QString& p) { QDir().mkpath(p); }},
        {"a pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
        {"the name in other case",
         [](const QString& p) {
             const QFileInfo info(p);
             writeFile(info.path() + '/' + info.fileName().toLower(), "other");
         }},
    };
    for (const auto& c : cases) {
        for (const ExportMode mode : {ExportMode::copy, ExportMode::move}) {
            SCOPED_TRACE(std::string(c.what) + (mode == ExportMode::move ? ", move" : ", copy"));
            QTemporaryDir src, dst;
            const QString file = writeFile(src.filePath("IMG_1.JPG"), "photo");
            c.occupy(dst.filePath("IMG_1.JPG"));
            const Transfer<QString> placed = FileTransfer::exportToFolder(file, dst.path(), mode);
            ASSERT_TRUE(placed.ok()) << placed.error().toStdString();
            EXPECT_EQ(placed.value(), dst.filePath("IMG_1-2.JPG"));
            EXPECT_EQ(readFile(placed.value()), "photo");
        }
    }
    // The tries are bounded, and running out of names says so in pt-BR.
    QSet<QString> taken;
    for (int n = 1; n <= ExportNames::maxSuffix; ++n)
        taken.insert(FileTransfer::foldedName(ExportNames::withSuffix("IMG_1.JPG", n)));
    EXPECT_FALSE(ExportNames::freeSuffix({"IMG_1.JPG"}, taken));
    EXPECT_EQ(ExportNames::noFreeName(),
              QStringLiteral("não há nome livre para ela na pasta de destino (tentei até -9999)"));
}

TEST_F(FileTransferFaultsTest, ASymlinkedAliasOfTheSourceFolderIsTheSameFolder) {
    QTemporaryDir root;
    const QString file = writeFile(root.filePath("event/IMG_1.JPG"), "photo");
    ASSERT_TRUE(QFile::link(root.filePath("event"), root.filePath("alias")));
    for (const ExportMode mode : {ExportMode::copy, ExportMode::move}) {
        const Transfer<QString> placed = FileTransfer::exportToFolder(file, root.filePath("alias"), mode);
        ASSERT_FALSE(placed.ok());
        EXPECT_EQ(placed.error(), QStringLiteral("Escolha outra pasta, não a pasta original da foto."));
    }
    EXPECT_EQ(fileNames(root.filePath("event")), QStringList{"IMG_1.JPG"});
}

TEST_F(FileTransferFaultsTest, APhotoThatIsARelativeLinkArrivesAsThePhoto) {
    for (const bool otherFileSystem : {false, true}) {
        for (const ExportMode mode : {ExportMode::copy, ExportMode::move}) {
            SCOPED_TRACE(std::string(mode == ExportMode::move ? "move" : "copy") +
                         (otherFileSystem ? " across file systems" : ""));
            FileTransfer::Faults faults;
            faults.otherFileSystem = otherFileSystem;
            FileTransfer::setFaults(faults);
            QTemporaryDir root, dst;
            writeFile(root.filePath("originals/IMG_1.JPG"), "the photo");
            QDir().mkpath(root.filePath("event"));
            const QString link = root.filePath("event/IMG_1.JPG");
            ASSERT_EQ(::symlink("../originals/IMG_1.JPG", QFile::encodeName(link).constData()), 0);

            const Transfer<QString> placed = FileTransfer::exportToFolder(link, dst.path(), mode);
            ASSERT_TRUE(placed.ok()) << placed.error().toStdString();
            EXPECT_FALSE(isSymlink(placed.value()));
            EXPECT_EQ(readFile(placed.value()), "the photo");
            EXPECT_EQ(isSymlink(link), mode == ExportMode::copy);  // a move takes the link away
            EXPECT_EQ(readFile(root.filePath("originals/IMG_1.JPG")), "the photo");  // never the file itself
        }
    }
}

TEST_F(FileTransferFaultsTest, ANameThatIsNotUtf8TravelsAsItsBytes) {
    QTemporaryDir src, dst;
    const QByteArray folder = QFile::encodeName(src.path());
    const QByteArray photo = folder + "/caf\xe9.JPG";
    for (const QByteArray& name :
         {QByteArray("caf\xe9.JPG"), QByteArray("caf\xe9.CR3"), QByteArray("CAF\xe9.xmp")}) {
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, name.constData(), static_cast<size_t>(name.size())), name.size());
        ::close(fd);
    }
    // The library's URL keeps the bytes percent-encoded.
    const QUrl url = QUrl::fromEncoded("file://" + photo.toPercentEncoding("/"));
    EXPECT_EQ(FileTransfer::nativePath(url), photo);
    EXPECT_EQ(FileTransfer::nativePath(QUrl::fromLocalFile(QStringLiteral("/fotos/São João/a b.jpg"))),
              QByteArray("/fotos/S\xc3\xa3o Jo\xc3\xa3o/a b.jpg"));

    for (const ExportMode mode : {ExportMode::copy, ExportMode::move}) {
        SCOPED_TRACE(mode == ExportMode::move ? "move" : "copy");
        QTemporaryDir target;
        ExportRequest request;
        request.folder = target.path();
        request.mode = mode;
        request.photos.push_back({QUuid::createUuid(), FileTransfer::nativePath(url)});
        const ExportResult result = runExport(request);
        EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join('\n').toStdString();
        EXPECT_EQ(result.photos, 1);
        const QByteArray to = QFile::encodeName(target.path());
        for (const QByteArray& name :
             {QByteArray("caf\xe9.JPG"), QByteArray("caf\xe9.CR3"), QByteArray("CAF\xe9.xmp")})
            EXPECT_EQ(bytesOf(to + '/' + name), name) << name.toHex().toStdString();
    }
    EXPECT_EQ(::access(photo.constData(), F_OK), -1);  // the move took it
}
