/*
 * Drives the export commands through the model on the fake desktop. It covers copying and moving
 * picked photos with their RAW companions, collected failures, an empty selection or cancelled
 * panel, the openInLightroom step finding nothing under the given WINEPREFIX, failed reveals,
 * where the folder panel opens, and copying names to the clipboard. ExportCommandsTest adds a
 * source and a target folder, plus makeFolder, which writes files into src and loads their rows
 * into the model. Each export test queues a folder answer, starts the command, and waits on
 * isExporting or the finished signal before checking the status, the files and the revealed paths.
 */
#include "commands/file_reveal.h"
#include "commands_fixture.h"

using namespace commands_test;

namespace {

struct ExportCommandsTest : CommandsFixture {
    QTemporaryDir src, dst;
    std::vector<PhotoItem> rows;

    // n photos named P<i>.JPG with `companions` RAW files each; the first `picked` are picked.
    void makeFolder(int n, int companions, int picked) {
        // Extensions for the companion files, taken in order, so `companions` must not exceed two.
        static const char* raws[] = {"CR3", "ARW"};
        for (int i = 0; i < n; ++i) {
            const QString base = src.filePath("P" + QString::number(i));
            PhotoItem p = photoAt(writeFile(base + ".JPG", "jpeg"));
            for (int c = 0; c < companions; ++c) writeFile(base + "." + raws[c], "raw");
            // Pick flags follow file order: rows 0 to picked-1 are picked and the rest are not.
            p.isPicked = i < picked;
            rows.push_back(p);
        }
        LibraryModelTestAccess::setItems(model, rows);
    }
    // Returns what waitUntil reports; a false result means isExporting never dropped while it
    // waited.
    bool runUntilIdle() {
        return waitUntil([&] { return !model.isExporting(); });
    }
};

}  // namespace

// Five photos with two RAW files each, three of them picked. The status counts three photos, while
// nine files arrive (three JPG plus six RAW) and all nine are revealed in one call. All five rows
// stay in the model because copying keeps the sources.
TEST_F(ExportCommandsTest, CopiesThePickedPhotosWithTheirCompanionsAndRevealsThem) {
    setExport([](ExportSettings& e) { e.openInLightroom = false; });
    makeFolder(5, 2, 3);
    desktop.folderAnswers.push_back(dst.path());
    // The progress signal is counted per photo, not per file. After three arrive, draining events
    // confirms that no fourth signal was still queued.
    int progressed = 0;
    QObject::connect(&commands->exports(), &ExportCommands::progress,
                     [&](qsizetype, qsizetype) { ++progressed; });
    commands->exports().exportPreselection();
    // isExporting is already true when exportPreselection returns, so the copying finishes later
    // and must be waited for.
    EXPECT_TRUE(model.isExporting());
    ASSERT_TRUE(runUntilIdle());

    ASSERT_EQ(desktop.folderPanels.size(), 1);
    EXPECT_EQ(desktop.folderPanels[0].prompt, QStringLiteral("Copiar"));
    EXPECT_EQ(desktop.folderPanels[0].message,
              QStringLiteral("Escolha a pasta da pré-seleção. As fotos serão copiadas para lá."));
    EXPECT_TRUE(desktop.folderPanels[0].canCreateDirectories);
    // Photos are counted, not the RAW files that travel with them.
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Copiadas 3 foto(s)."));
    EXPECT_EQ(fileNames(dst.path()).size(), 9);
    ASSERT_EQ(desktop.revealed.size(), 1);
    EXPECT_EQ(desktop.revealed[0].size(), 9);
    EXPECT_EQ(model.items().size(), 5u);
    EXPECT_TRUE(waitUntil([&] { return progressed >= 3; }));
    test_support::drainEvents();
    EXPECT_EQ(progressed, 3);
}

// Ten photos with one RAW each, two picked. In move mode the two moved rows leave the model (ten
// to eight), and the target holds each JPG next to its CR3.
TEST_F(ExportCommandsTest, MovedPhotosLeaveTheLibrary) {
    setExport([](ExportSettings& e) {
        e.mode = ExportMode::move;
        e.openInLightroom = false;
    });
    makeFolder(10, 1, 2);
    desktop.folderAnswers.push_back(dst.path());
    commands->exports().exportPreselection();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(desktop.folderPanels[0].prompt, QStringLiteral("Mover"));
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Movidas 2 foto(s)."));
    EXPECT_EQ(model.items().size(), 8u);
    EXPECT_EQ(fileNames(dst.path()), (QStringList{"P0.CR3", "P0.JPG", "P1.CR3", "P1.JPG"}));
}

