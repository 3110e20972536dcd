// The photo workspace on a real model: stepping through photos in the loupe,
// marking from the chips, the filmstrip and the context menu, zooming onto
// faces, the verdict panel's controls and the empty states of the detail area.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "library/file_url.h"
#include "library/workspace_state.h"
#include "ui/culling/compare_view.h"
#include "ui/culling/photo_grid_view.h"
#include "ui/culling/summary_view.h"
#include "ui/kit/action_chip.h"
#include "ui/kit/brand_welcome.h"
#include "ui/kit/color_label_dot.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/photo_action_menu.h"
#include "ui/kit/photo_list_model.h"
#include "ui/kit/preferences.h"
#include "ui/kit/rating_stars.h"
#include "ui/kit/system_color.h"
#include "ui/kit/verdict_summary.h"
#include "ui/main_window/detail_workspace.h"
#include "ui/workspace/analysis_panel.h"
#include "ui/workspace/color_dot_button.h"
#include "ui/workspace/filmstrip.h"
#include "ui/workspace/filmstrip_cell.h"
#include "ui/workspace/focused_face.h"
#include "ui/workspace/loupe_action_bar.h"
#include "ui/workspace/loupe_card.h"
#include "ui/workspace/loupe_controls.h"
#include "ui/workspace/loupe_group_note.h"
#include "ui/workspace/loupe_workspace.h"
#include "ui/workspace/photo_loupe.h"
#include "ui/workspace/verdict_panel.h"
#include "workspace_widgets_support.h"

namespace {

using namespace workspace_test;
using Content = DetailWorkspacePresenter::Content;

class PhotoWorkspaceTest : public WidgetFixture {
  protected:
    // Runs before each test: the details section is closed and automatic advance is off, so a mark
    // keeps the selection unless a test turns advance on; tests that need the details open them
    // before building the area.
    void SetUp() override {
        WidgetFixture::SetUp();
        Preferences::shared().setVerdictShowsDetails(false);
        model.setAutoAdvance(false);
    }

    // The detail area over `count` photos, shown at a desktop size.
    DetailWorkspace& showArea(int count = 5) {
        // Writes `count` photos and loads them into the model before the widget exists, so the
        // area comes up over a filled library; `rows` keeps the rows as written and is not updated
        // by later marks.
        rows = writePhotos(count);
        setRows(model, rows);
        // `area` is rebuilt here, so calling this again replaces any earlier detail area.
        area = std::make_unique<DetailWorkspace>(services());
        area->resize(1400, 900);
        area->show();
        return *area;
    }
    LoupeWorkspace& loupeLayout() {
        // The loupe workspace can appear only after queued events have run, so this waits for it
        // rather than reading it at once.
        EXPECT_TRUE(waitUntil([&] { return area->loupeWorkspace() != nullptr; }));
        return *area->loupeWorkspace();
    }
    PhotoLoupe& loupe() { return *loupeLayout().loupe(); }
    // Five photos, the middle three a burst whose key photo, the third, is shown.
    VerdictPanel& showBurstOfThree() {
        showArea();
        // Copies the rows so the group can point into the copy that is loaded; groups are set
        // after the rows they refer to, with the third photo (index 2) as the burst's key photo
        // and as the selection.
        std::vector<PhotoItem> all = rows;
        PhotoGroup burst =
            library_test::makeGroup(PhotoGroupKind::burst, {&all[1], &all[2], &all[3]}, &all[2]);
        setRows(model, all);
        LibraryModelTestAccess::setGroups(model, {burst});
        model.setSelection(rows[2].id);
        return *loupeLayout().verdictPanel();
    }
    // Reads the photo's current state from the model by id, because `rows` still holds the values
    // from before any mark.
    const PhotoItem& row(int i) { return model.at(*model.row(rows[i].id)); }

