/*
 * Tests the folder commands reached through commands->folders(). Starting over erases every
 * photo's marks after a confirmation, as one undo step; panel and lights toggles step the
 * workspace state; choosing or reopening a folder goes through the fake desktop. The fixture's
 * desktop records each alert and folder panel it shows and answers from queued values, and a call
 * with no queued answer acts as a cancel. FolderCommands::panelDirectory is also tested on its own
 * for where the folder panel opens.
 */
#include <QSettings>
#include <QStandardPaths>

#include "commands_fixture.h"
#include "library/workspace_state.h"

using namespace commands_test;

namespace {

// Builds n rows with distinct paths /fotos/0.jpg to /fotos/(n-1).jpg.
std::vector<PhotoItem> photos(int n) {
    std::vector<PhotoItem> rows;
    for (int i = 0; i < n; ++i) rows.push_back(photoAt("/fotos/" + QString::number(i) + ".jpg"));
    return rows;
}

}  // namespace

// Three rows carry marks of different kinds (an AI pick, a colour label, a rating with a pick), so
// the alert counts 3 photos out of 50.
TEST_F(CommandsFixture, StartingOverErasesEveryMarkInOneUndoStep) {
    std::vector<PhotoItem> rows = photos(50);
    rows[3].isAIPicked = true;
    rows[10].colorLabel = ColorLabel::blue;
    rows[20].rating = 2;
    rows[20].isPicked = true;
    LibraryModelTestAccess::setItems(model, rows);
    model.setFilter(PhotoFilter::rated);
    model.setPreselectStatus(QStringLiteral("IA marcou 1 foto(s)."));
    EXPECT_TRUE(commands->folders().hasAnyMarks());

    // No answer is queued, so the confirmation is refused and the marks stay.
    commands->folders().resetMarks();  // cancelled
    ASSERT_EQ(desktop.alerts.size(), 1);
    EXPECT_EQ(desktop.alerts[0].message, QStringLiteral("Começar a triagem do zero?"));
    EXPECT_TRUE(desktop.alerts[0].informativeText.startsWith(
        QStringLiteral("Apaga as marcas de 3 foto(s) desta pasta")));
    EXPECT_EQ(desktop.alerts[0].firstButton, QStringLiteral("Apagar marcas"));
    EXPECT_TRUE(desktop.alerts[0].warning);
    EXPECT_TRUE(model.items()[20].isPicked);

    // After a yes, the reset also returns the filter to all, clears the preselect status and
    // pushes one undo entry, so a single undo brings back all three rows.
    desktop.confirmAnswers.push_back(true);
    commands->folders().resetMarks();
    EXPECT_FALSE(commands->folders().hasAnyMarks());
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Marcas apagadas (3 foto(s)). Ctrl+Z desfaz."));
    EXPECT_EQ(model.filter(), PhotoFilter::all);
    EXPECT_FALSE(model.preselectStatus());
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).size(), 1u);

    model.undoLastMark();
    EXPECT_TRUE(model.items()[3].isAIPicked);
    EXPECT_EQ(model.items()[10].colorLabel, ColorLabel::blue);
    EXPECT_EQ(model.items()[20].rating, 2);

    // The unmarked filter stays; a folder without marks asks nothing.
    model.setFilter(PhotoFilter::unmarked);
    desktop.confirmAnswers.push_back(true);
    commands->folders().resetMarks();
    EXPECT_EQ(model.filter(), PhotoFilter::unmarked);
    // After the undo the marks were back, so the reset just above asked a third time. This next
    // reset finds no marks and shows no alert, yet it still clears the restored session count of
    // 7.
    model.setRestoredSessionCount(7);
    commands->folders().resetMarks();
    EXPECT_EQ(desktop.alerts.size(), 3);
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Esta pasta não tem marcas para apagar."));
    EXPECT_EQ(model.restoredSessionCount(), 0);
}

// Each case sets the whole workspace state, runs one toggle and compares all three fields. For
// example, togglePanels from all keeps only the filter bar, while toggleAllPanels from barOnly
// hides the bar too.
TEST_F(CommandsFixture, PanelsAndLightsSwitch) {
    struct State {
        ColumnVisibility column;
        bool analysis;
        bool filterBar;
        bool operator==(const State&) const = default;
    };
    WorkspaceState& workspace = model.workspace();
    const auto state = [&] {
        return State{workspace.columnVisibility(), workspace.showsAnalysisPanel(),
                     workspace.showsFilterBar()};
    };
    const auto set = [&](State s) {
        workspace.setColumnVisibility(s.column);
        workspace.setShowsAnalysisPanel(s.analysis);
        workspace.setShowsFilterBar(s.filterBar);
    };
    const State all{ColumnVisibility::all, true, true};
    const State none{ColumnVisibility::detailOnly, false, false};
    const State barOnly{ColumnVisibility::detailOnly, false, true};
    const struct {
        State before;
        bool everything;
        State after;
    } cases[] = {
        {all, false, barOnly}, {barOnly, false, all},
        {none, false, all},    {{ColumnVisibility::detailOnly, true, false}, false, none},
        {all, true, none},     {barOnly, true, none},
        {none, true, all},
    };
    for (const auto& c : cases) {
        set(c.before);
        c.everything ? commands->folders().toggleAllPanels() : commands->folders().togglePanels();
        EXPECT_TRUE(state() == c.after);
    }
    // Starting at level 0, cycleLights steps to 1, then 2, then back to 0.
    workspace.setLightsLevel(0);
    for (int expected : {1, 2, 0}) {
        commands->folders().cycleLights();
        EXPECT_EQ(workspace.lightsLevel(), expected);
    }
}