// includeRawPairs is off and the target is the photos' own folder, so every photo fails with the
// same sentence. The status line shows the counts and only the first two failures, while lastError
// lists all three, one per line. Nothing is revealed.
TEST_F(ExportCommandsTest, FailuresGoToTheStatusLineAndAllToTheError) {
    setExport([](ExportSettings& e) { e.includeRawPairs = false; });
    makeFolder(4, 0, 0);
    // Three of the four photos are exported into their own folder.
    commands->exports().exportMarked({rows[0], rows[1], rows[2]}, src.path(), ExportMode::copy, false, true);
    ASSERT_TRUE(runUntilIdle());
    const QString sentence = QStringLiteral("Escolha outra pasta, não a pasta original da foto.");
    EXPECT_EQ(model.exportStatus(), "Copiadas 0. Falhou 3. P0.JPG: " + sentence + " P1.JPG: " + sentence);
    EXPECT_EQ(model.lastError(), "P0.JPG: " + sentence + "\nP1.JPG: " + sentence + "\nP2.JPG: " + sentence);
    EXPECT_TRUE(desktop.revealed.isEmpty());
}

// With no rows the command only sets a status and opens no panel. With one picked photo and no
// queued answer the panel is cancelled: no export starts and the cleared status stays empty.
TEST_F(ExportCommandsTest, NothingToExportAndCancelledPanel) {
    commands->exports().exportPreselection();
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Nenhuma foto para exportar."));
    makeFolder(2, 0, 1);
    model.setExportStatus(std::nullopt);
    commands->exports().exportPreselection();  // the panel is cancelled
    EXPECT_FALSE(model.isExporting());
    EXPECT_FALSE(model.exportStatus());
    EXPECT_TRUE(fileNames(dst.path()).isEmpty());
}

TEST_F(ExportCommandsTest, OpenInLightroomWithoutLightroomShowsTheFolder) {
    // WINEPREFIX points at a folder that was never created. These are default settings, so the
    // openInLightroom step runs and is expected to find nothing.
    qputenv("WINEPREFIX", QFile::encodeName(dst.filePath("no-wine")));
    makeFolder(1, 0, 1);
    desktop.folderAnswers.push_back(dst.path());
    bool finished = false;
    QObject::connect(&commands->exports(), &ExportCommands::finished, [&] { finished = true; });
    commands->exports().exportPreselection();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // The count of photos comes first, whatever the Lightroom step then says.
    EXPECT_EQ(model.exportStatus(),
              QStringLiteral("Copiadas 1 foto(s). Lightroom não encontrado. A pasta está no "
                             "gerenciador de arquivos — arraste-a para o Lightroom."));
    // When that step finds nothing, the target folder itself is revealed as a single path, not the
    // copied files.
    EXPECT_EQ(desktop.revealed, QList<QStringList>{QStringList{dst.path()}});
    qunsetenv("WINEPREFIX");
}

