// The culling summary card (figures, buttons, the clipboard image) and the
// lights-out view (veil, margins, the preview by ticket, the information
// panel, the whole main window covered) against a real model.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include "culling_test_support.h"
#include "ui/culling/culling_key_monitor.h"
#include "ui/culling/lights_out_view.h"
#include "ui/culling/summary_card.h"
#include "ui/culling/summary_view.h"
#include "ui/kit/color.h"
#include "ui/main_window/main_toolbar.h"
#include "ui/main_window/main_window.h"

namespace {

using namespace culling_test;

// Rows 0 and 1 are picked, rows 1 and 2 rejected, rows 3 and 4 unmarked. Kept is 1 (row 0 only)
// and rejected is 2 (rows 1 and 2), so a photo with both marks counts as rejected, not kept. The
// send button's text carries the kept count.
TEST(SummaryCard, CountsWhatASendTakesAndFollowsTheModel) {
    Culling culling;
    std::vector<PhotoItem> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(photo(QStringLiteral("IMG_%1.JPG").arg(i), i));
    rows[0].isPicked = true;
    rows[1].isPicked = true;
    rows[1].isRejected = true;  // both marks: not kept
    rows[2].isRejected = true;
    culling.setPhotos(rows);
    SummaryView view(culling.services());
    view.resize(1000, 900);
    view.show();
    SummaryCard& card = view.card();

    EXPECT_EQ(card.content().kept, 1);
    EXPECT_EQ(card.content().rejected, 2);
    EXPECT_EQ(card.headerText(), QStringLiteral("Triagem em andamento · Vantelio"));
    QAbstractButton* send = card.button(QStringLiteral("Enviar as 1 ao Lightroom"));
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->isEnabled());
    // The send button is disabled while the model reports an export, and enabled again afterwards.
    culling.model.setIsExporting(true);
    EXPECT_FALSE(send->isEnabled()) << "during an export";
    culling.model.setIsExporting(false);

    // A mark made elsewhere shows at once.
    culling.model.pick({rows[3].id, rows[4].id});
    EXPECT_EQ(card.content().kept, 3);
    EXPECT_EQ(send->text(), QStringLiteral("Enviar as 3 ao Lightroom"));
    // Removing the marks from rows 0, 3 and 4 leaves kept at 0. Row 1 still has both marks and so
    // does not count, which disables the send button.
    culling.model.unflag({rows[0].id, rows[3].id, rows[4].id});
    EXPECT_FALSE(send->isEnabled()) << "nothing kept";

    culling.model.workspace().setShowingSummary(true);
    // The back button clears the workspace's showingSummary flag.
    QTest::mouseClick(card.button(QStringLiteral("Voltar à triagem")), Qt::LeftButton);
    EXPECT_FALSE(culling.model.workspace().showingSummary());
}

TEST(SummaryCard, CopiesItselfWithoutItsActionsAtTwiceTheScale) {
    Culling culling;
    std::vector<PhotoItem> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back(photo(QStringLiteral("IMG_%1.JPG").arg(i), i));
        rows.back().isPicked = true;
    }
    culling.setPhotos(rows);
    SummaryView view(culling.services());
    view.resize(1000, 900);
    view.show();
    // Eight picked photos give six strip rows.
    EXPECT_EQ(view.card().content().stripRows.size(), 6u);
    // No button of the action row is squeezed under its text.
    for (const QString& text :
         {QStringLiteral("Enviar as 8 ao Lightroom"), QStringLiteral("Copiar esta imagem"),
          QStringLiteral("Relatório CSV"), QStringLiteral("Voltar à triagem")}) {
        const QAbstractButton* button = view.card().button(text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        EXPECT_GE(button->width(), button->sizeHint().width()) << text.toStdString();
    }

    // The copy lands in the test desktop's clipboard: 1840 physical pixels wide at ratio 2, which
    // is 920 logical pixels. The model's export status reports the copy.
    QTest::mouseClick(view.card().button(QStringLiteral("Copiar esta imagem")), Qt::LeftButton);
    ASSERT_TRUE(culling.desktop.clipboardImage.has_value());
    const QImage& image = *culling.desktop.clipboardImage;
    EXPECT_EQ(image.width(), 1840);
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(culling.model.exportStatus(),
              QStringLiteral("Imagem do resumo copiada. Cole onde quiser (Ctrl+V)."));

    // The same card without its action row, 30 around it on the canvas.
    SummaryCard bare(culling.services(), false);
    EXPECT_EQ(bare.button(QStringLiteral("Copiar esta imagem")), nullptr);
    bare.setFixedWidth(SummaryCard::kImageWidth);
    bare.adjustSize();
    EXPECT_EQ(image.height(), 2 * (bare.height() + 60));
    EXPECT_LT(image.height(), 2 * (view.card().height() + 60)) << "shorter than the card with its buttons";
    // Pixel (4, 4) lies in the 30-pixel margin, so it must be nearly the canvas colour (distance
    // under 6).
    EXPECT_LT(ui_test::colorDistance(image.pixelColor(4, 4), Color::canvas()), 6);
}

