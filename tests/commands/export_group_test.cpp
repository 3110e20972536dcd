/*
 * Checks exports of single photos through runExport directly, without the model: how a photo, its
 * RAW companions and its sidecars share one free name suffix in the target, and which sidecars go
 * along with which file. It then uses the command fixture to check the progress text of a long
 * move and the export of a source name whose bytes are not valid UTF-8. exportOne clears the
 * hand-off's remembered listings before each run and builds a request holding one photo. It
 * returns the ExportResult, whose failures and photo count the tests check.
 */
#include <fcntl.h>
#include <unistd.h>

#include "commands/export_commands.h"
#include "commands/export_run.h"
#include "commands/raw_companions.h"
#include "commands_fixture.h"

using namespace commands_test;

namespace {

// The photo path goes into the request as bytes from QFile::encodeName, together with a fresh id,
// since this is the only photo in the request.
ExportResult exportOne(const QString& photo, const QString& folder, ExportMode mode,
                       bool includeRawPairs = true) {
    LightroomHandoff::forgetListings();
    ExportRequest request;
    request.folder = folder;
    request.mode = mode;
    request.includeRawPairs = includeRawPairs;
    request.photos.push_back({QUuid::createUuid(), QFile::encodeName(photo)});
    return runExport(request);
}

}  // namespace

// The suffix is chosen for the whole group. With no name taken, the names are unchanged; otherwise
// the group takes the first number from 2 under which no member's name exists in the target,
// compared without regard to case. In the first case -2 is taken by a JPG, so all four files
// become -3. Each file keeps its own case and extension.
TEST(ExportGroupTest, APhotoItsRawFilesAndSidecarsShareOneFreeSuffix) {
    const struct {
        const char* what;
        QStringList source;
        QStringList target;
        QStringList arrived;  // the names the group takes in the target
    } cases[] = {
        {"names taken by other photos",
         {"IMG_0001.JPG", "IMG_0001.CR3", "img_0001.nef", "IMG_0001.xmp"},
         {"IMG_0001.JPG", "IMG_0001.CR3", "IMG_0001-2.JPG"},
         {"IMG_0001-3.JPG", "IMG_0001-3.CR3", "img_0001-3.nef", "IMG_0001-3.xmp"}},
        {"only a companion's name taken, in other case",
         {"IMG_0002.JPG", "IMG_0002.CR3"},
         {"img_0002.cr3"},
         {"IMG_0002-2.JPG", "IMG_0002-2.CR3"}},
        {"only the sidecar's name taken",
         {"IMG_0003.JPG", "IMG_0003.ARW", "IMG_0003.XMP"},
         {"IMG_0003.xmp"},
         {"IMG_0003-2.JPG", "IMG_0003-2.ARW", "IMG_0003-2.XMP"}},
        {"nothing taken",
         {"IMG_0004.JPG", "IMG_0004.ARW"},
         {"IMG_0005.JPG"},
         {"IMG_0004.JPG", "IMG_0004.ARW"}},
    };
    for (const auto& c : cases) {
        for (const ExportMode mode : {ExportMode::copy, ExportMode::move}) {
            SCOPED_TRACE(std::string(c.what) + (mode == ExportMode::move ? ", move" : ", copy"));
            QTemporaryDir src, dst;
            // Source files contain "new" plus their name and target files "old" plus theirs, so
            // the reads below show which file landed where and that no old file was overwritten.
            for (const QString& name : c.source) writeFile(src.filePath(name), "new " + name.toUtf8());
            for (const QString& name : c.target) writeFile(dst.filePath(name), "old " + name.toUtf8());
            const ExportResult result = exportOne(src.filePath(c.source[0]), dst.path(), mode);
            EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join('\n').toStdString();
            EXPECT_EQ(result.photos, 1);
            for (qsizetype i = 0; i < c.source.size(); ++i)
                EXPECT_EQ(readFile(dst.filePath(c.arrived[i])), "new " + c.source[i].toUtf8())
                    << c.arrived[i].toStdString();
            for (const QString& name : c.target)
                EXPECT_EQ(readFile(dst.filePath(name)), "old " + name.toUtf8());
            // The target holds exactly both lists combined, so nothing was overwritten or dropped.
            // A move also empties the source folder.
            EXPECT_EQ(fileNames(dst.path()).size(), c.source.size() + c.target.size());
            EXPECT_EQ(fileNames(src.path()).size(), mode == ExportMode::move ? 0 : c.source.size());
        }
    }
}