    std::vector<PhotoItem> rows;
    std::unique_ptr<DetailWorkspace> area;
};

// The colour drawn at the middle of the photo in the loupe.
QColor photoCentre(PhotoLoupe& loupe) {
    // Samples on the photo's vertical centre line, 85% of the way down its rectangle: a photo rect
    // from y=100 with height 600 is read at y=610.
    const QImage shot = loupe.grab().toImage();
    const QRectF photo = loupe.photoRect();
    return shot.pixelColor(QPointF(photo.center().x(), photo.top() + photo.height() * 0.85).toPoint());
}

TEST_F(PhotoWorkspaceTest, SteppingShowsEachPhotoAndNeverAnotherPhotosPreview) {
    showArea();
    // Nothing selects a photo here; the area picks the first one when it appears.
    EXPECT_TRUE(waitUntil([&] { return model.selection() == rows[0].id; }))
        << "the first photo comes up by itself";
    PhotoLoupe& l = loupe();
    // Steps forward one photo at a time; the loupe must show the new item at once, and any held
    // preview must already be that photo's, never the one before.
    for (int i = 0; i < 5; ++i) {
        if (i > 0) model.moveSelection(1);
        EXPECT_EQ(l.item().id, rows[i].id);
        // The preview may still be empty while it loads; that is allowed, a preview of another
        // photo is not.
        EXPECT_TRUE(!l.previewUrl() || *l.previewUrl() == rows[i].url) << "step " << i;
        ASSERT_TRUE(waitUntil([&] { return l.source() == PhotoLoupe::Source::preview; })) << "step " << i;
        // `colours[i]` is the colour photo i was written with, and a distance under 40 counts as a
        // match.
        EXPECT_LT(ui_test::colorDistance(photoCentre(l), colours[i]), 40) << "step " << i;
    }

    // Back again faster than any load: what is held always belongs to the photo shown.
    previews.memory().clear();
    for (int i = 3; i >= 0; --i) {
        model.moveSelection(-1);
        // Delivers whatever loads finished so far, so a late result of a photo passed over would
        // land before the check.
        QApplication::processEvents();
        EXPECT_TRUE(!l.previewUrl() || *l.previewUrl() == rows[i].url) << "back to " << i;
    }
    ASSERT_TRUE(waitUntil([&] { return l.source() == PhotoLoupe::Source::preview; }));
    EXPECT_EQ(*l.previewUrl(), rows[0].url);
    // Lets every outstanding load finish; the held preview must still be the first photo's.
    settle();
    EXPECT_EQ(*l.previewUrl(), rows[0].url) << "late loads of the photos passed over land nowhere";
    EXPECT_LT(ui_test::colorDistance(photoCentre(l), colours[0]), 40);
}

TEST_F(PhotoWorkspaceTest, ChipsMarkTheShownPhotoAndOnlyLimparMovesOn) {
    showArea();
    model.setSelection(rows[1].id);
    LoupeActionBar& bar = *loupeLayout().actionBar();
    // Advance is turned on only after the selection is made, so the checks below show that P and X
    // do not move on even with advance on.
    model.setAutoAdvance(true);

    QTest::mouseClick(bar.chip(0), Qt::LeftButton);  // P
    EXPECT_TRUE(row(1).isPicked);
    EXPECT_EQ(model.selection(), rows[1].id) << "whatever automatic advance says";
    EXPECT_TRUE(bar.chip(0)->isActive());
    EXPECT_EQ(bar.chip(0)->chipText(), "Sinalizada");

    // X on a picked photo rejects it and drops the pick; P afterwards does the reverse.
    QTest::mouseClick(bar.chip(1), Qt::LeftButton);  // X
    EXPECT_TRUE(row(1).isRejected);
    EXPECT_FALSE(row(1).isPicked);
    QTest::mouseClick(bar.chip(0), Qt::LeftButton);
    EXPECT_TRUE(row(1).isPicked);
    EXPECT_FALSE(row(1).isRejected) << "picking clears the rejection";

    RatingStars& stars = *bar.stars();
    // The stars are drawn centred in the widget at `sizeFor(14)`; one fifth of that width plus one
    // is a star's step, and 2.5 steps from the row's left edge is the middle of the third star,
    // e.g. a width of 79 gives a step of 16 and x = left offset + 40.
    const qreal step = (RatingStars::sizeFor(14).width() + 1) / 5;
    const QPoint third(static_cast<int>((stars.width() - RatingStars::sizeFor(14).width()) / 2 + 2.5 * step),
                       stars.height() / 2);
    QTest::mouseClick(&stars, Qt::LeftButton, {}, third);
    EXPECT_EQ(row(1).rating, 3);
    // A second click on the same star clears the rating to 0 instead of keeping 3.
    QTest::mouseClick(&stars, Qt::LeftButton, {}, third);
    EXPECT_EQ(row(1).rating, 0);

    ASSERT_EQ(bar.colorDots().size(), 4u) << "purple is not offered";
    QTest::mouseClick(bar.colorDots()[0], Qt::LeftButton);
    EXPECT_EQ(row(1).colorLabel, ColorLabel::red);
    EXPECT_TRUE(bar.colorDots()[0]->isCurrent());
    // Clicking the dot of the current label removes the label, and like the other marks here it
    // leaves the selection alone.
    QTest::mouseClick(bar.colorDots()[0], Qt::LeftButton);
    EXPECT_FALSE(row(1).colorLabel);
    EXPECT_EQ(model.selection(), rows[1].id);

    // Only this chip moves on: with advance on, clearing photo 1 selects photo 2.
    QTest::mouseClick(bar.chip(2), Qt::LeftButton);  // Limpar
    EXPECT_FALSE(row(1).isPicked);
    EXPECT_EQ(model.selection(), rows[2].id) << "automatic advance moves to the next photo";

    // On the last photo there is no next one, so unflagging with advance on keeps the selection.
    model.setSelection(rows[4].id);
    loupeLayout().actionBar()->unflag();
    EXPECT_EQ(model.selection(), rows[4].id) << "the last photo stays";

    // Chip 5 switches automatic advance; the switch is written to QSettings under "autoAdvance"
    // and shown as the chip's active state.
    QTest::mouseClick(loupeLayout().actionBar()->chip(5), Qt::LeftButton);  // automatic advance
    EXPECT_FALSE(model.autoAdvance());
    EXPECT_FALSE(QSettings().value(QStringLiteral("autoAdvance")).toBool());  // the stored preference
    EXPECT_FALSE(loupeLayout().actionBar()->chip(5)->isActive());
    // With advance now off, the same chip 2 click leaves the selection on photo 2.
    model.setSelection(rows[2].id);
    QTest::mouseClick(loupeLayout().actionBar()->chip(2), Qt::LeftButton);
    EXPECT_EQ(model.selection(), rows[2].id);
}

// From the narrowest width the workspace allows to a wide screen, every chip
// of the action bar lies whole inside the bar and the workspace, and a click
// on it works: a narrow bar folds the least used chips to their keys first and
// wraps only when that is not enough.
TEST_F(PhotoWorkspaceTest, EveryChipIsWholeAndClickableAtEveryWidth) {
    DetailWorkspace& a = showArea();
    model.setSelection(rows[0].id);
    LoupeActionBar& bar = *loupeLayout().actionBar();
    // The narrowest width comes from the area's own minimum size hint, so the loop starts at the
    // least the workspace allows.
    const int narrowest = a.minimumSizeHint().width();
    bool sawFolded = false;
    for (int width : {narrowest, narrowest + 37, 640, 800, 960, 1024, 1100, 1280, 1600, 2200}) {
        // Widths in the list below the minimum, such as 640 when the hint is wider, are tested at
        // the minimum instead.
        a.resize(std::max(width, narrowest), 900);
        ASSERT_TRUE(ui_test::settleLayouts()) << width;
        const QRect areaRect = a.rect();
        // Seven chips, 0 to 6; each must be visible and lie whole inside both the bar and the area
        // at every width.
        for (int i = 0; i < 7; ++i) {
            ActionChip* chip = bar.chip(i);
            ASSERT_TRUE(chip->isVisible()) << "chip " << i << " at " << width;
            EXPECT_TRUE(bar.rect().contains(chip->geometry())) << "chip " << i << " at " << width;
            EXPECT_TRUE(areaRect.contains(QRect(chip->mapTo(&a, QPoint(0, 0)), chip->size())))
                << "chip " << i << " at " << width;
            sawFolded = sawFolded || chip->isFolded();
        }
        // The zoom chip keeps its accessible name when folded, and a folded chip shows its text as
        // a tooltip instead.
        EXPECT_EQ(bar.chip(6)->accessibleName(), QStringLiteral("Zoom")) << "folded or not";
        if (bar.chip(6)->isFolded()) {
            EXPECT_EQ(bar.chip(6)->toolTip(), QStringLiteral("Zoom"));
        }
        EXPECT_FALSE(bar.chip(3)->isFolded()) << "the stars always show";

        // The command before the click is kept, so a click that leaves the same command in place
        // fails even when its kind is already toggleZoom.
        const std::optional<LoupeCommand> before = model.workspace().loupeCommand();
        QTest::mouseClick(bar.chip(6), Qt::LeftButton);
        ASSERT_TRUE(model.workspace().loupeCommand().has_value()) << width;
        EXPECT_NE(model.workspace().loupeCommand(), before) << width;
        EXPECT_EQ(model.workspace().loupeCommand()->kind, LoupeCommand::Kind::toggleZoom);
    }
    // At least one tested width must have folded a chip, otherwise the folding path went untested.
    EXPECT_TRUE(sawFolded) << "some width was too narrow for every text";
    a.resize(2200, 900);
    ASSERT_TRUE(ui_test::settleLayouts());
    // At the widest size the bar is back to its single-row height and no chip is folded.
    EXPECT_EQ(bar.height(), LoupeActionBar::kHeight);
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(bar.chip(i)->isFolded()) << "chip " << i;
}

TEST_F(PhotoWorkspaceTest, ContextMenuActsOnTheClickedCellAndLeavesTheSelection) {
    showArea();
    model.setSelection(rows[0].id);
    Filmstrip& strip = *loupeLayout().filmstrip();
    // Cell 2 is a photo other than the selected one, so the menu's action can be told apart from
    // an action on the selection.
    const QPoint cell = strip.visualRect(strip.list().index(2)).center();

    // Queued before the event is sent, so it runs once the popup is open, from whichever event
    // loop runs next, and picks "Rejeitar" in it.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<PhotoActionMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        menu->findAction("Rejeitar")->trigger();
        menu->close();
    });
    // The event carries both the viewport point of cell 2 and its global position, as a right
    // click would.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell, strip.viewport()->mapToGlobal(cell));
    QApplication::sendEvent(strip.viewport(), &event);
    // The rejection lands on the clicked cell's photo, while the selection and the loupe stay on
    // photo 0.
    ASSERT_TRUE(waitUntil([&] { return row(2).isRejected; }));
    EXPECT_FALSE(row(0).isRejected);
    EXPECT_EQ(model.selection(), rows[0].id);
    EXPECT_EQ(loupe().item().id, rows[0].id);

    // The tooltip of a cell is its file name, not the file's path.
    const QPoint second = strip.visualRect(strip.list().index(1)).center();
    // A tooltip request over cell 1 must show only that photo's file name.
    QHelpEvent help(QEvent::ToolTip, second, strip.viewport()->mapToGlobal(second));
    QApplication::sendEvent(strip.viewport(), &help);
    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), FileUrl::lastPathComponent(rows[1].url));
    QToolTip::hideText();

    // A click selects; the selected cell is the one framed.
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, strip.visualRect(strip.list().index(3)).center());
    EXPECT_EQ(model.selection(), rows[3].id);
    EXPECT_EQ(loupe().item().id, rows[3].id);
}