TEST(SummaryCard, TheReassuranceStaysOnOneLineBesideOrUnderTheButtons) {
    Culling culling;
    std::vector<PhotoItem> rows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(photo(QStringLiteral("IMG_%1.JPG").arg(i), i));
        rows.back().isPicked = true;
    }
    culling.setPhotos(rows);
    // The card at its widest (860) and narrower, then alone on a row wide enough for all.
    const struct {
        int width;
        bool beside;
    } cases[] = {{1280, false}, {900, false}, {1800, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        SummaryView view(culling.services());
        SummaryCard wide(culling.services(), true);
        // Both cards are built on every pass, but only the one this reference picks is shown and
        // checked.
        SummaryCard& card = c.beside ? wide : view.card();
        if (c.beside) {
            // heightForWidth gives the standalone card the height its content needs at that width.
            wide.resize(c.width, wide.heightForWidth(c.width));
            wide.show();
        } else {
            view.resize(c.width, 900);
            view.show();
        }
        QCoreApplication::processEvents();
        QLabel* note = nullptr;
        for (QLabel* label : card.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Nada foi apagado do seu disco.")) note = label;
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(note->isVisible());
        const QAbstractButton* last = card.button(QStringLiteral("Voltar à triagem"));
        ASSERT_NE(last, nullptr);
        EXPECT_GE(last->width(), last->sizeHint().width());
        // One line, never cut.
        EXPECT_GE(note->width(), note->sizeHint().width());
        // Less than two line spacings of height means the note takes a single line.
        EXPECT_LT(note->height(), 2 * note->fontMetrics().lineSpacing());
        // Both boxes are mapped into card coordinates, because the note and the button may have
        // different parents.
        const QRect noteBox(note->mapTo(&card, QPoint(0, 0)), note->size());
        const QRect lastBox(last->mapTo(&card, QPoint(0, 0)), last->size());
        EXPECT_LE(noteBox.right(), card.width());
        if (c.beside) {
            EXPECT_GE(noteBox.left(), lastBox.right() + 12);
            EXPECT_NEAR(noteBox.center().y(), lastBox.center().y(), 2);
        } else {
            EXPECT_GT(noteBox.top(), lastBox.bottom());
            EXPECT_EQ(
                noteBox.left(),
                card.button(QStringLiteral("Enviar as 3 ao Lightroom"))->mapTo(&card, QPoint(0, 0)).x());
        }
    }
}

class LightsOutTest : public ::testing::Test {
  protected:
    // Writes a quadrant-pattern image of the given size into the temporary folder and points the
    // photo's url at it, so the view loads real pixels from disk.
    PhotoItem onDisk(const QString& name, int second, int width, int height) {
        PhotoItem p = photo(name, second);
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(test_support::writeImage(path, test_support::quadrantPattern(width, height)));
        p.url = QUrl::fromLocalFile(path);
        return p;
    }
    QTemporaryDir dir;
    // Members are destroyed in reverse order, so culling goes before the temporary folder is
    // removed.
    Culling culling;
};

TEST_F(LightsOutTest, VeilAndMarginFollowTheLevel) {
    PhotoItem a = onDisk("A.JPG", 0, 400, 300);
    culling.setPhotos({a});
    culling.model.setSelection(a.id);
    LightsOutView view(culling.services());
    view.resize(1000, 700);
    // Renders the view over a white image and reads the red channel at (2, 2), where only the veil
    // covers the white.
    const auto veilRed = [&] {
        QImage shot(view.size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return shot.pixelColor(2, 2).red();
    };
    const struct {
        int level;
        double veil;
        int margin;
    } cases[] = {{1, 0.82, 60}, {2, 1.0, 24}};
    for (const auto& c : cases) {
        culling.model.workspace().setLightsLevel(c.level);
        EXPECT_EQ(LightsOutView::veilOpacity(c.level), c.veil);
        EXPECT_EQ(LightsOutView::margin(c.level), c.margin);
        // The photo fits inside the margin: 4:3 in 880 × 580 (level 1) is limited by the height.
        const QRectF photo = view.photoRect();
        EXPECT_NEAR(photo.top(), c.margin, 0.5);
        EXPECT_NEAR(photo.height(), 700 - 2 * c.margin, 0.5);
        const int expected = static_cast<int>(std::round(255 * (1 - c.veil)));
        EXPECT_NEAR(veilRed(), expected, 2) << "the interface shows faintly at level 1 only";
        // Lights back on: while the layer fades out, the view keeps the level it showed.
        culling.model.workspace().setLightsLevel(0);
        EXPECT_EQ(view.photoRect(), photo) << "the photo stays in place during the fade-out";
        EXPECT_NEAR(veilRed(), expected, 2) << "the veil keeps its darkness during the fade-out";
    }
    culling.model.workspace().setLightsLevel(1);
    // At level 1 a click on the veil at (3, 3) sets the level back to 0.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(culling.model.workspace().lightsLevel(), 0) << "a click on the veil turns the lights on";
}

TEST_F(LightsOutTest, ThePreviewFollowsTheSelectionAndALateOneIsDropped) {
    PhotoItem a = onDisk("A.JPG", 0, 640, 480);
    // B is portrait (480 × 640) and has its capture date cleared, so the preview's size tells
    // which photo is shown.
    PhotoItem b = onDisk("B.JPG", 1, 480, 640);
    b.capturedAt.reset();
    culling.setPhotos({a, b});
    culling.model.setSelection(a.id);
    culling.model.workspace().setLightsLevel(2);
    LightsOutView view(culling.services());
    view.resize(800, 600);
    view.show();
    // Before a's load could be delivered the selection moves on: a's preview never shows.
    culling.model.setSelection(b.id);
    // The first preview to appear must be B's. After settle, which lets A's load finish, it is
    // still B's, so a load for a photo no longer selected is ignored.
    EXPECT_TRUE(test_support::waitUntil([&] { return !view.preview().isNull(); }));
    EXPECT_EQ(view.preview().size(), QSize(480, 640));
    culling.settle();
    EXPECT_EQ(view.preview().size(), QSize(480, 640)) << "a's late preview was dropped";

    // The information panel: name and verdict, no time for a photo without a date.
    EXPECT_TRUE(view.infoLines().isEmpty());
    culling.model.workspace().setShowsLoupeInfo(true);
    EXPECT_EQ(view.infoLines(), (QStringList{QStringLiteral("B.JPG"), culling.item(b.id).verdictText()}));
    culling.model.setSelection(a.id);
    EXPECT_EQ(view.infoLines().size(), 3);

    // Back to a: its preview is in the cache now and shows at once.
    EXPECT_TRUE(test_support::waitUntil([&] { return view.preview().size() == QSize(640, 480); }));
    culling.model.setSelection(std::nullopt);
    EXPECT_TRUE(view.infoLines().isEmpty()) << "no photo: only the veil";
}

TEST_F(LightsOutTest, CoversTheWholeMainWindowToolbarAndMenuBarIncluded) {
    PhotoItem a = onDisk("A.JPG", 0, 400, 300);
    culling.setPhotos({a});
    culling.model.setSelection(a.id);
    // The key monitor and the lights-out view are installed into the content, and the menu is
    // added afterwards.
    MainWindow window(culling.model, culling.commands, nullptr, {});
    ContentView& content = *window.content();
    content.setKeyMonitor(new CullingKeyMonitor(culling.model, culling.commands.folders()));
    content.setLightsOutView(new LightsOutView(culling.services()));
    window.menuBar()->addMenu(QStringLiteral("Arquivo"));  // made after the content, as the application does
    window.resize(1200, 800);
    window.show();
    QWidget* layer = content.lightsLayer();
    auto* view = layer->findChild<LightsOutView*>();
    ASSERT_NE(view, nullptr);
    WorkspaceState& workspace = culling.model.workspace();
    // Covered means the layer is visible, parented directly to the window, fills the window's
    // rect, and has the view filling the layer.
    const auto covered = [&] {
        return layer->isVisible() && layer->parentWidget() == &window && layer->geometry() == window.rect() &&
               view->geometry() == layer->rect();
    };
    // A part is under the layer when the window's child at the part's centre is the layer itself
    // or one of its descendants.
    const auto onTop = [&](QWidget* part) {
        QWidget* hit = window.childAt(part->mapTo(&window, part->rect().center()));
        return hit == layer || layer->isAncestorOf(hit);
    };

    // L twice: low, then out; the layer covers the window at both levels.
    for (int level : {1, 2}) {
        // Each L press raises the level by one, first to 1, then to 2.
        press(&window, Qt::Key_L, X11::l, QStringLiteral("l"));
        EXPECT_EQ(workspace.lightsLevel(), level);
        EXPECT_TRUE(covered()) << level;
        EXPECT_TRUE(onTop(content.toolbar())) << "over the toolbar";
        EXPECT_TRUE(onTop(window.menuBar())) << "over the menu bar";
    }
    window.resize(900, 640);
    // Waits, because the layer's geometry follows the resize only after events are processed. The
    // photo's top then sits at the level-2 margin from the window's edge.
    EXPECT_TRUE(QTest::qWaitFor(covered, 30000)) << "follows the window's size";
    EXPECT_NEAR(view->photoRect().top(), LightsOutView::margin(2), 0.5)
        << "the margin from the window's edge";

    press(&window, Qt::Key_Escape, X11::escape);
    EXPECT_EQ(workspace.lightsLevel(), 0);
    // Escape sets level 0 at once, but the layer hides only after its fade, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return layer->isHidden(); }, 30000)) << "gone after the fade";

    // A click where the toolbar is, on the veil, turns the lights back on.
    workspace.setLightsLevel(1);
    EXPECT_TRUE(covered());
    MainToolbar* toolbar = content.toolbar();
    // The toolbar's centre is mapped through global coordinates into the view, so the click lands
    // on the veil over the toolbar.
    QTest::mouseClick(view, Qt::LeftButton, {},
                      view->mapFromGlobal(toolbar->mapToGlobal(toolbar->rect().center())));
    EXPECT_EQ(workspace.lightsLevel(), 0);
}

}  // namespace