// A sidecar with the photo's base name, in any case, goes with the photo. If the photo is exported
// without its companions, the sidecar stays behind with the RAW file. Sidecars with other names,
// such as IMG_1.JPG.xmp or IMG_10.xmp, stay behind in every mode.
TEST(ExportGroupTest, SidecarsTravelWithTheRawFilesTheyDescribe) {
    const struct {
        const char* what;
        QStringList source;
        bool includeRawPairs;
        QStringList left;  // in the source folder after a move
    } cases[] = {
        {"a RAW photo", {"IMG_1.CR3", "IMG_1.xmp"}, true, {}},
        {"a photo and its companion", {"IMG_1.JPG", "IMG_1.NEF", "img_1.XMP"}, true, {}},
        {"a photo without RAW", {"IMG_1.JPG", "IMG_1.xmp"}, true, {}},
        // Without its companions the photo leaves the sidecar with the RAW file it describes.
        {"a photo whose companion stays",
         {"IMG_1.JPG", "IMG_1.NEF", "IMG_1.xmp"},
         false,
         {"IMG_1.NEF", "IMG_1.xmp"}},
        {"another photo's sidecar",
         {"IMG_1.JPG", "IMG_1.JPG.xmp", "IMG_10.xmp"},
         true,
         {"IMG_1.JPG.xmp", "IMG_10.xmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ExportMode mode : {ExportMode::copy, ExportMode::move}) {
            QTemporaryDir src, dst;
            for (const QString& name : c.source) writeFile(src.filePath(name), name.toUtf8());
            const ExportResult result =
                exportOne(src.filePath(c.source[0]), dst.path(), mode, c.includeRawPairs);
            EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join('\n').toStdString();
            // The expected target contents are the source list minus what stays behind, sorted to
            // match fileNames' order by name.
            QStringList arrived = c.source;
            for (const QString& name : c.left) arrived.removeOne(name);
            arrived.sort();
            EXPECT_EQ(fileNames(dst.path()), arrived);
            // After a move only the left-behind files remain in the source; after a copy, every
            // source file is still there.
            if (mode == ExportMode::move) {
                QStringList left = c.left;
                left.sort();
                EXPECT_EQ(fileNames(src.path()), left);
            } else {
                EXPECT_EQ(fileNames(src.path()).size(), c.source.size());
            }
        }
    }
}

// Moves four photos with a RAW each. The status reads 0 of 4 as soon as the call returns.
// Recording every exportStatusChanged shows each count in turn, with none skipped or repeated, and
// the final count replacing the 4 of 4 line.
TEST_F(CommandsFixture, ALongExportTellsHowFarItGot) {
    setExport([](ExportSettings& e) {
        e.openInLightroom = false;
        e.mode = ExportMode::move;
    });
    QTemporaryDir src, dst;
    std::vector<PhotoItem> rows;
    for (int i = 0; i < 4; ++i) {
        PhotoItem p = photoAt(writeFile(src.filePath("P" + QString::number(i) + ".JPG"), "jpeg"));
        writeFile(src.filePath("P" + QString::number(i) + ".CR3"), "raw");
        p.isPicked = true;
        rows.push_back(p);
    }
    LibraryModelTestAccess::setItems(model, rows);
    QStringList shown;
    QObject::connect(&model, &LibraryModel::exportStatusChanged,
                     [&] { shown.append(model.exportStatus().value_or(QString())); });
    desktop.folderAnswers.push_back(dst.path());
    commands->exports().exportPreselection();
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Movendo 0 de 4 foto(s)…"));
    ASSERT_TRUE(waitUntil([&] { return !model.isExporting(); }));
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Movidas 4 foto(s)."));
    // Each photo done is shown in turn, and the result replaces the last of them.
    EXPECT_EQ(shown,
              (QStringList{"Movendo 0 de 4 foto(s)…", "Movendo 1 de 4 foto(s)…", "Movendo 2 de 4 foto(s)…",
                           "Movendo 3 de 4 foto(s)…", "Movendo 4 de 4 foto(s)…", "Movidas 4 foto(s)."}));
    // progressText is built from the mode's verb, the done count and the total: copying with 12
    // and 300 gives the Copiando line.
    EXPECT_EQ(ExportCommands::progressText(ExportMode::copy, 12, 300),
              QStringLiteral("Copiando 12 de 300 foto(s)…"));
}

// The file is created with open() on its raw byte path, and its URL is built from percent-encoded
// bytes. The test expects the copy to arrive under the same bytes, with no error.
TEST_F(CommandsFixture, APhotoWhoseNameIsNotUtf8IsExportedFromTheLibrary) {
    setExport([](ExportSettings& e) { e.openInLightroom = false; });
    QTemporaryDir src, dst;
    const QByteArray path = QFile::encodeName(src.path()) + "/noiva \xe9.JPG";
    // O_EXCL makes creation fail if the name already exists; an empty file is enough for the copy.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    PhotoItem photo;
    photo.id = QUuid::createUuid();
    // Only / is left unencoded, so the URL carries the path's exact bytes.
    photo.url = QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
    photo.isAnalyzing = false;
    photo.isPicked = true;
    LibraryModelTestAccess::setItems(model, {photo});
    desktop.folderAnswers.push_back(dst.path());
    commands->exports().exportPreselection();
    ASSERT_TRUE(waitUntil([&] { return !model.isExporting(); }));
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Copiadas 1 foto(s)."));
    EXPECT_FALSE(model.lastError());
    // access() on the raw byte path confirms the copy exists under exactly the same name.
    EXPECT_EQ(::access((QFile::encodeName(dst.path()) + "/noiva \xe9.JPG").constData(), F_OK), 0);
}