TEST_F(PhotoWorkspaceTest, FilmstripCentresTheSelectedPhoto) {
    // Forty photos make the strip long enough to scroll, so a cell can be centred.
    showArea(40);
    QSet<QUuid> firstThirty;
    for (int i = 0; i < 30; ++i) firstThirty.insert(rows[i].id);
    model.pick(firstThirty);
    model.setSelection(rows[20].id);
    Filmstrip& strip = *loupeLayout().filmstrip();
    // A cell counts as centred when its centre is within one pixel of the viewport's middle.
    const auto centred = [&](int listRow) {
        return std::abs(strip.visualRect(strip.list().index(listRow)).center().x() -
                        strip.viewport()->width() / 2) <= 1;
    };
    ASSERT_TRUE(waitUntil([&] { return centred(20); })) << "the selection scrolls to the middle";

    // The picked photos only: the loupe keeps the selected photo, which the strip does not list.
    model.setFilter(PhotoFilter::picked);
    ASSERT_EQ(strip.list().rowCount(), 30);
    ASSERT_EQ(area->loupeWorkspace()->filmstrip(), &strip);
    // A manual scroll position, kept to show that selecting an unlisted photo (row 35) leaves it
    // alone.
    strip.horizontalScrollBar()->setValue(120);
    model.setSelection(rows[35].id);
    test_support::drainEvents();
    // Finds the strip's scroll animation on the horizontal scroll bar; it must exist and be
    // stopped, so no scroll was started.
    QPropertyAnimation* scroll = nullptr;
    for (QPropertyAnimation* animation : strip.findChildren<QPropertyAnimation*>())
        if (animation->targetObject() == strip.horizontalScrollBar()) scroll = animation;
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(strip.horizontalScrollBar()->value(), 120) << "a selection outside the strip scrolls nothing";
    // Photo 29 is the strip's last cell, which cannot reach the middle, so the strip goes to its
    // maximum scroll.
    model.setSelection(rows[29].id);
    EXPECT_TRUE(waitUntil([&] {
        return strip.horizontalScrollBar()->value() == strip.horizontalScrollBar()->maximum();
    })) << "the last cell as near the middle as the strip allows";
}