TEST_F(CommandsFixture, OpeningFolders) {
    QTemporaryDir dir;
    commands->folders().chooseFolder();  // cancelled
    ASSERT_EQ(desktop.folderPanels.size(), 1);
    EXPECT_EQ(desktop.folderPanels[0].message,
              QStringLiteral("Escolha uma pasta com JPEG ou RAW para triagem."));
    EXPECT_FALSE(desktop.folderPanels[0].canCreateDirectories);

    // The folder exists when it is saved as recent and is removed before it is opened. The open
    // then fails with an error naming the folder and drops it from the model's list, while
    // QSettings still keeps it.
    const QString gone = dir.filePath("Cartao");
    QDir().mkpath(gone);
    LibraryModelTestAccess::saveRecentFolder(QUrl::fromLocalFile(gone));
    QDir(gone).removeRecursively();
    model.setRecentFolders({QUrl::fromLocalFile(gone)});
    commands->folders().openRecentFolder(QUrl::fromLocalFile(gone));
    EXPECT_EQ(model.lastError(), QStringLiteral("A pasta Cartao não existe mais (disco desligado?)."));
    EXPECT_TRUE(model.recentFolders().isEmpty());
    EXPECT_TRUE(QSettings().value("recentFolders").toStringList().contains(gone));  // still stored

    // The file only gives the folder content to open; its bytes are not an image.
    writeFile(dir.filePath("event/a.jpg"), "not really a photo");
    desktop.folderAnswers.push_back(dir.filePath("event"));
    commands->folders().chooseFolder();
    EXPECT_FALSE(model.folderName());  // opened later, in the event loop
    ASSERT_TRUE(waitUntil([&] { return model.folderName() == QStringLiteral("event"); }));
}

// panelDirectory takes the parent of the newest recent folder if that parent exists, else the
// pictures folder if it exists, else home, which is returned without being checked. For example,
// "Fotos/Casamento Ana" opens at "Fotos" even though "Imagens/x" is also listed.
TEST(FolderPanelDirectory, AboveTheLastFolderElsePicturesElseHome) {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + "/Fotos/Casamento Ana");
    QDir().mkpath(root + "/Fotos/Ensaio");
    QDir().mkpath(root + "/Imagens");
    const auto folders = [](std::initializer_list<QString> paths) {
        QList<QUrl> urls;
        for (const QString& p : paths) urls.append(QUrl::fromLocalFile(p));
        return urls;
    };
    struct Case {
        const char* name;
        QList<QUrl> recent;
        QString pictures;
        QString expected;
    };
    const Case cases[] = {
        {"the newest recent folder's parent", folders({root + "/Fotos/Casamento Ana", root + "/Imagens/x"}),
         root + "/Imagens", root + "/Fotos"},
        {"a trailing slash names the same folder", folders({root + "/Fotos/Ensaio/"}), root + "/Imagens",
         root + "/Fotos"},
        {"no recent folder: pictures", {}, root + "/Imagens", root + "/Imagens"},
        {"a last folder whose parent is gone: pictures", folders({root + "/Cartao/DCIM"}), root + "/Imagens",
         root + "/Imagens"},
        {"the root folder has no parent: pictures", folders({"/"}), root + "/Imagens", root + "/Imagens"},
        {"pictures missing: home", {}, root + "/Pictures", root + "/casa"},
        {"no pictures folder at all: home", {}, QString(), root + "/casa"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderCommands::panelDirectory(c.recent, c.pictures, root + "/casa"), c.expected) << c.name;
}

TEST_F(CommandsFixture, FolderPanelOpensAboveTheLastOpenedFolderAlsoAfterARestart) {
    QTemporaryDir dir;
    // The stored recent folders are cleared, so the first panel cannot start from an earlier run's
    // folder.
    QSettings().remove(QStringLiteral("recentFolders"));
    model.setRecentFolders(LibraryModel::loadRecentFolders());
    // First start: nothing opened yet, so not the working directory but pictures or home.
    commands->folders().chooseFolder();
    ASSERT_EQ(desktop.folderPanels.size(), 1);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The expected start is pictures when it is a folder and home otherwise, but never the
    // process's current directory.
    EXPECT_EQ(desktop.folderPanels[0].directory, QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
    EXPECT_NE(desktop.folderPanels[0].directory, QDir::currentPath());

    writeFile(dir.filePath("Clientes/event/a.jpg"), "not really a photo");
    desktop.folderAnswers.push_back(dir.filePath("Clientes/event"));
    commands->folders().chooseFolder();
    ASSERT_TRUE(waitUntil([&] { return model.folderName() == QStringLiteral("event"); }));
    commands->folders().chooseFolder();
    ASSERT_EQ(desktop.folderPanels.size(), 3);
    EXPECT_EQ(desktop.folderPanels[2].directory, dir.filePath("Clientes"));

    // A new process reads the recent folders from the preferences.
    LibraryModel restarted;
    FakeDesktop restartedDesktop;
    LibraryCommands restartedCommands(restarted, restartedDesktop);
    restartedCommands.folders().chooseFolder();
    ASSERT_EQ(restartedDesktop.folderPanels.size(), 1);
    EXPECT_EQ(restartedDesktop.folderPanels[0].directory, dir.filePath("Clientes"));
}
