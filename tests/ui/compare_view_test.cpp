// The compare view and its cards against a real model and real preview
// loads: the cards of a burst, the preview and focus crops of each card, the
// zoom switch, choosing and resolving with the buttons, and loads that finish
// after the card went away.

#include <gtest/gtest.h>
#include <QContextMenuEvent>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

#include "culling_test_support.h"
#include "ui/culling/compare_view.h"
#include "ui/kit/photo_action_menu.h"
#include "ui/kit/preferences.h"

namespace {

using namespace culling_test;
using library_test::makeGroup;

// Each test owns a temporary folder for real image files and a culling harness; TearDown sets the
// compare zoom preference back to true because toggleZoom writes it to the shared Preferences and
// a later test would otherwise start with the crops row hidden.
class CompareViewTest : public ::testing::Test {
  protected:
    // A 1200 × 800 photo on disk; its analysis measured it at 600 × 400 with
    // one face at (200, 100, 60, 80).
    PhotoItem onDisk(const QString& name, int second, double score) {
        PhotoItem p = photo(name, second, score);
        const QString path = dir.path() + QLatin1Char('/') + name;
        // The file is written at twice the size its analysis reports, so a face in analysis pixels
        // must be scaled by two to land on the decoded preview.
        EXPECT_TRUE(test_support::writeImage(path, test_support::quadrantPattern(1200, 800)));
        p.url = QUrl::fromLocalFile(path);
        FaceMeasurement face;
        face.id = QUuid::createUuid();
        face.pixelBounds = QRectF(200, 100, 60, 80);
        p.analysis->imageSize = QSizeF(600, 400);
        p.analysis->faces = {face};
        return p;
    }
    void loadAll(CompareView& view) {
        // Polls until no card reports loading; a false result from waitUntil fails the test rather
        // than letting it read half-loaded cards.
        EXPECT_TRUE(test_support::waitUntil([&] {
            const auto cards = view.cards();
            return std::none_of(cards.begin(), cards.end(), [](CompareCard* c) { return c->isLoading(); });
        }));
    }
    void TearDown() override { Preferences::shared().setCompareZoomFaces(true); }