TEST_F(PhotoWorkspaceTest, ZoomRequestsGoToTheLargestFaceAndBoxesLineUpWithIt) {
    showArea();
    model.setSelection(rows[0].id);
    PhotoLoupe& l = loupe();
    ASSERT_TRUE(waitUntil([&] { return l.source() == PhotoLoupe::Source::preview; }));
    // The first written photo's first face is the face the zoom is expected to settle on.
    const QUuid faceID = rows[0].analysis->faces[0].id;

    // A toggleZoom command sets the shared focused face before the zoom finishes animating.
    model.workspace().setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::toggleZoom));
    EXPECT_EQ(loupeLayout().focusedFace().value(), faceID);
    // The displayed scale catches up with the target scale over time, so the geometry is read only
    // once both agree.
    ASSERT_TRUE(waitUntil([&] { return l.displayedScale() == l.zoom().scale(); }));
    // A face taller than a quarter of the photo gets a scale of 2.2, shown as "220%" below.
    EXPECT_NEAR(l.zoom().scale(), 2.2, 1e-9) << "a face of more than a quarter of the height";
    const QRectF box = *l.faceBoxOnScreen(faceID);
    // Zooming onto the face puts its box centre within a pixel of the loupe's centre.
    EXPECT_NEAR(box.center().x(), l.width() / 2.0, 1);
    EXPECT_NEAR(box.center().y(), l.height() / 2.0, 1);
    ASSERT_TRUE(l.controls()->isVisible()) << "zoomed in: the controls replace the group note";
    EXPECT_EQ(l.controls()->percentText(), "220%");

    // The focused face's box is drawn in yellow on the face's edge.
    const QImage shot = l.grab().toImage();
    // One pixel inside the top edge of the box must be near the system yellow (distance under 60).
    EXPECT_LT(ui_test::colorDistance(shot.pixelColor(QPoint(int(box.center().x()), int(box.top() + 1))),
                                     SystemColor::yellow()),
              60);

    // A double click resets the zoom to fitted and also clears the focused face.
    QTest::mouseDClick(&l, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(l.zoom().isFitted());
    EXPECT_FALSE(loupeLayout().focusedFace().value()) << "a reset clears the focused face";

    // The panel's "Mostrar rosto" zooms through the shared face.
    loupeLayout().focusedFace().setValue(faceID);
    EXPECT_TRUE(l.zoom().isZoomed());
    // Stepping to another photo resets zoom and focused face, but the face-box switch stays as it
    // was.
    model.moveSelection(1);
    EXPECT_TRUE(l.zoom().isFitted()) << "another photo starts fitted";
    EXPECT_FALSE(loupeLayout().focusedFace().value());
    EXPECT_TRUE(l.zoom().showFaceBoxes()) << "the boxes keep their switch";
}

TEST_F(PhotoWorkspaceTest, ARequestAlreadyMadeWhenTheLoupeAppearsIsNotApplied) {
    rows = writePhotos(2);
    setRows(model, rows);
    // In grid mode no loupe exists when the zoomIn command is issued, so the loupe built later
    // finds a request already made.
    model.setViewMode(DetailMode::grid);
    model.setSelection(rows[0].id);
    model.workspace().setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::zoomIn));
    area = std::make_unique<DetailWorkspace>(services());
    area->resize(1200, 800);
    area->show();
    // Switching to the loupe must not apply that earlier request: it starts fitted.
    model.setViewMode(DetailMode::loupe);
    EXPECT_TRUE(loupe().zoom().isFitted());
    model.workspace().setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::zoomIn));
    // Each zoomIn multiplies the scale by 1.25: 1.0 becomes 1.25, then 1.25 × 1.25 = 1.5625.
    EXPECT_DOUBLE_EQ(loupe().zoom().scale(), 1.25) << "the next request is";
    model.workspace().setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::zoomIn));
    EXPECT_DOUBLE_EQ(loupe().zoom().scale(), 1.5625) << "the same kind again is a new request";
}

TEST_F(PhotoWorkspaceTest, PrefetchWaitsForThePhotoTheUserStopsOn) {
    std::vector<std::vector<QUrl>> requests;
    // The prefetcher only records each batch of URLs it is asked for.
    model.setPreviewPrefetcher([&](const std::vector<QUrl>& urls) { requests.push_back(urls); });
    showArea();
    model.setSelection(rows[1].id);
    // The prefetch for photo 1 must finish first, then its request is discarded so only later
    // requests count.
    ASSERT_TRUE(waitUntil([&] { return !loupeLayout().isPrefetchPending(); }));
    requests.clear();

    // No event is processed between the two steps, so the delay cannot run out
    // in between however slow the machine: the first prefetch never starts.
    model.moveSelection(1);
    ASSERT_TRUE(loupeLayout().isPrefetchPending());
    model.moveSelection(1);
    ASSERT_TRUE(waitUntil([&] { return !requests.empty(); }));
    ASSERT_FALSE(loupeLayout().isPrefetchPending()) << "no other prefetch is waiting";
    test_support::drainEvents();
    // Exactly one batch, even after draining events, shows the passed-over photo 2 never got its
    // own prefetch.
    ASSERT_EQ(requests.size(), 1u);
    // Stopped on photo 3 of five: the next is photo 4, the one after would be index 5 which does
    // not exist, and the previous is photo 2.
    EXPECT_EQ(requests[0], (std::vector<QUrl>{rows[4].url, rows[2].url}))
        << "the next, the one after (none) and the previous photo of the one stopped on";
}

