// The photo grid against a real model: cells where the column rule puts
// them, thumbnails by ticket (a row given another photo never shows the
// previous photo's late thumbnail), clicks, scrolling to the selection, the
// options bar repairing the selection, the action bar, the stored size, and
// what screen readers see of the cells.

#include <gtest/gtest.h>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSemaphore>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include "culling_test_support.h"
#include "library/file_url.h"
#include "support/wait_until.h"
#include "ui/culling/grid_action_bar.h"
#include "ui/culling/grid_options_bar.h"
#include "ui/culling/photo_grid_view.h"
#include "ui/kit/action_chip.h"
#include "ui/kit/photo_action_menu.h"
#include "ui/kit/photo_list_model.h"
#include "ui/kit/rating_stars.h"
#include "ui/kit/sideways_scroll_area.h"

namespace {

using namespace culling_test;

// A uniform 64×48 image means the centre pixel of a cell identifies which thumbnail was painted
// there, however the grid scales it.
QImage solid(const QColor& color) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The colour at the centre of a cell's square, as the grid draws it.
QColor squareCentre(PhotoGrid& grid, int row) {
    // squareRect is in content coordinates, so the vertical scroll value is subtracted to reach
    // the point in the grabbed viewport.
    const QImage shot = grid.viewport()->grab().toImage();
    const QPointF centre =
        grid.geometryNow().squareRect(row).center() - QPointF(0, grid.verticalScrollBar()->value());
    return shot.pixelColor(centre.toPoint());
}

// Three rounds of waiting for the source's work and delivering posted events, so finished
// thumbnails reach the grid before the colours are read.
void settle(ThumbnailSource& source) {
    for (int i = 0; i < 3; ++i) {
        source.waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Names are zero-padded to four digits (IMG_0000.JPG … IMG_0199.JPG), which the accessibility test
// matches by name.
std::vector<PhotoItem> numbered(int n) {
    std::vector<PhotoItem> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(photo(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')), i));
    return rows;
}

TEST(PhotoGridView, AReusedRowNeverShowsTheLateThumbnailOfItsPreviousPhoto) {
    QSemaphore releaseA;
    const QUrl aUrl = QUrl::fromLocalFile(QStringLiteral("/fotos/A.JPG"));
    Culling culling([&](const QUrl& url) {
        if (url == aUrl) {
            // Every request for A blocks here. Row 0 asks once before the re-sort and row 1 asks
            // again after it, so two permits are released later.
            releaseA.acquire();
            return solid(Qt::red);
        }
        return solid(Qt::blue);
    });
    PhotoItem a = photo("A.JPG", 0, 0.2);
    PhotoItem b = photo("B.JPG", 1, 0.9);
    culling.setPhotos({a, b});
    // With bursts unstacked, each photo has its own cell and rows map one to one onto photos.
    culling.model.setGridStacksBursts(false);
    culling.model.setViewMode(DetailMode::grid);
    PhotoGridView view(culling.model, culling.source);
    view.resize(900, 600);
    view.show();
    PhotoGrid& grid = view.grid();

    ASSERT_EQ(grid.photoList().photo(0)->id, a.id);
    (void)squareCentre(grid, 0);  // row 0 asks for A, whose thumbnail is slow
    // Best first: row 0 now shows B while A's thumbnail is still on its way.
    culling.model.setGridSortsByScore(true);
    ASSERT_EQ(grid.photoList().photo(0)->id, b.id);
    (void)squareCentre(grid, 0);  // and row 1 asks for A anew
    // Both blocked loads finish now. The first was requested for row 0 while that row held A, so a
    // grid matching results by row would paint red over B.
    releaseA.release(2);          // both of A's thumbnails arrive now
    settle(culling.source);

    const QColor first = squareCentre(grid, 0);
    // A distance under 40 counts as the expected colour; over 200 rules out the other one.
    EXPECT_LT(ui_test::colorDistance(first, QColor(Qt::blue)), 40) << "row 0 shows B's thumbnail";
    EXPECT_GT(ui_test::colorDistance(first, QColor(Qt::red)), 200) << "never A's late one";
    EXPECT_LT(ui_test::colorDistance(squareCentre(grid, 1), QColor(Qt::red)), 40) << "A in its new row";
}

TEST(PhotoGridView, CellsFollowTheColumnRuleAndClicksSelectAndOpen) {
    Culling culling([](const QUrl&) { return solid(Qt::darkGreen); });
    culling.setPhotos(numbered(30));
    culling.model.setViewMode(DetailMode::grid);
    PhotoGridView view(culling.model, culling.source);
    view.resize(1000, 700);
    view.show();
    PhotoGrid& grid = view.grid();
    const GridGeometry g = grid.geometryNow();
    // The column count must equal that of a GridGeometry built for the viewport width with a 190
    // minimum. The cell then stretches from 190 up to 285 (1.5 × 190) to fill the row.
    EXPECT_EQ(g.columns(), GridGeometry(grid.viewport()->width(), 190, 0, false).columns());
    EXPECT_GE(g.cellWidth(), 190);
    EXPECT_LE(g.cellWidth(), 285);

    const QModelIndex sixth = grid.photoList().index(5);
    const QRect cell = grid.visualRect(sixth);
    EXPECT_EQ(grid.indexAt(cell.center()), sixth);
    // A single click only selects and keeps the grid. The double click on row 7 selects it and
    // switches to loupe.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(culling.model.selection(), grid.photoList().photo(5)->id);
    EXPECT_EQ(culling.model.viewMode(), DetailMode::grid);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                       grid.visualRect(grid.photoList().index(7)).center());
    EXPECT_EQ(culling.model.selection(), grid.photoList().photo(7)->id);
    EXPECT_EQ(culling.model.viewMode(), DetailMode::loupe);
}

TEST(PhotoGridView, ASecondaryClickOpensTheMenuOfThePhotoUnderIt) {
    Culling culling([](const QUrl&) { return solid(Qt::darkGreen); });
    culling.setPhotos(numbered(6));
    culling.model.setViewMode(DetailMode::grid);
    PhotoGridView view(culling.services());
    view.resize(1000, 700);
    view.show();
    PhotoGrid& grid = view.grid();
    const QUuid first = grid.photoList().photo(0)->id;
    const QUuid fourth = grid.photoList().photo(3)->id;
    culling.model.setSelection(first);

    const QPoint at = grid.visualRect(grid.photoList().index(3)).center();
    // A mouse-reason context-menu event at the centre of row 3's cell, with both its local and
    // global positions.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &event);
    // The menu the grid opens becomes a child of the view, which is how the test reaches it.
    auto* menu = view.findChild<PhotoActionMenu*>();
    ASSERT_NE(menu, nullptr);
    QAction* reject = menu->findAction(QStringLiteral("Rejeitar"));
    ASSERT_NE(reject, nullptr);
    reject->trigger();
    EXPECT_TRUE(culling.item(fourth).isRejected);
    EXPECT_FALSE(culling.item(first).isRejected);
    EXPECT_EQ(culling.model.selection(), first) << "the menu never moves the selection";
    menu->close();
}

TEST(PhotoGridView, ScrollsToAPhotoSelectedElsewhereAndNotToAHiddenOne) {
    Culling culling([](const QUrl&) { return solid(Qt::gray); });
    std::vector<PhotoItem> rows = numbered(200);
    // Photo 150 is rejected and the grid hides rejected photos, so it has no cell at all.
    rows[150].isRejected = true;
    const QUuid hidden = rows[150].id;
    culling.setPhotos(rows);
    culling.model.setGridHidesRejected(true);
    culling.model.setViewMode(DetailMode::grid);
    PhotoGridView view(culling.model, culling.source);
    view.resize(1000, 600);
    view.show();
    PhotoGrid& grid = view.grid();
    QScrollBar* bar = grid.verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);

    // The scroll is animated; a loaded machine can stretch its 0.15 s.
    auto* scroll = grid.findChild<QPropertyAnimation*>();
    ASSERT_NE(scroll, nullptr);
    const QUuid far = grid.photoList().photo(120)->id;
    culling.model.setSelection(far);
    // Waits up to 10000 ms for the scroll bar to have moved and the animation to have stopped.
    // Checking the value alone could read a position mid-animation.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return bar->value() > 0 && scroll->state() == QAbstractAnimation::Stopped; }, 10000));
    const QRect cell = grid.visualRect(grid.photoList().index(120));
    // The scroll stops once the whole cell of row 120 lies inside the viewport.
    EXPECT_TRUE(grid.viewport()->rect().contains(cell)) << "just far enough to show the cell";
    const int there = bar->value();
    EXPECT_GT(there, 0);

    // Selecting a photo with no cell must start no animation and leave the scroll position where
    // it was.
    culling.model.setSelection(hidden);
    test_support::drainEvents();
    EXPECT_EQ(scroll->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(bar->value(), there) << "a photo the grid hides scrolls nothing";
}

TEST(PhotoGridView, OptionsRepairTheSelectionAndEmptyTheGrid) {
    Culling culling([](const QUrl&) { return solid(Qt::gray); });
    PhotoItem r = photo("IMG_0001.JPG", 0);
    PhotoItem s = photo("IMG_0002.JPG", 1);
    PhotoItem t = photo("IMG_0003.JPG", 2);
    r.isRejected = true;
    const PhotoGroup burst = library_test::makeGroup(PhotoGroupKind::burst, {&r, &s});
    // Rows run t, r, s; r is rejected and shares a burst with s.
    culling.setPhotos({t, r, s}, {burst});
    culling.model.setViewMode(DetailMode::grid);
    culling.model.setGridStacksBursts(false);
    culling.model.setSelection(r.id);
    PhotoGridView view(culling.model, culling.source);
    view.resize(900, 600);
    view.show();
    GridOptionsBar& options = view.optionsBar();

    QTest::mouseClick(options.chip(QStringLiteral("Esconder rejeitadas")), Qt::LeftButton);
    EXPECT_TRUE(culling.model.gridHidesRejected());
    // When rejected photos are hidden while r is selected, the selection moves to s, the first
    // visible photo of r's burst, and not to t, the first row.
    EXPECT_EQ(culling.model.selection(), s.id) << "the first visible photo of the rejected photo's group";

    ActionChip* stacks = options.chip(QStringLiteral("Rajadas empilhadas"));
    EXPECT_TRUE(stacks->detailLabel()->isHidden());
    QTest::mouseClick(stacks, Qt::LeftButton);
    // The detail label appears only once stacking is on.
    EXPECT_FALSE(stacks->detailLabel()->isHidden()) << "só a melhor aparece";

    // No photo has a problem: the grid empties, the selection goes, the count says 0.
    QTest::mouseClick(options.chip(QStringLiteral("Só com problema")), Qt::LeftButton);
    EXPECT_TRUE(view.showsPlaceholder());
    EXPECT_EQ(culling.model.selection(), std::nullopt);
    EXPECT_EQ(view.actionBar().countLabel()->text(), QStringLiteral("0 na grade"));
    QTest::mouseClick(options.chip(QStringLiteral("Só com problema")), Qt::LeftButton);
    EXPECT_FALSE(view.showsPlaceholder());
    // The count is 2, not 3, because rejected r is still hidden.
    EXPECT_EQ(view.actionBar().countLabel()->text(), QStringLiteral("2 na grade"));

    // The sort chips are a pair; sorting does not repair the selection.
    culling.model.setSelection(std::nullopt);
    QTest::mouseClick(options.chip(QStringLiteral("Melhores primeiro")), Qt::LeftButton);
    EXPECT_TRUE(culling.model.gridSortsByScore());
    EXPECT_TRUE(options.chip(QStringLiteral("Melhores primeiro"))->isActive());
    EXPECT_FALSE(options.chip(QStringLiteral("Hora da foto"))->isActive());
    EXPECT_EQ(culling.model.selection(), std::nullopt);
}

TEST(PhotoGridView, ActionBarMarksTheSelectedPhotoAndCounts) {
    Culling culling([](const QUrl&) { return solid(Qt::gray); });
    std::vector<PhotoItem> rows = numbered(1234);
    rows[3].rating = 4;
    rows[4].isRejected = true;
    culling.setPhotos(rows);
    culling.model.setViewMode(DetailMode::grid);
    culling.model.setGridStacksBursts(false);
    PhotoGridView view(culling.model, culling.source);
    view.resize(1200, 700);
    view.show();
    GridActionBar& bar = view.actionBar();
    // The count groups thousands with a dot: 1234 shows as "1.234".
    EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("1.234 na grade"));

    // Without a selection nothing happens (the view's appearance selected the first photo).
    culling.model.setSelection(std::nullopt);
    QTest::mouseClick(bar.chip(QStringLiteral("Sinalizar")), Qt::LeftButton);
    // With no selection the chip marks nothing, so there is nothing to undo.
    EXPECT_FALSE(culling.model.canUndo());

    culling.model.setSelection(rows[3].id);
    EXPECT_EQ(bar.stars()->rating(), 4);
    // Setting the rating the photo already has (4) clears it to 0.
    GridActionBar::setRating(culling.model, 4);
    EXPECT_EQ(culling.item(rows[3].id).rating, 0) << "the lit star clears the rating";

    culling.model.setSelection(rows[4].id);
    // Flagging the rejected photo picks it and clears the rejection; the chip then shows as
    // active.
    QTest::mouseClick(bar.chip(QStringLiteral("Sinalizar")), Qt::LeftButton);
    EXPECT_TRUE(culling.item(rows[4].id).isPicked);
    EXPECT_FALSE(culling.item(rows[4].id).isRejected);
    EXPECT_TRUE(bar.chip(QStringLiteral("Sinalizar"))->isActive());

    QTest::mouseClick(bar.chip(QStringLiteral("Comparar")), Qt::LeftButton);
    EXPECT_EQ(culling.model.viewMode(), DetailMode::compare);
}

TEST(PhotoGridView, ANarrowActionBarScrollsItsChipsAndCutsNoLabel) {
    Culling culling([](const QUrl&) { return solid(Qt::gray); });
    culling.setPhotos(numbered(30));
    culling.model.setViewMode(DetailMode::grid);
    // Inside a window, as beside the sidebar: the view gets the width it is given, however narrow.
    QWidget window;
    PhotoGridView view(culling.model, culling.source, &window);
    window.resize(1400, 560);
    window.show();
    GridActionBar& bar = view.actionBar();
    QSlider* slider = bar.slider();
    auto* area = bar.findChild<SidewaysScrollArea*>();
    ASSERT_NE(area, nullptr);
    // The view is laid out at 620 and at 1100 wide inside a 1400-wide window. No label or chip may
    // be narrower than its size hint, and the slider must stay inside the bar.
    for (int width : {620, 1100}) {
        view.setGeometry(0, 0, width, 560);
        QCoreApplication::processEvents();
        for (const QLabel* label : bar.findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->sizeHint().width())
                << width << " " << label->text().toStdString();
        for (const ActionChip* chip : bar.findChildren<ActionChip*>())
            EXPECT_GE(chip->width(), chip->sizeHint().width())
                << width << " " << chip->chipText().toStdString();
        EXPECT_TRUE(bar.rect().contains(slider->geometry())) << width << ": the slider stays in view";
        // Only the narrow width cuts the chip row, so the right-edge fade is expected at 620 and
        // not at 1100.
        EXPECT_EQ(area->fadesRight(), width < 1000) << width << ": the cut row shows that it goes on";
    }
}

TEST(PhotoGridView, StoredSizesOutsideTheSliderAreBroughtIntoItsRange) {
    Culling culling;
    culling.setPhotos(numbered(3));
    const struct {
        QVariant stored;
        double used;
    } cases[] = {{QStringLiteral("nan"), 190}, {0, 120}, {-40, 120}, {1000, 340}, {250, 250}};
    for (const auto& c : cases) {
        QSettings().setValue(PreferenceKey::gridThumbSize, c.stored);
        // Each case writes the setting first and then builds a fresh view, which reads the size
        // once.
        PhotoGridView view(culling.model, culling.source);
        EXPECT_EQ(view.grid().thumbSize(), c.used) << c.stored.toString().toStdString();
        EXPECT_EQ(view.actionBar().slider()->value(), c.used);
    }
    // Moving the slider writes the preference and relays the grid out.
    PhotoGridView view(culling.model, culling.source);
    // Moving the slider writes the preference and resizes the grid's thumbnails together.
    view.actionBar().slider()->setValue(300);
    EXPECT_EQ(Preferences::shared().gridThumbSize(), 300);
    EXPECT_EQ(view.grid().thumbSize(), 300);
    // The stored size is removed so that later tests read the default again.
    QSettings().remove(PreferenceKey::gridThumbSize);
}

// The cells whose rectangles meet the viewport, counted from the grid's geometry.
int cellsInView(PhotoGrid& grid) {
    // Partly visible cells count too, so this matches what the accessible list is expected to
    // expose.
    int n = 0;
    for (int row = 0; row < grid.photoList().rowCount(); ++row)
        n += grid.viewport()->rect().intersects(grid.visualRect(grid.photoList().index(row))) ? 1 : 0;
    return n;
}

TEST(PhotoGridView, ScreenReadersSeeTheCellsInViewNamedAndSelected) {
    Culling culling([](const QUrl&) { return solid(Qt::gray); });
    std::vector<PhotoItem> rows = numbered(200);
    rows[1].hasClosedEyes = true;
    rows[2].isRejected = true;
    culling.setPhotos(rows);
    culling.model.setViewMode(DetailMode::grid);
    culling.model.setGridStacksBursts(false);
    culling.model.setSelection(rows[0].id);
    PhotoGridView view(culling.model, culling.source);
    view.resize(1000, 600);
    view.show();
    PhotoGrid& grid = view.grid();

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    const int shown = cellsInView(grid);
    ASSERT_GT(shown, 3);
    // Fewer than 200 proves the list exposes only the cells in view. Asking for one past the last
    // gives nullptr.
    ASSERT_LT(shown, 200) << "only the cells in view, not the whole list";
    EXPECT_EQ(list->childCount(), shown);
    EXPECT_EQ(list->child(shown), nullptr);

    const struct {
        int child;
        QString name;
        bool selected;
    } cells[] = {{0, QStringLiteral("IMG_0000.JPG, OK · 0 rosto(s)"), true},
                 {1, QStringLiteral("IMG_0001.JPG, Olhos fechados"), false},
                 {2, QStringLiteral("IMG_0002.JPG, Rejeitada"), false}};
    for (const auto& c : cells) {
        QAccessibleInterface* cell = list->child(c.child);
        ASSERT_NE(cell, nullptr) << c.child;
        EXPECT_EQ(cell->role(), QAccessible::ListItem);
        EXPECT_EQ(cell->text(QAccessible::Name), c.name);
        EXPECT_TRUE(cell->state().selectable);
        EXPECT_EQ(cell->state().selected, c.selected) << c.child;
        EXPECT_EQ(cell->parent(), list);
        EXPECT_EQ(list->indexOfChild(cell), c.child);
        // Asking for the same child again returns the same interface pointer.
        EXPECT_EQ(list->child(c.child), cell) << "one interface per cell";
    }

    // The selected state follows the model's selection.
    culling.model.setSelection(rows[1].id);
    EXPECT_FALSE(list->child(0)->state().selected);
    EXPECT_TRUE(list->child(1)->state().selected);

    // A point on a cell finds that cell; its rectangle is the cell's on screen.
    const QRect third = grid.visualRect(grid.photoList().index(2));
    // childAt takes global coordinates, so the cell centre is mapped out of the viewport first.
    QAccessibleInterface* atPoint = list->childAt(grid.viewport()->mapToGlobal(third.center()).x(),
                                                  grid.viewport()->mapToGlobal(third.center()).y());
    EXPECT_EQ(atPoint, list->child(2));
    EXPECT_EQ(atPoint->rect().size(), third.size());

    // Scrolled to the end, the children are the last cells.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    EXPECT_EQ(list->childCount(), cellsInView(grid));
    const int count = list->childCount();
    EXPECT_EQ(list->child(count - 1)->text(QAccessible::Name),
              QStringLiteral("IMG_0199.JPG, OK · 0 rosto(s)"));
    // At the bottom, the first child belongs to the photo at row 200 − count.
    EXPECT_TRUE(list->child(0)
                    ->text(QAccessible::Name)
                    .startsWith(FileUrl::lastPathComponent(grid.photoList().photo(200 - count)->url)));

    // A photo the options hide is no child any more, and its cell says so.
    grid.verticalScrollBar()->setValue(0);
    // Row 2's interface id is kept before rejected photos are hidden. Afterwards that id resolves
    // to nothing or to an invalid interface, and child 2 is the next photo, IMG_0003.JPG.
    const QAccessible::Id rejected = QAccessible::uniqueId(list->child(2));
    culling.model.setGridHidesRejected(true);
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), QStringLiteral("IMG_0003.JPG, OK · 0 rosto(s)"));
    const QAccessibleInterface* gone = QAccessible::accessibleInterface(rejected);
    EXPECT_TRUE(!gone || !gone->isValid());
    EXPECT_EQ(list->indexOfChild(gone), -1);
}

}  // namespace