// When no file manager could show the folder, the status says so and where it
// is, instead of sending the user to a window that never opened.
TEST_F(ExportCommandsTest, AFolderTheFileManagerCouldNotShowIsNamed) {
    qputenv("WINEPREFIX", QFile::encodeName(dst.filePath("no-wine")));
    makeFolder(2, 0, 2);
    // Every reveal fails from here on, so each status must end with the folder's native path.
    desktop.reveals = false;
    const QString notShown =
        QStringLiteral("Não foi possível mostrar a pasta no gerenciador de arquivos. Ela está em ");
    const struct {
        bool openInLightroom;
        QString status;
    } cases[] = {
        {false, QStringLiteral("Copiadas 2 foto(s). ")},
        {true, QStringLiteral("Copiadas 2 foto(s). Lightroom não encontrado. ")},
    };
    // Each case gets a fresh target and a connection that is removed after its wait. The lambda
    // captures this iteration's `finished` by reference, so leaving it connected would let a later
    // signal write to a variable that no longer exists.
    for (const auto& c : cases) {
        QTemporaryDir target;
        bool finished = false;
        const QMetaObject::Connection told =
            QObject::connect(&commands->exports(), &ExportCommands::finished, [&] { finished = true; });
        commands->exports().exportMarked(rows, target.path(), ExportMode::copy, false, c.openInLightroom);
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        QObject::disconnect(told);
        EXPECT_EQ(model.exportStatus(), c.status + notShown + QDir::toNativeSeparators(target.path()))
            << c.openInLightroom;
        // Without the openInLightroom step both copied files are revealed; with it, only the
        // folder is, as one path.
        EXPECT_EQ(desktop.revealed.last().size(), c.openInLightroom ? 1 : 2);
    }

    // A status set by a later command is left alone when the answer comes late.
    desktop.reveals = true;
    model.setExportStatus(QStringLiteral("Relatório salvo: a.csv"));
    // Both calls pass the export's own text and its folder-not-shown fallback, first with reveals
    // working, then failing. Because the current status belongs to another command, neither text
    // may replace it.
    FileReveal::revealAfter(model, desktop, {dst.path()}, QStringLiteral("Copiadas 2 foto(s)."),
                            FileReveal::folderNotShown(dst.path()));
    desktop.reveals = false;
    FileReveal::revealAfter(model, desktop, {dst.path()}, QStringLiteral("Copiadas 2 foto(s)."),
                            FileReveal::folderNotShown(dst.path()));
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Relatório salvo: a.csv"));
    qunsetenv("WINEPREFIX");
}

// The panel opens where the photographer is, never at the process's working folder.
TEST_F(ExportCommandsTest, ThePanelOpensAtTheLastTargetElseBesideTheOpenedFolder) {
    // `above` is the source's parent. The panel is expected there when a folder is open but there
    // is no usable last target. With nothing open, the home folder is used.
    QDir above(src.path());
    ASSERT_TRUE(above.cdUp());
    const QUrl opened = QUrl::fromLocalFile(src.path());
    const QString gone = dst.filePath("gone");
    const struct {
        const char* when;
        std::optional<QString> lastTarget;
        std::optional<QUrl> openedFolder;
        QString expected;
    } cases[] = {
        {"exported before", dst.path(), opened, dst.path()},
        {"the last target is gone", gone, opened, above.absolutePath()},
        {"first export", std::nullopt, opened, above.absolutePath()},
        {"nothing opened", std::nullopt, std::nullopt, QDir::homePath()},
    };
    // panelDirectory is checked directly on four cases, including a last target that does not
    // exist on disk.
    for (const auto& c : cases)
        EXPECT_EQ(ExportCommands::panelDirectory(c.lastTarget, c.openedFolder), c.expected) << c.when;

    // The second export's panel opens at the folder the first one chose.
    setExport([](ExportSettings& e) { e.openInLightroom = false; });
    makeFolder(2, 0, 1);
    desktop.folderAnswers.push_back(dst.path());
    commands->exports().exportPreselection();
    ASSERT_TRUE(runUntilIdle());
    commands->exports().exportPreselection();  // cancelled
    ASSERT_EQ(desktop.folderPanels.size(), 2);
    // The first panel only has to open somewhere non-empty; the second must open at the folder the
    // first export wrote to.
    EXPECT_FALSE(desktop.folderPanels[0].directory.isEmpty());
    EXPECT_EQ(desktop.folderPanels[1].directory, dst.path());
}

// Uses the picked rows. With none, it sets a status and leaves the clipboard unset. With two of
// three picked, it writes their names one per line in row order, with no trailing newline.
TEST_F(ExportCommandsTest, CopiesTheCandidatesNamesToTheClipboard) {
    commands->exports().copyFileNames();
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Nenhuma foto para copiar."));
    EXPECT_FALSE(desktop.clipboard);
    makeFolder(3, 0, 2);
    commands->exports().copyFileNames();
    EXPECT_EQ(desktop.clipboard, QStringLiteral("P0.JPG\nP1.JPG"));
    EXPECT_EQ(model.exportStatus(), QStringLiteral("2 nome(s) copiado(s)."));
}