TEST_F(PhotoWorkspaceTest, VerdictPanelMarksTheShownPhotoAndItsGroupStripSelects) {
    VerdictPanel& panel = showBurstOfThree();
    // The burst has three cells; the shown key photo (rows[2]) is the middle cell, index 1.
    ASSERT_EQ(panel.groupCells().size(), 3u);
    EXPECT_TRUE(panel.groupCells()[1]->isSelected());
    EXPECT_FALSE(panel.groupCells()[0]->isSelected());
    EXPECT_EQ(loupe().groupNote()->note(), "Melhor da rajada · 3 fotos");

    model.setAutoAdvance(true);
    // Marks from the panel act on the shown photo and, even with advance on, keep the selection.
    panel.rateStar(4);
    panel.toggleFlag();
    EXPECT_EQ(row(2).rating, 4);
    EXPECT_TRUE(row(2).isPicked);
    EXPECT_EQ(model.selection(), rows[2].id);

    // Cell 0 is rows[1], a burst member that is not the key, so the group note loses its "Melhor"
    // wording.
    QTest::mouseClick(loupeLayout().verdictPanel()->groupCells()[0], Qt::LeftButton);
    EXPECT_EQ(model.selection(), rows[1].id);
    EXPECT_EQ(loupe().groupNote()->note(), "Rajada · 3 fotos");

    // The details section opens for every photo and stays open.
    QTest::mouseClick(loupeLayout().verdictPanel()->detailsToggle(), Qt::LeftButton);
    EXPECT_TRUE(Preferences::shared().verdictShowsDetails());
    ASSERT_TRUE(loupeLayout().verdictPanel()->analysisPanel());
    model.moveSelection(1);
    EXPECT_TRUE(loupeLayout().verdictPanel()->analysisPanel());
    EXPECT_EQ(loupeLayout().verdictPanel()->analysisPanel()->item().id, rows[2].id);
}

// A mark of the photo shown changes the marks row and the group strip's cell in
// place; the verdict, the group strip and the details are the same widgets until
// another photo is shown.
TEST_F(PhotoWorkspaceTest, AMarkUpdatesTheMarksWithoutRebuildingTheVerdictPanel) {
    // Details are on before the area is built, so the analysis panel exists from the start.
    Preferences::shared().setVerdictShowsDetails(true);
    VerdictPanel& panel = showBurstOfThree();
    // Flushes pending deferred deletions, so a widget replaced by deleteLater is gone and its
    // QPointer is null when checked.
    const auto deleteLaterNow = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    deleteLaterNow();
    ASSERT_TRUE(panel.analysisPanel());
    // QPointers to the verdict summary, the shown group cell and the details content; each turns
    // null if that widget is deleted.
    const QPointer<VerdictSummary> summary = panel.findChild<VerdictSummary*>();
    const QPointer<FilmstripCell> shownCell = panel.groupCells().at(1);
    const QPointer<QWidget> details =
        panel.analysisPanel()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(summary && details);
    // The flag button is found by its tooltip and its state read from its accessible name, "Sem
    // bandeira" when unpicked.
    const auto flagText = [&] {
        for (QAbstractButton* b : panel.findChildren<QAbstractButton*>())
            if (b->toolTip() == VerdictPresenter::flagToolTip()) return b->accessibleName();
        return QString();
    };
    EXPECT_EQ(flagText(), "Sem bandeira");

    // Pick, a rating of 3 and a green label, all on the shown photo, each made through the model.
    model.togglePick({rows[2].id});
    model.toggleRating({rows[2].id}, 3);
    model.toggleColorLabel({rows[2].id}, ColorLabel::green);
    deleteLaterNow();
    EXPECT_EQ(flagText(), "Sinalizada");
    EXPECT_EQ(panel.findChild<RatingStars*>()->rating(), 3);
    const auto dots = panel.findChildren<ColorLabelDot*>();
    // One colour dot exists and now shows green; the toggle below hides it again rather than
    // removing it.
    ASSERT_EQ(dots.size(), 1);
    EXPECT_TRUE(dots[0]->isVisible());
    EXPECT_EQ(dots[0]->label(), ColorLabel::green);
    ASSERT_TRUE(shownCell);
    EXPECT_EQ(shownCell->marks(), (FilmstripCell::Marks{true, false, 3}));
    // The summary, the group cell and the details must still be the same widgets after the marks.
    EXPECT_EQ(panel.findChild<VerdictSummary*>(), summary.data()) << "the verdict was rebuilt by a mark";
    EXPECT_EQ(panel.groupCells().at(1), shownCell.data()) << "the group strip was rebuilt by a mark";
    EXPECT_TRUE(details) << "the details were rebuilt by a mark";

    model.toggleColorLabel({rows[2].id}, ColorLabel::green);
    EXPECT_FALSE(panel.findChild<ColorLabelDot*>()->isVisibleTo(&panel));

    // Another photo of the burst: its own verdict, strip and details.
    model.moveSelection(1);
    ASSERT_EQ(model.selection(), rows[3].id);
    deleteLaterNow();
    EXPECT_FALSE(summary);
    EXPECT_FALSE(shownCell);
    EXPECT_FALSE(details);
    ASSERT_EQ(panel.groupCells().size(), 3u);
    EXPECT_TRUE(panel.groupCells()[2]->isSelected());
    EXPECT_EQ(panel.findChildren<VerdictSummary*>().size(), 1);
}

