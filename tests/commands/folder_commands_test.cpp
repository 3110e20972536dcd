#include <QSettings>

#include "commands_fixture.h"
#include "library/workspace_state.h"

using namespace commands_test;

namespace {

std::vector<PhotoItem> photos(int n) {
    std::vector<PhotoItem> rows;
    for (int i = 0; i < n; ++i) rows.push_back(photoAt("/fotos/" + QString::number(i) + ".jpg"));
    return rows;
}

}  // namespace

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

    commands->folders().resetMarks();  // cancelled
    ASSERT_EQ(desktop.alerts.size(), 1);
    EXPECT_EQ(desktop.alerts[0].message, QStringLiteral("Começar a triagem do zero?"));
    EXPECT_TRUE(desktop.alerts[0].informativeText.startsWith(
        QStringLiteral("Apaga as marcas de 3 foto(s) desta pasta")));
    EXPECT_EQ(desktop.alerts[0].firstButton, QStringLiteral("Apagar marcas"));
    EXPECT_TRUE(desktop.alerts[0].warning);
    EXPECT_TRUE(model.items()[20].isPicked);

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
    model.setRestoredSessionCount(7);
    commands->folders().resetMarks();
    EXPECT_EQ(desktop.alerts.size(), 3);
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Esta pasta não tem marcas para apagar."));
    EXPECT_EQ(model.restoredSessionCount(), 0);
}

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

    const QString gone = dir.filePath("Cartao");
    QDir().mkpath(gone);
    LibraryModelTestAccess::saveRecentFolder(QUrl::fromLocalFile(gone));
    QDir(gone).removeRecursively();
    model.setRecentFolders({QUrl::fromLocalFile(gone)});
    commands->folders().openRecentFolder(QUrl::fromLocalFile(gone));
    EXPECT_EQ(model.lastError(), QStringLiteral("A pasta Cartao não existe mais (disco desligado?)."));
    EXPECT_TRUE(model.recentFolders().isEmpty());
    EXPECT_TRUE(QSettings().value("recentFolders").toStringList().contains(gone));  // still stored

    writeFile(dir.filePath("event/a.jpg"), "not really a photo");
    desktop.folderAnswers.push_back(dir.filePath("event"));
    commands->folders().chooseFolder();
    EXPECT_FALSE(model.folderName());  // opened later, in the event loop
    ASSERT_TRUE(waitUntil([&] { return model.folderName() == QStringLiteral("event"); }));
}
