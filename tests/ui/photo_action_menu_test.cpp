/*
 * Tests PhotoActionMenu and PhotoMenuTitles against a fixture model of three photos, with photo 0
 * selected. The titles depend on the photo's marks and on the export mode. Choosing an item acts
 * on the photo the menu was built for and leaves the model's selection on photo 0. Star and label
 * items toggle; the reveal and single-photo export items hand exactly one photo to the fixture's
 * desktop. A menu whose photo has left the library changes nothing and leaves nothing to undo.
 */
#include <gtest/gtest.h>

#include "ui/kit/photo_action_menu.h"
#include "ui/kit/photo_menu_titles.h"
#include "workspace_model_support.h"

namespace {

using namespace workspace_test;

class PhotoActionMenuTest : public ModelFixture {
  protected:
    // Every test starts with three rows and photo 0 selected, so each can check that acting on
    // rows 1 and 2 never moves the selection.
    void SetUp() override {
        ModelFixture::SetUp();
        setRows(model, lettersPhotos(3));
        model.setSelection(photo(0).id);
    }
    // Opens the menu on the photo of `row` (not necessarily the selected one) and chooses `title`.
    void choose(int row, const QString& title) {
        // The menu takes the photo at `row` directly; the model's selection plays no part in which
        // photo it acts on.
        PhotoActionMenu menu(photo(row), context());
        QAction* action = menu.findAction(title);
        // An ASSERT in a helper returns only from `choose`, not from the test. The title is
        // streamed so that a missing item names itself in the failure.
        ASSERT_TRUE(action) << title.toStdString();
        action->trigger();
    }
};

// The titles depend only on the item's marks and the export mode, so they are checked without a
// model.
TEST(PhotoMenuTitles, TitlesFollowTheMarksAndTheExportMode) {
    PhotoItem plain;
    PhotoItem marked;
    // All three marks are set on one item so that every toggle title shows its undo form at once.
    marked.isPicked = true;
    marked.isAIPicked = true;
    marked.isRejected = true;

    const auto a = PhotoMenuTitles::of(plain, ExportMode::copy);
    EXPECT_EQ(a.reveal, "Mostrar no gerenciador de arquivos (Ctrl+R)");
    EXPECT_EQ(a.pick, "Marcar para pré-seleção");
    EXPECT_EQ(a.aiPick, "Marcar na pré-seleção IA");
    EXPECT_EQ(a.reject, "Rejeitar");
    EXPECT_EQ(a.exportThisPhoto, "Copiar só esta foto…");
    EXPECT_EQ(a.sendToLightroom, "Enviar esta foto para o Lightroom…");
    EXPECT_EQ(a.pickAllInFilter, "Selecionar todos deste filtro");
    EXPECT_EQ(a.stars, (std::array<QString, 6>{"Sem estrelas", "★", "★★", "★★★", "★★★★", "★★★★★"}));
    EXPECT_EQ(a.labels,
              (std::array<QString, 5>{"Vermelho (6)", "Amarelo (7)", "Verde (8)", "Azul (9)", "Roxo"}));
    EXPECT_EQ(a.noLabel, "Nenhum");

    // Move mode changes only the export verb; the other titles follow the marks alone.
    const auto b = PhotoMenuTitles::of(marked, ExportMode::move);
    EXPECT_EQ(b.pick, "Tirar da pré-seleção");
    EXPECT_EQ(b.aiPick, "Tirar da pré-seleção IA");
    EXPECT_EQ(b.reject, "Desfazer rejeição");
    EXPECT_EQ(b.exportThisPhoto, "Mover só esta foto…");
}

TEST_F(PhotoActionMenuTest, ActsOnTheClickedPhotoAndLeavesTheSelection) {
    choose(1, "Rejeitar");
    EXPECT_TRUE(photo(1).isRejected);
    EXPECT_FALSE(photo(0).isRejected);
    EXPECT_EQ(model.selection(), photo(0).id);

    choose(1, "Marcar para pré-seleção");
    EXPECT_TRUE(photo(1).isPicked);
    EXPECT_FALSE(photo(1).isRejected) << "picking clears the rejection";
    // A fresh menu is built because titles are read when a menu is made. Photo 1 is now picked and
    // no longer rejected, so the pick title is in its undo form and the reject title is plain
    // again.
    PhotoActionMenu again(photo(1), context());
    EXPECT_TRUE(again.findAction("Tirar da pré-seleção"));
    EXPECT_TRUE(again.findAction("Rejeitar"));

    // The AI pick sets only isAIPicked. canUndo shows that the menu's marks went through the
    // model's undo history.
    choose(2, "Marcar na pré-seleção IA");
    EXPECT_TRUE(photo(2).isAIPicked);
    EXPECT_FALSE(photo(2).isPicked);
    EXPECT_EQ(model.selection(), photo(0).id);
    EXPECT_TRUE(model.canUndo());
}

TEST_F(PhotoActionMenuTest, StarsAndLabelsToggleOnThePhoto) {
    // Choosing the current rating clears it: 3 then 3 gives 0. "Sem estrelas" on an unrated photo
    // stays 0.
    choose(2, "★★★");
    EXPECT_EQ(photo(2).rating, 3);
    choose(2, "★★★");
    EXPECT_EQ(photo(2).rating, 0) << "the current rating's item clears it";
    choose(2, "Sem estrelas");
    EXPECT_EQ(photo(2).rating, 0);

    // Labels toggle the same way. "Nenhum" clears the purple label, and choosing it again on an
    // unlabelled photo leaves it empty.
    choose(1, "Verde (8)");
    EXPECT_EQ(photo(1).colorLabel, ColorLabel::green);
    choose(1, "Verde (8)");
    EXPECT_FALSE(photo(1).colorLabel);
    choose(1, "Roxo");
    choose(1, "Nenhum");
    EXPECT_FALSE(photo(1).colorLabel);
    choose(1, "Nenhum");
    EXPECT_FALSE(photo(1).colorLabel);
}

TEST_F(PhotoActionMenuTest, PickAllInFilterKeepsTheRejectedPhotoRejected) {
    choose(1, "Rejeitar");
    // Pick-all covers the whole filter, yet rejected photo 1 is skipped and stays rejected.
    choose(1, "Selecionar todos deste filtro");
    EXPECT_TRUE(photo(0).isPicked);
    EXPECT_TRUE(photo(2).isPicked);
    EXPECT_TRUE(photo(1).isRejected);
    EXPECT_FALSE(photo(1).isPicked);
}

TEST_F(PhotoActionMenuTest, HandsTheOnePhotoToTheFileManagerAndTheExport) {
    choose(2, "Mostrar no gerenciador de arquivos (Ctrl+R)");
    ASSERT_EQ(desktop.revealed.size(), 1);
    // The reveal gets a one-element list holding photo 2's local path.
    EXPECT_EQ(desktop.revealed[0], QStringList{photo(2).url.toLocalFile()});
    // With reveals off, the fake desktop reports failure, and the model's export status names
    // where the file is.
    desktop.reveals = false;
    choose(2, "Mostrar no gerenciador de arquivos (Ctrl+R)");
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Não foi possível mostrar o arquivo no gerenciador de "
                                                   "arquivos. Ele está em ") +
                                        photo(2).url.toLocalFile());

    // The mode change reaches only menus built afterwards.
    withSettings([](AnalysisSettings& s) { s.export_.mode = ExportMode::move; });
    PhotoActionMenu menu(photo(2), context());
    ASSERT_TRUE(menu.findAction("Mover só esta foto…")) << "the next menu shows the new verb";
    menu.findAction("Mover só esta foto…")->trigger();
    // A single-photo export first asks the fake desktop for a folder, and the selection still
    // stays on photo 0.
    EXPECT_EQ(desktop.folderPanels.size(), 1) << "the export asks for a folder";
    EXPECT_EQ(model.selection(), photo(0).id);
}

TEST_F(PhotoActionMenuTest, APhotoThatLeftTheLibraryIsNotMarked) {
    PhotoActionMenu menu(photo(2), context());
    // The rows are replaced after the menu was built, so photo 2 is gone when its item is
    // triggered.
    setRows(model, lettersPhotos(2));
    menu.findAction("Rejeitar")->trigger();
    for (const PhotoItem& item : model.items()) EXPECT_FALSE(item.isRejected);
    // Nothing was marked, so the undo history stays empty.
    EXPECT_FALSE(model.canUndo());
}

}  // namespace