// A mark repaints what it changed: the chips keep their places (a chip keeps
// the room of its longer text) and nothing of the loupe layout is laid out
// again, so a mark stays cheap with the whole workspace open.
TEST_F(PhotoWorkspaceTest, AMarkMovesNoChipAndLaysNothingOut) {
    // Details on and the preview loaded, so the layout being measured is the full workspace.
    Preferences::shared().setVerdictShowsDetails(true);
    showBurstOfThree();
    ASSERT_TRUE(waitUntil([&] { return loupe().source() == PhotoLoupe::Source::preview; }));
    ASSERT_TRUE(ui_test::settleLayouts());
    LoupeActionBar& bar = *loupeLayout().actionBar();
    std::vector<QRect> chipsAt;
    // Chip positions before any mark; each must be unchanged after the marks.
    for (int i = 0; i < 7; ++i) chipsAt.push_back(bar.chip(i)->geometry());

    // Counts layout requests from here on; any relayout caused by a mark makes the count non-zero.
    ui_test::EventCounter layouts(QEvent::LayoutRequest);
    model.togglePick({rows[2].id});
    // Events are processed after each mark so a queued layout request would be delivered and
    // counted.
    QApplication::processEvents();
    EXPECT_EQ(bar.chip(0)->chipText(), QStringLiteral("Sinalizada"));
    model.toggleReject({rows[2].id});
    QApplication::processEvents();
    // Rejecting a picked photo clears its pick, so chip 0 returns to "Sinalizar".
    EXPECT_EQ(bar.chip(0)->chipText(), QStringLiteral("Sinalizar"));
    EXPECT_EQ(bar.chip(1)->chipText(), QStringLiteral("Rejeitada"));
    model.toggleReject({rows[2].id});
    QApplication::processEvents();
    EXPECT_FALSE(bar.chip(1)->isActive());
    // On failure the message lists the widgets that received a layout request.
    EXPECT_EQ(layouts.count(), 0) << "laid out: " << layouts.receivers().toStdString();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bar.chip(i)->geometry(), chipsAt[i]) << "chip " << i;
}

TEST_F(PhotoWorkspaceTest, ShowOtherPhotoSelectsTheDuplicateOnlyWhileItIsInTheLibrary) {
    Preferences::shared().setVerdictShowsDetails(true);
    showArea(3);
    std::vector<PhotoItem> all = rows;
    // Photos 0 and 1 are picked, so the picked filter lists them; photo 2 is not picked and so is
    // hidden.
    all[0].isPicked = true;
    all[1].isPicked = true;
    // Photo 0's duplicate is photo 2, which is in the library; photo 1's duplicate is a new id
    // that matches no photo.
    all[0].duplicateMatch = DuplicateMatch{rows[2].id, QStringLiteral("P2.JPG"), 0.1f};
    all[1].duplicateMatch = DuplicateMatch{QUuid::createUuid(), QStringLiteral("MOVED.JPG"), 0.1f};
    setRows(model, all);
    model.setFilter(PhotoFilter::picked);
    // Clicks the visible "Mostrar a outra foto" button in the analysis panel, and records a
    // failure if there is none.
    const auto showOther = [&] {
        AnalysisPanel* panel = loupeLayout().verdictPanel()->analysisPanel();
        EXPECT_TRUE(panel);
        if (!panel) return;
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == QStringLiteral("Mostrar a outra foto"))
                return QTest::mouseClick(b, Qt::LeftButton);
        ADD_FAILURE() << "no link to the other photo";
    };

    model.setSelection(rows[0].id);
    showOther();
    // The link selects photo 2 even though the picked filter hides it.
    EXPECT_EQ(model.selection(), rows[2].id) << "the duplicate is selected although the filter hides it";

    model.setSelection(rows[1].id);
    showOther();
    // The duplicate's id matches no photo, so the selection stays on photo 1.
    EXPECT_EQ(model.selection(), rows[1].id) << "a duplicate that left the library is not selected";
}

