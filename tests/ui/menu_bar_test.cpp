// The menu bar: every item's title and key sequence against the table, the
// enabled rules as the model changes, and the mark-and-advance steps.

#include <gtest/gtest.h>
#include <QMenu>
#include <QMenuBar>

#include "app/app_updater.h"
#include "app/menu_bar.h"
#include "commands/file_reveal.h"
#include "commands/library_commands.h"
#include "library/model_test_access.h"
#include "library/workspace_state.h"
#include "platform/desktop/fake_desktop.h"
#include "settings/analysis_store.h"
#include "update/update_test_support.h"

namespace {

using Access = LibraryModelTestAccess;

// Each call makes a fresh id, so photos never share one. The index only feeds the file name, so 7
// gives /fotos/IMG_7.jpg, the path the reveal test expects.
PhotoItem numberedPhoto(int i) {
    PhotoItem p;
    p.id = QUuid::createUuid();
    p.url = QUrl::fromLocalFile(QStringLiteral("/fotos/IMG_%1.jpg").arg(i));
    p.isAnalyzing = false;
    return p;
}

// Title and key sequence of every item, menu by menu ("-" for a separator,
// "> " before a submenu's rows).
QStringList describe(const QMenuBar& bar) {
    QStringList out;
    // The walker is held in a std::function so that the lambda can call itself for submenus.
    std::function<void(const QMenu*, const QString&)> walk = [&](const QMenu* menu, const QString& indent) {
        for (const QAction* a : menu->actions()) {
            // A separator adds one "-" line at the current depth and nothing else.
            if (a->isSeparator()) {
                out << indent + QStringLiteral("-");
                continue;
            }
            QString line = indent + a->text();
            // Only a real key sequence is bracketed. Keys written into the title text, such as
            // "Sinalizar   P", stay part of the title.
            if (!a->shortcut().isEmpty())
                line += QStringLiteral(" [") + a->shortcut().toString() + QStringLiteral("]");
            out << line;
            // Each submenu level adds "> " to the indent, so nested rows stay apart from their
            // parent's rows.
            if (a->menu()) walk(a->menu(), indent + QStringLiteral("> "));
        }
    };
    for (const QAction* top : bar.actions()) {
        // Each top-level title gets a "# " prefix, and its menu is walked from zero indent.
        out << QStringLiteral("# ") + top->text();
        // Every top-level action is taken to have a menu here.
        walk(top->menu(), QString());
    }
    return out;
}

class MenuBarTest : public ::testing::Test {
  protected:
    // Commands are shut down before the model they were built on.
    void TearDown() override {
        commands.shutdown();
        model.shutdown();
    }
    LibraryModel model;
    FakeDesktop desktop;
    // Members are built in declaration order. The model and desktop must exist before the
    // commands, and all of them before the menus that hold them.
    LibraryCommands commands{model, desktop};
    update_test::MemorySettings updateSettings;
    // The updater gets an empty first argument and in-memory settings, so the test writes no real
    // update preferences.
    AppUpdater updater{{}, &updateSettings};
    QMenuBar bar;
    int settingsOpened = 0;
    // The first callback counts how often the settings window is asked for. The view test reads
    // this count after triggering the settings item.
    MenuBar menus{bar, model, commands, desktop, updater, {[this] { ++settingsOpened; }, {}}};
};

TEST_F(MenuBarTest, EveryItemHasItsTitleAndOnlySevenHaveKeys) {
    const QStringList expected = {"# Vantelio",
                                  "Procurar atualizações…",
                                  "-",
                                  "Configuração… [Ctrl+,]",
                                  "-",
                                  "Sair [Ctrl+Q]",
                                  "# Arquivo",
                                  "Abrir pasta… [Ctrl+O]",
                                  "Importar pasta… [Ctrl+Shift+I]",
                                  "Abrir recente",
                                  "Começar a triagem do zero…",
                                  "-",
                                  "Exportar pré-seleção… [Ctrl+Shift+E]",
                                  "Enviar pré-seleção para o Lightroom",
                                  "-",
                                  "Exportar relatório CSV…",
                                  "Gravar estrelas e rejeitadas em XMP (RAW)",
                                  "Copiar nomes da pré-seleção",
                                  "# Foto",
                                  "Sinalizar   P",
                                  "Rejeitar   X",
                                  "Sem bandeira   U",
                                  "Alternar bandeira   `",
                                  "-",
                                  "Estrelas",
                                  "> Sem estrelas   0",
                                  "> ★   1",
                                  "> ★★   2",
                                  "> ★★★   3",
                                  "> ★★★★   4",
                                  "> ★★★★★   5",
                                  "> -",
                                  "> Uma a mais   ]",
                                  "> Uma a menos   [",
                                  "Rótulo de cor",
                                  "> Vermelho   6",
                                  "> Amarelo   7",
                                  "> Verde   8",
                                  "> Azul   9",
                                  "> Roxo",
                                  "> -",
                                  "> Nenhum",
                                  "Limpar todas as marcas",
                                  "Desfazer marca   Ctrl+Z",
                                  "-",
                                  "Avançar automaticamente (ou Caps Lock / Shift)",
                                  "-",
                                  "Mostrar no gerenciador de arquivos [Ctrl+R]",
                                  "# Visualizar",
                                  "Grade   G",
                                  "Lupa   E",
                                  "Comparar   C",
                                  "-",
                                  "Mais zoom [Ctrl+=]",
                                  "Menos zoom [Ctrl+-]",
                                  "Alternar zoom   Espaço / Z",
                                  "Informações na foto   I",
                                  "-",
                                  "Luzes baixas / apagadas   L",
                                  "Tela cheia   F",
                                  "Esconder painéis   Tab",
                                  "Esconder tudo   Shift+Tab",
                                  "-",
                                  "Atalhos de teclado [Ctrl+/]",
                                  "# Regras",
                                  "Abrir AnalysisConfig.json",
                                  "Recarregar configuração",
                                  "-",
                                  "Restaurar configuração padrão"};
    // The whole list is compared in order, so any added, removed, renamed or reordered item fails
    // the test.
    EXPECT_EQ(describe(bar), expected);
    // No item answers to a single key.
    for (QAction* a : menus.actions()) {
        if (a->shortcut().isEmpty()) continue;
        // The first chord of every bound shortcut must carry a modifier. Bare keys such as P or X
        // appear only in titles and are never bound as menu shortcuts.
        EXPECT_NE(a->shortcut()[0].keyboardModifiers(), Qt::NoModifier) << a->text().toStdString();
    }
    EXPECT_EQ(menus.action(MenuCommand::resetMarks)->toolTip(),
              QStringLiteral("Apaga as marcas desta pasta (as fotos não são alteradas)"));
}

TEST_F(MenuBarTest, EnabledStatesFollowTheModel) {
    // Refreshing before each read means the answer reflects the model as it is now, with no wait
    // for a queued update.
    auto enabled = [&](MenuCommand c) {
        menus.refresh();
        return menus.action(c)->isEnabled();
    };
    // Nothing open.
    for (MenuCommand c : {MenuCommand::recentFolders, MenuCommand::resetMarks,
                          MenuCommand::exportPreselection, MenuCommand::sendToLightroom,
                          MenuCommand::saveReport, MenuCommand::writeXMP, MenuCommand::copyNames,
                          MenuCommand::undo, MenuCommand::revealCurrentPhoto, MenuCommand::checkForUpdates})
        EXPECT_FALSE(enabled(c)) << static_cast<int>(c);
    // Opening a folder and picking stay enabled even when there are no photos.
    EXPECT_TRUE(enabled(MenuCommand::openFolder));
    EXPECT_TRUE(enabled(MenuCommand::pick));

    std::vector<PhotoItem> rows = {numberedPhoto(0), numberedPhoto(1), numberedPhoto(2)};
    Access::setItems(model, rows);
    model.setSelection(rows[0].id);
    // Having photos in the current filter is enough to enable export, before anything is picked.
    EXPECT_TRUE(enabled(MenuCommand::exportPreselection));  // the filter's photos are the candidates
    EXPECT_TRUE(enabled(MenuCommand::saveReport));
    EXPECT_TRUE(enabled(MenuCommand::revealCurrentPhoto));
    EXPECT_FALSE(enabled(MenuCommand::writeXMP));
    // With photos but no marks, XMP writing and the reset both stay off.
    EXPECT_FALSE(enabled(MenuCommand::resetMarks));

    // A single rejection enables XMP; marks enable the reset and undo.
    model.reject({rows[1].id});
    EXPECT_TRUE(enabled(MenuCommand::writeXMP));
    EXPECT_TRUE(enabled(MenuCommand::resetMarks));
    // One rejection is enough to make XMP writing, reset and undo available.
    EXPECT_TRUE(enabled(MenuCommand::undo));

    // A running export disables the export, the hand-off and the XMP run (as the toolbar does), not
    // the names.
    model.setIsExporting(true);
    EXPECT_FALSE(enabled(MenuCommand::exportPreselection));
    EXPECT_FALSE(enabled(MenuCommand::sendToLightroom));
    EXPECT_FALSE(enabled(MenuCommand::writeXMP));
    // Copying names stays available while an export runs, and clearing the flag re-enables XMP.
    EXPECT_TRUE(enabled(MenuCommand::copyNames));
    model.setIsExporting(false);
    EXPECT_TRUE(enabled(MenuCommand::writeXMP));

    // The recent list: the submenu and "Limpar menu".
    model.setRecentFolders({QUrl::fromLocalFile(QStringLiteral("/fotos/Casamento"))});
    EXPECT_TRUE(enabled(MenuCommand::recentFolders));
    const QList<QAction*> recent = menus.recentMenu()->actions();
    // Three entries are the folder, a divider and "Limpar menu". The assert stops the test before
    // recent[2] could be out of range.
    ASSERT_EQ(recent.size(), 3);
    // The entry shows the folder's last path part and keeps the full path in its tooltip.
    EXPECT_EQ(recent[0]->text(), QStringLiteral("Casamento"));
    EXPECT_EQ(recent[0]->toolTip(), QStringLiteral("/fotos/Casamento"));
    EXPECT_EQ(recent[2]->text(), QStringLiteral("Limpar menu"));
    recent[2]->trigger();
    EXPECT_TRUE(model.recentFolders().isEmpty());
    // Clearing empties both the model's list and the stored one.
    EXPECT_TRUE(LibraryModel::loadRecentFolders().isEmpty());
    EXPECT_FALSE(enabled(MenuCommand::recentFolders));
}

TEST_F(MenuBarTest, EnabledStatesRefreshOnTheirOwnAfterAChange) {
    std::vector<PhotoItem> rows = {numberedPhoto(0)};
    Access::setItems(model, rows);
    model.setSelection(rows[0].id);
    // No refresh is called here, so processing events is what lets the queued update set the
    // enabled states.
    QCoreApplication::processEvents();
    // Before any mark, undo has nothing to undo.
    EXPECT_FALSE(menus.action(MenuCommand::undo)->isEnabled());
    model.pick({rows[0].id});
    QCoreApplication::processEvents();
    EXPECT_TRUE(menus.action(MenuCommand::undo)->isEnabled());
    EXPECT_TRUE(menus.action(MenuCommand::resetMarks)->isEnabled());
}

TEST_F(MenuBarTest, MarksAdvanceOnlyWithAutomaticAdvanceAndNeverPastTheLastPhoto) {
    std::vector<PhotoItem> rows = {numberedPhoto(0), numberedPhoto(1), numberedPhoto(2)};
    Access::setItems(model, rows);
    model.setSelection(rows[0].id);
    menus.action(MenuCommand::pick)->trigger();
    EXPECT_TRUE(model.items()[0].isPicked);
    // Without automatic advance, marking leaves the selection where it was.
    EXPECT_EQ(model.selection(), rows[0].id);

    menus.refresh();
    menus.action(MenuCommand::autoAdvance)->trigger();
    EXPECT_TRUE(model.autoAdvance());
    menus.action(MenuCommand::reject)->trigger();
    EXPECT_TRUE(model.items()[0].isRejected);
    // With advance on, rejecting photo 0 moves the selection to photo 1.
    EXPECT_EQ(model.selection(), rows[1].id);
    model.setSelection(rows[2].id);
    menus.action(MenuCommand::pick)->trigger();
    EXPECT_TRUE(model.items()[2].isPicked);
    // On the last photo the selection stays put, with no wrap and no clearing.
    EXPECT_EQ(model.selection(), rows[2].id);
    model.setAutoAdvance(false);

    // Nothing selected: nothing changes.
    model.setSelection(std::nullopt);
    const FilterCounts before = model.filterCounts();
    menus.action(MenuCommand::toggleFlag)->trigger();
    // With nothing selected, toggling the flag leaves every filter count unchanged.
    EXPECT_EQ(model.filterCounts(), before);
}

TEST_F(MenuBarTest, ViewItemsSetTheWorkspaceState) {
    WorkspaceState& w = model.workspace();
    menus.action(MenuCommand::zoomIn)->trigger();
    const auto first = w.loupeCommand();
    menus.action(MenuCommand::zoomIn)->trigger();
    ASSERT_TRUE(first && w.loupeCommand());
    EXPECT_EQ(w.loupeCommand()->kind, LoupeCommand::Kind::zoomIn);
    // Each trigger makes a new request id, so two zooms of the same kind still count as two
    // requests.
    EXPECT_NE(w.loupeCommand()->id, first->id);  // two distinct requests

    // The lights item cycles 0 → 2, 1 → 2 and 2 → 0.
    for (const auto& [from, to] : {std::pair{0, 2}, {1, 2}, {2, 0}}) {
        w.setLightsLevel(from);
        menus.action(MenuCommand::fullScreenLights)->trigger();
        EXPECT_EQ(w.lightsLevel(), to);
    }
    menus.action(MenuCommand::compareMode)->trigger();
    EXPECT_EQ(model.viewMode(), DetailMode::compare);
    menus.action(MenuCommand::shortcuts)->trigger();
    EXPECT_TRUE(w.showingShortcuts());
    menus.action(MenuCommand::settings)->trigger();
    // The settings item only calls the fixture's callback, once per trigger.
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(MenuBarTest, RevealItemsShowTheirFileInTheFileManager) {
    std::vector<PhotoItem> rows = {numberedPhoto(7)};
    Access::setItems(model, rows);
    model.setSelection(rows[0].id);
    // The enabled state is set by the coalesced refresh, so the reveal trigger would not act
    // before events run.
    QCoreApplication::processEvents();  // the coalesced refresh enables the item
    menus.action(MenuCommand::revealCurrentPhoto)->trigger();
    ASSERT_EQ(desktop.revealed.size(), 1);
    // Each reveal records one list of paths. Here it is the selected photo's local file.
    EXPECT_EQ(desktop.revealed[0], QStringList{QStringLiteral("/fotos/IMG_7.jpg")});

    QFile::remove(AnalysisStore::configPath());
    menus.action(MenuCommand::revealConfigFile)->trigger();
    // With its file deleted beforehand, revealing the config must write it again before showing
    // it.
    EXPECT_TRUE(QFile::exists(AnalysisStore::configPath()));  // recreated first
    EXPECT_EQ(desktop.revealed.last(), QStringList{AnalysisStore::configPath()});
    // A reveal that succeeds leaves the status line empty.
    EXPECT_FALSE(model.exportStatus()) << "shown: nothing to say";

    // No file manager could show them: the status line says where they are.
    desktop.reveals = false;
    menus.action(MenuCommand::revealCurrentPhoto)->trigger();
    // On failure the status line gives the photo's path instead.
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Não foi possível mostrar o arquivo no gerenciador de "
                                                   "arquivos. Ele está em /fotos/IMG_7.jpg"));
    menus.action(MenuCommand::revealConfigFile)->trigger();
    // The config file's failure message comes from FileReveal::fileNotShown, built from the config
    // path.
    EXPECT_EQ(model.exportStatus(), FileReveal::fileNotShown(AnalysisStore::configPath()));
}

TEST_F(MenuBarTest, RestoringTheDefaultsTakesEffectAtOnce) {
    AnalysisSettings changed = AnalysisStore::currentSettingsCopy();
    changed.ui.windowWidth = 2000;
    // The save must return no value here. Anything else stops the test before restore runs.
    ASSERT_EQ(AnalysisStore::save(changed, AnalysisStore::shared()), std::nullopt);
    menus.action(MenuCommand::restoreDefaultConfig)->trigger();
    EXPECT_EQ(AnalysisStore::currentSettingsCopy().ui.windowWidth,
              AnalysisSettings::defaults().ui.windowWidth);
    // Both the settings copy and the shared store's settings must show the default width right
    // after restore.
    EXPECT_EQ(AnalysisStore::shared().settings().ui.windowWidth, AnalysisSettings::defaults().ui.windowWidth);
}

}  // namespace