    QTemporaryDir dir;
    Culling culling;
};

TEST_F(CompareViewTest, CardsOfABurstLoadTheirPreviewsAndCropTheFaces) {
    PhotoItem a = onDisk("IMG_0001.JPG", 0, 0.6);
    PhotoItem b = onDisk("IMG_0002.JPG", 1, 0.8);
    // A NaN score keeps this photo last in the order and shows the dash on its card.
    PhotoItem c = onDisk("IMG_0003.JPG", 2, std::numeric_limits<double>::quiet_NaN());
    const PhotoGroup burst = makeGroup(PhotoGroupKind::burst, {&a, &b, &c});
    culling.setPhotos({a, b, c}, {burst});
    culling.model.setViewMode(DetailMode::compare);
    culling.model.setSelection(a.id);
    CompareView view(culling.services());
    view.resize(1400, 900);
    view.show();
    loadAll(view);

    ASSERT_EQ(view.cards().size(), 3u);
    EXPECT_EQ(view.title(), QStringLiteral("Rajada · 3 fotos"));
    EXPECT_EQ(view.caption(), QStringLiteral("Grupo 1 de 1"));
    EXPECT_EQ(view.keyHint(), QStringLiteral("1–3"));
    CompareCard* best = view.cards()[0];
    // Cards run by score: b at 0.8, then a at 0.6, then c whose score is not a number.
    EXPECT_EQ(best->photoID(), b.id) << "highest score first";
    EXPECT_EQ(best->badgeLabel(), QStringLiteral("Sugestão do app"));
    EXPECT_EQ(best->chooseTitle(), QStringLiteral("Ficar com esta"));
    EXPECT_EQ(best->scoreText(), QStringLiteral("80"));
    EXPECT_EQ(view.cards()[2]->scoreText(), QStringLiteral("–")) << "a score that is not a number";

    // The preview is the photo at full size; the face, scaled twice, grown by
    // 0.3 of its longer side: (400, 200, 120, 160) → (352, 152, 216, 256).
    for (CompareCard* card : view.cards()) {
        EXPECT_EQ(card->preview().size(), QSize(1200, 800));
        ASSERT_EQ(card->crops().size(), 1u);
        EXPECT_EQ(card->crops()[0].label, QStringLiteral("rosto"));
        // Traced: the face (200, 100, 60, 80) doubles to (400, 200, 120, 160); its longer side 160
        // times 0.3 is 48, taken off x and y and added twice to each size: 400 − 48 = 352, 200 −
        // 48 = 152, 120 + 96 = 216, 160 + 96 = 256.
        EXPECT_EQ(card->crops()[0].image.size(), QSize(216, 256));
        EXPECT_TRUE(card->showsCropsRow());
    }

    // The switch hides the crops row without loading again.
    const int decodes = culling.previews.decodeCount();
    view.toggleZoom();
    EXPECT_FALSE(Preferences::shared().compareZoomFaces());
    EXPECT_EQ(view.hint(),
              QStringLiteral("Ligue o zoom no foco para ver os rostos (ou o centro) ampliados."));
    for (CompareCard* card : view.cards()) {
        EXPECT_FALSE(card->showsCropsRow());
        // The crops stay in memory while hidden, which is why turning the switch back on needs no
        // new decode.
        EXPECT_EQ(card->crops().size(), 1u);
    }
    view.toggleZoom();
    EXPECT_TRUE(view.cards()[1]->showsCropsRow());
    EXPECT_EQ(culling.previews.decodeCount(), decodes);
}

TEST_F(CompareViewTest, ChoosingAndResolvingWithTheButtons) {
    PhotoItem a = photo("IMG_0001.JPG", 0, 0.6);
    PhotoItem b = photo("IMG_0002.JPG", 1, 0.8);
    PhotoItem c = photo("IMG_0003.JPG", 2, 0.7);
    PhotoItem next = photo("IMG_0009.JPG", 9, 0.7);
    PhotoItem after = photo("IMG_0010.JPG", 10, 0.7);
    const PhotoGroup burst = makeGroup(PhotoGroupKind::burst, {&a, &b, &c}, &b);
    const PhotoGroup pair = makeGroup(PhotoGroupKind::duplicate, {&next, &after});
    culling.setPhotos({a, b, c, next, after}, {burst, pair});
    culling.model.setViewMode(DetailMode::compare);
    culling.model.setSelection(a.id);
    CompareView view(culling.services());
    view.resize(1000, 800);
    view.show();
    ASSERT_EQ(view.cards().size(), 3u);

    // W = 1000: three cards share it; a click on a card only selects its photo.
    const int width = view.cards()[0]->width();
    // The same 32 and 28 as the presenter's card width, taken from the cards' grandparent width
    // and split three ways; one pixel of slack allows for rounding to whole pixels.
    EXPECT_NEAR(width, (view.cards()[0]->parentWidget()->parentWidget()->width() - 32 - 28) / 3.0, 1.0);
    CompareCard* third = view.cards()[2];
    // With b at 0.8, c at 0.7 and a at 0.6, the third card holds a.
    ASSERT_EQ(third->photoID(), a.id) << "cards by score: b, c, a";
    QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(culling.model.selection(), third->photoID());
    // No undo step means the click marked nothing.
    EXPECT_FALSE(culling.model.canUndo());

    // A secondary click opens the menu of that card's photo, which marks it
    // without moving the selection.
    CompareCard* second = view.cards()[1];
    QContextMenuEvent menuClick(QContextMenuEvent::Mouse, QPoint(20, 20),
                                second->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(second, &menuClick);
    auto* menu = view.findChild<PhotoActionMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->findAction(QStringLiteral("Rejeitar")), nullptr);
    menu->findAction(QStringLiteral("Rejeitar"))->trigger();
    menu->close();
    EXPECT_TRUE(culling.item(second->photoID()).isRejected);
    // The card whose menu was used is c; rejecting it leaves the selection on a, the card clicked
    // before.
    EXPECT_EQ(culling.model.selection(), third->photoID());

    // Its button chooses it: the best card stops looking suggested but keeps its badge.
    third->chooseClicked();
    EXPECT_EQ(third->badgeLabel(), QStringLiteral("Escolhida"));
    EXPECT_EQ(third->chooseTitle(), QStringLiteral("Escolhida · tirar"));
    EXPECT_EQ(view.cards()[0]->badgeLabel(), QStringLiteral("Sugestão do app"));
    EXPECT_EQ(view.cards()[0]->chooseTitle(), QStringLiteral("Escolher"));
    // With a chosen the resolve action keeps the chosen photos and rejects the rest.
    EXPECT_EQ(view.resolveTitle(), QStringLiteral("Ficar com as escolhidas e rejeitar as outras"));
    EXPECT_EQ(view.cards().size(), 3u) << "choosing keeps the cards";

    // Keeps the chosen a, rejects b and c, then selects the first photo of the next group, the
    // duplicate pair.
    view.resolve();
    EXPECT_TRUE(culling.item(a.id).isPicked);
    EXPECT_TRUE(culling.item(b.id).isRejected);
    EXPECT_TRUE(culling.item(c.id).isRejected);
    EXPECT_EQ(culling.model.selection(), next.id);
    ASSERT_EQ(view.cards().size(), 2u) << "the next group is compared";
    EXPECT_EQ(view.title(), QStringLiteral("Duplicata · 2 fotos"));

    // Nothing selected: the placeholder and a disabled resolve button.
    culling.model.setSelection(std::nullopt);
    EXPECT_TRUE(view.showsPlaceholder());
    EXPECT_FALSE(view.canResolve());
    EXPECT_EQ(view.title(), QStringLiteral("Comparar"));
    EXPECT_EQ(view.resolveTitle(), QStringLiteral("Ficar com a melhor"));
    EXPECT_EQ(view.keyHint(), QStringLiteral("1"));
    view.nextGroup();  // usable, does nothing
    EXPECT_EQ(culling.model.selection(), std::nullopt);
}

TEST_F(CompareViewTest, AnUnreadableFileIsCroppedFromThePlaceholderAndALateLoadIsDropped) {
    PhotoItem gone = photo("missing.JPG", 0, 0.5);
    gone.url = QUrl::fromLocalFile(dir.path() + QStringLiteral("/missing.JPG"));
    // Without analysis the card has no faces to crop and no score to show.
    gone.analysis.reset();
    PhotoItem real = onDisk("IMG_0002.JPG", 1, 0.5);
    culling.setPhotos({gone, real});
    culling.model.setViewMode(DetailMode::compare);
    culling.model.setSelection(gone.id);
    {
        CompareView view(culling.services());
        view.resize(1000, 800);
        view.show();
        loadAll(view);
        ASSERT_EQ(view.cards().size(), 2u) << "the photo and the next one";
        CompareCard* card = view.cards()[0];
        // The missing file leaves the preview null, yet one crop is still taken from the centre of
        // the placeholder.
        EXPECT_TRUE(card->preview().isNull());
        ASSERT_EQ(card->crops().size(), 1u);
        EXPECT_EQ(card->crops()[0].label, QStringLiteral("centro"))
            << "no analysis: the centre of the placeholder";
        EXPECT_TRUE(card->scoreText().isEmpty()) << "no analysis, no score";
    }
    // A view hidden before its loads finished stores nothing.
    CompareView view(culling.services());
    view.show();
    ASSERT_EQ(view.cards().size(), 2u);
    // Hidden right after show, before any load finished; settle then lets pending work complete,
    // and the checks below expect every card to have stored neither preview nor crops.
    view.hide();
    culling.settle();
    for (CompareCard* card : view.cards()) {
        EXPECT_TRUE(card->preview().isNull());
        EXPECT_TRUE(card->crops().empty());
    }
}

}  // namespace