// A click in the verdict panel leaves no focus inside it (no focus frame), so
// when a step rebuilds the panel no focus moves into the new content and the
// panel stays scrolled where the user left it.
TEST_F(PhotoWorkspaceTest, AClickInTheVerdictPanelLeavesItsScrollToTheUser) {
    Preferences::shared().setVerdictShowsDetails(true);
    showArea();
    // The lower height makes the verdict panel taller than its view, so it can scroll.
    area->resize(1400, 600);
    std::vector<PhotoItem> all = rows;
    // Photo 0's duplicate is photo 1, so the first case's link moves into the burst.
    all[0].duplicateMatch = DuplicateMatch{rows[1].id, QStringLiteral("P1.JPG"), 0.1f};
    PhotoGroup burst = library_test::makeGroup(PhotoGroupKind::burst, {&all[1], &all[2], &all[3]}, &all[2]);
    setRows(model, all);
    LibraryModelTestAccess::setGroups(model, {burst});
    model.setSelection(rows[0].id);
    // Focus is only given inside an active window, so the window must be active for the focus
    // check to mean anything.
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area.get(), 30000));
    VerdictPanel& panel = *loupeLayout().verdictPanel();
    QScrollBar& scroll = *panel.verticalScrollBar();
    // If no such link is visible this records a failure and returns the panel itself, so the click
    // still has a target.
    const auto link = [&](const QString& text) -> QWidget* {
        for (QPushButton* b : panel.analysisPanel()->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == text) return b;
        ADD_FAILURE() << "no link " << text.toStdString();
        return &panel;
    };
    struct Case {
        const char* what;
        std::function<QWidget*()> control;
        int shownAfter;  // the photo shown once the click and the step are done
    };
    // From photo 0, the duplicate link shows photo 1 and the step shows photo 2; from photo 2,
    // cell 0 shows photo 1 and the step photo 2 again; "Mostrar rosto" only zooms, so the step
    // shows photo 3.
    const Case cases[] = {
        {"the link to the other photo", [&] { return link(QStringLiteral("Mostrar a outra foto")); }, 2},
        {"a cell of the group strip", [&] { return panel.groupCells().at(0); }, 2},
        {"the link to a face", [&] { return link(QStringLiteral("Mostrar rosto")); }, 3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ui_test::settleLayouts());
        ASSERT_GT(scroll.maximum(), 0) << "the panel does not scroll";
        // Scrolls to the bottom so the control is reached and clicked as a user would.
        scroll.setValue(scroll.maximum());  // down to the control
        QTest::mouseClick(c.control(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After a click, no focused widget may sit inside the panel's content.
        EXPECT_FALSE(panel.widget()->isAncestorOf(QApplication::focusWidget())) << c.what;
        // Scrolled back to the top, the step that rebuilds the panel must leave the scroll at 0.
        scroll.setValue(0);  // back up to the verdict
        model.moveSelection(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(ui_test::settleLayouts());
        EXPECT_EQ(model.selection(), rows[c.shownAfter].id) << c.what;
        EXPECT_EQ(scroll.value(), 0) << "after " << c.what;
    }
}

TEST_F(PhotoWorkspaceTest, PanelsFollowTheWindowSwitches) {
    showArea();
    model.setSelection(rows[0].id);
    LoupeWorkspace& layout = loupeLayout();
    const int fullWidth = layout.loupe()->width();
    // Hiding the analysis panel hides the verdict panel and gives its width to the loupe.
    model.workspace().setShowsAnalysisPanel(false);
    QApplication::processEvents();
    EXPECT_FALSE(layout.verdictPanel()->isVisible());
    EXPECT_GT(layout.loupe()->width(), fullWidth);
    // The filter bar switch also hides the filmstrip and the action bar, leaving the loupe the
    // whole height.
    model.workspace().setShowsFilterBar(false);
    QApplication::processEvents();
    EXPECT_FALSE(layout.filmstrip()->isVisible());
    EXPECT_FALSE(layout.actionBar()->isVisible());
    EXPECT_EQ(layout.loupe()->height(), layout.height());

    model.workspace().setShowsLoupeInfo(true);
    EXPECT_TRUE(layout.loupe()->infoPanel()->isVisible());
    // The info panel text starts with the file name, the capture time and the score label.
    EXPECT_TRUE(layout.loupe()->infoPanel()->text().startsWith("P0.JPG | 18/05, 14:00:00 | Score "));
    // A changed loupeMinWidth setting applies to the loupe's minimum size hint at once.
    withSettings([](AnalysisSettings& s) { s.ui.loupeMinWidth = 700; });
    EXPECT_EQ(layout.loupe()->minimumSizeHint().width(), 700) << "a saved minimum applies at once";
}

// In an area too small for the loupe's minimum (the window at its least), the
// loupe takes the room beside the verdict panel and above the strips, and the
// photo is fitted in it rather than cut by them.
TEST_F(PhotoWorkspaceTest, AnAreaTooSmallForTheLoupeFitsThePhotoInTheRoomThereIs) {
    showArea();
    model.setSelection(rows[0].id);
    LoupeWorkspace& layout = loupeLayout();
    PhotoLoupe& l = loupe();
    // The loupe's minimum width plus the verdict panel's width must exceed 690, or the area would
    // not be too small.
    ASSERT_GT(AnalysisStore::shared().settings().ui.loupeMinWidth + VerdictPanel::kWidth, 690);
    // The area's own minimum is lowered to 690 × 400 so the resize below can make it that small.
    area->setMinimumSize(690, 400);  // as the main window's own minimum holds it
    area->resize(690, 400);
    ASSERT_TRUE(ui_test::settleLayouts());
    const QRect shown = l.geometry();
    // The loupe ends left of the verdict panel and above the filmstrip; the photo fits within the
    // loupe.
    EXPECT_LE(shown.right(), layout.verdictPanel()->mapTo(&layout, QPoint(0, 0)).x()) << "under the verdict";
    EXPECT_LE(shown.bottom(), layout.filmstrip()->mapTo(&layout, QPoint(0, 0)).y()) << "under the strips";
    EXPECT_TRUE(QRectF(l.rect()).contains(l.photoRect()));

    // The next photo keeps the same loupe geometry and also fits.
    model.moveSelection(1);
    ASSERT_TRUE(ui_test::settleLayouts());
    EXPECT_EQ(l.geometry(), shown);
    EXPECT_TRUE(QRectF(l.rect()).contains(l.photoRect()));
}

TEST_F(PhotoWorkspaceTest, DetailAreaChoosesItsPresentationFromTheModel) {
    area = std::make_unique<DetailWorkspace>(services());
    area->resize(1000, 700);
    area->show();
    // With no photos and no error, the area shows the welcome view.
    EXPECT_EQ(area->content(), Content::welcome);
    model.setLastError(QStringLiteral("Nenhuma imagem JPEG/RAW encontrada em Vazia."));
    EXPECT_EQ(static_cast<BrandWelcome*>(area->currentView())->message(),
              "Nenhuma imagem JPEG/RAW encontrada em Vazia.");
    QPushButton* open = static_cast<BrandWelcome*>(area->currentView())->button();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), QStringLiteral("Abrir pasta…"));
    // The folder panel recorded by the fake desktop counts one request, which was cancelled.
    open->click();
    EXPECT_EQ(desktop.folderPanels.size(), 1);  // the folder panel, cancelled

    rows = writePhotos(3);
    setRows(model, rows);
    // None of the three new photos is rejected, so the rejected filter leaves the list empty.
    model.setFilter(PhotoFilter::rejected);
    EXPECT_EQ(area->content(), Content::filterEmpty);
    EXPECT_EQ(static_cast<EmptyState*>(area->currentView())->description(),
              QStringLiteral("Nenhuma imagem corresponde a “") + title(PhotoFilter::rejected) + "”.");
    // From one empty filter to another: the same presentation names the new filter.
    const QWidget* emptyView = area->currentView();
    model.setFilter(PhotoFilter::picked);
    ASSERT_TRUE(model.filteredRows().empty());
    EXPECT_EQ(area->content(), Content::filterEmpty);
    EXPECT_EQ(area->currentView(), emptyView);
    EXPECT_EQ(static_cast<EmptyState*>(area->currentView())->description(),
              QStringLiteral("Nenhuma imagem corresponde a “") + title(PhotoFilter::picked) + "”.");

    model.setFilter(PhotoFilter::all);
    // Back to all photos, the empty selection is filled with the first visible photo and the loupe
    // appears.
    ASSERT_TRUE(waitUntil([&] { return area->content() == Content::loupe; }))
        << "\"Selecione uma foto\" selects the first visible photo when it comes on screen";
    EXPECT_EQ(model.selection(), rows[0].id);

    model.setFilter(PhotoFilter::rejected);
    // A selection of an id that is in no row; returning to all photos shows "select a photo"
    // instead of the loupe.
    model.setSelection(QUuid::createUuid());  // a photo that is not there
    model.setFilter(PhotoFilter::all);
    EXPECT_EQ(area->content(), Content::selectPhoto);
    // The content stays selectPhoto even after pending events run: nothing replaces the dangling
    // selection.
    test_support::drainEvents();
    EXPECT_EQ(area->content(), Content::selectPhoto) << "a dangling selection is left to the user";
    model.setSelection(rows[1].id);
    EXPECT_EQ(area->content(), Content::loupe);

    // The summary takes over the area until a change of view mode closes it.
    model.workspace().setShowingSummary(true);
    EXPECT_EQ(area->content(), Content::summary);
    EXPECT_TRUE(qobject_cast<SummaryView*>(area->currentView()));
    model.setViewMode(DetailMode::grid);
    EXPECT_FALSE(model.workspace().showingSummary()) << "a change of mode closes the summary";
    EXPECT_EQ(area->content(), Content::grid);
    EXPECT_TRUE(qobject_cast<PhotoGridView*>(area->currentView()));
    model.setViewMode(DetailMode::compare);
    EXPECT_TRUE(qobject_cast<CompareView*>(area->currentView()));
    // In grid mode, a filter that lists nothing shows the selected photo's loupe instead of an
    // empty grid.
    model.setViewMode(DetailMode::grid);
    model.setFilter(PhotoFilter::rejected);
    EXPECT_EQ(area->content(), Content::loupe) << "grid with an empty filter shows the selected photo";
}

}  // namespace

namespace {

// The loupe once more on the real X11 platform: a window on the display, the
// photo stepped to, zoomed onto its face, the box drawn where the face is.
class LoupeOnScreen : public PhotoWorkspaceTest {};

TEST_F(LoupeOnScreen, StepsAndZoomsOntoTheFaceOnTheDisplay) {
    // Off the X11 platform the test is skipped, unless the environment variable checked here is
    // set, which turns the skip into a failure.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (qEnvironmentVariableIsSet("VANTELIO_REQUIRE_XCB")) FAIL() << "not on the X11 platform";
        GTEST_SKIP() << "needs the X11 platform";
    }
    showArea(3);
    // At the top-left of the display and exposed, so a window grab reads real pixels.
    area->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get(), 30000));
    // Stepping from photo 0 to photo 1 means the zoom below acts on a photo reached by a step.
    model.setSelection(rows[0].id);
    model.moveSelection(1);
    PhotoLoupe& l = loupe();
    ASSERT_TRUE(waitUntil([&] { return l.source() == PhotoLoupe::Source::preview; }));
    model.workspace().setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::toggleZoom));
    ASSERT_TRUE(waitUntil([&] { return l.displayedScale() == l.zoom().scale(); }));
    // Drains events so the zoomed frame is painted and flushed to the display before it is read.
    test_support::drainEvents();  // painted and flushed to the display before it is read back

    // Grabs the window from the screen, so the pixels are what the display shows, not a widget
    // render.
    const QImage shot = area->screen()->grabWindow(area->winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    const QRectF box = *l.faceBoxOnScreen(rows[1].analysis->faces[0].id);
    // The box is in loupe coordinates and the grab covers the whole window, so the point is mapped
    // into the area first.
    const QPoint edge = l.mapTo(area.get(), QPoint(int(box.center().x()), int(box.top() + 1)));
    EXPECT_LT(ui_test::colorDistance(shot.pixelColor(edge), SystemColor::yellow()), 60);
    const QPoint inside = l.mapTo(area.get(), box.center().toPoint());
    // The box's centre must be close to the skin colour (235, 200, 170), which places the box on
    // the face.
    EXPECT_LT(ui_test::colorDistance(shot.pixelColor(inside), QColor(235, 200, 170)), 40)
        << "the face itself";
}

}  // namespace
