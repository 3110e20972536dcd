// What the model tells about its rows: a mark names exactly its rows, a flush
// only the rows it filled and the progress counts it moved, organizing only
// the rows whose group or people changed; the visible list is told only when
// it really changed; a new run replaces the table. The window state stays
// apart from the folder.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "analysis_run_test_access.h"
#include "library/analysis_run.h"
#include "library/library_model.h"
#include "library/workspace_state.h"
#include "library_test_support.h"
#include "model_test_access.h"

using library_test::row;
using library_test::SignalCounter;

namespace {

// Records each rowsChanged emission with its rows and flags, and counts resets, order changes and
// visible-list changes. It is built after any setup, so the signals of that setup are not counted.
struct RowSignals {
    explicit RowSignals(LibraryModel& model)
        : resets(&model, &LibraryModel::rowsReset),
          moves(&model, &LibraryModel::rowOrderChanged),
          visible(&model, &LibraryModel::visibleRowsChanged) {
        // rowsChanged is recorded rather than counted because the tests check which rows, and
        // which kind of change, each emission carried.
        QObject::connect(&model, &LibraryModel::rowsChanged, [this](const QList<int>& rows, RowChanges what) {
            changes.push_back({rows, what});
        });
    }
    struct Change {
        QList<int> rows;
        RowChanges what;
    };
    std::vector<Change> changes;
    SignalCounter resets;
    SignalCounter moves;
    SignalCounter visible;
};

// Six rows, p0.jpg to p5.jpg, one second apart, so library order matches index order and row i is
// table index i.
class RowSignalsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QDateTime t(QDate(2024, 6, 1), QTime(15, 0));
        for (int i = 0; i < 6; ++i) rows.push_back(row(QStringLiteral("p%1.jpg").arg(i), t.addSecs(i)));
        LibraryModelTestAccess::setItems(model, rows);
    }
    LibraryModel model;
    std::vector<PhotoItem> rows;
};

}  // namespace

// Picking rows 2 and 4 gives one emission naming both. Picking row 2 again changes nothing, so
// nothing is emitted. Under the unmarked filter, rows 0, 1, 3 and 5 show.
TEST_F(RowSignalsTest, AMarkNamesExactlyItsRowsAndMovesTheVisibleListOnlyWhenMembershipChanges) {
    RowSignals signals(model);
    model.pick({rows[2].id, rows[4].id});
    ASSERT_EQ(signals.changes.size(), 1u);
    EXPECT_EQ(signals.changes[0].rows, (QList<int>{2, 4}));
    EXPECT_EQ(signals.changes[0].what, RowChanges(RowChange::marks));
    EXPECT_EQ(signals.visible.count(), 0);  // every row still shows
    model.pick({rows[2].id});               // no change: nothing told
    EXPECT_EQ(signals.changes.size(), 1u);

    model.setFilter(PhotoFilter::unmarked);
    EXPECT_EQ(signals.visible.count(), 1);
    EXPECT_EQ(library_test::visibleNames(model), (QStringList{"p0.jpg", "p1.jpg", "p3.jpg", "p5.jpg"}));
    // A colour label does not count as a mark under this filter: row 3 stays visible and the
    // visible-list count stays at 1.
    model.toggleColorLabel({rows[3].id}, ColorLabel::red);  // still unmarked: the list stays
    EXPECT_EQ(signals.visible.count(), 1);
    model.reject({rows[3].id});  // leaves the list
    EXPECT_EQ(signals.visible.count(), 2);
    EXPECT_EQ(library_test::visibleNames(model), (QStringList{"p0.jpg", "p1.jpg", "p5.jpg"}));
    // Undoing the reject emits only row 3. The unmarked count goes back to 4 (p0, p1, p3, p5).
    model.undoLastMark();  // and comes back
    EXPECT_EQ(signals.visible.count(), 3);
    EXPECT_EQ(signals.changes.back().rows, QList<int>{3});
    EXPECT_EQ(model.filterCounts().unmarked, 4);
    EXPECT_EQ(signals.resets.count(), 0);
}

// Deliveries wait in the run's pending buffer until the flush. The second delivery reuses the same
// analysis with isBlurry set, so rows 1 and 5 both count as out of focus. The id that matches no
// row is dropped, so it is not named in the flush.
TEST_F(RowSignalsTest, AFlushNamesOnlyTheRowsItFilled) {
    RowSignals signals(model);
    ImageAnalysis analysis;
    analysis.id = rows[1].id;
    analysis.url = rows[1].url;
    analysis.sharpness.isBlurry = true;
    LibraryModelTestAccess::deliverAnalysis(model, rows[1].id, analysis);
    analysis.id = rows[5].id;
    analysis.url = rows[5].url;
    LibraryModelTestAccess::deliverAnalysis(model, rows[5].id, analysis);
    LibraryModelTestAccess::deliverAnalysis(model, QUuid::createUuid(), analysis);  // no such row
    EXPECT_TRUE(signals.changes.empty());                                           // batched until the flush
    LibraryModelTestAccess::flushPending(model);
    ASSERT_EQ(signals.changes.size(), 1u);
    EXPECT_EQ(signals.changes[0].rows, (QList<int>{1, 5}));
    EXPECT_EQ(signals.changes[0].what, RowChanges(RowChange::analysis));
    EXPECT_EQ(model.filterCounts().outOfFocus, 2);  // recounted after the analysis
    EXPECT_EQ(signals.visible.count(), 0);

    // The filter change moves the visible list (count 1). The flush that makes p2 blurry moves it
    // again (count 2).
    model.setFilter(PhotoFilter::outOfFocus);
    analysis.id = rows[2].id;
    LibraryModelTestAccess::deliverAnalysis(model, rows[2].id, analysis);
    LibraryModelTestAccess::flushPending(model);  // p2 joins the filtered list
    EXPECT_EQ(library_test::visibleNames(model), (QStringList{"p1.jpg", "p2.jpg", "p5.jpg"}));
    EXPECT_EQ(signals.visible.count(), 2);
}

// The cases run in order on one model, so the counts add up across them. Case 1: an analysis plus
// a failure make processed 2. Case 2: an enrichment plus its failure make enriched 2, while
// processed stays 2 with no signal. Case 3: deliveries for a row that is gone change neither
// count. Case 4: one of each gives 3 and 3.
TEST_F(RowSignalsTest, AFlushTellsOnlyTheProgressCountsItMoved) {
    using Access = AnalysisRunTestAccess;
    AnalysisRun& run = LibraryModelTestAccess::run(model);
    const QUuid token = model.importToken();
    auto analysisOf = [&](const QUuid& id) {
        ImageAnalysis a;
        a.id = id;
        return a;
    };
    const QUuid gone = QUuid::createUuid();  // a row no longer in the table
    struct Case {
        const char* name;
        std::function<void()> deliver;
        qint64 processed;  // the counts after the flush
        qint64 enriched;
    };
    const std::vector<Case> cases{
        {"stage 1 only",
         [&] {
             Access::deliverAnalysis(run, token, rows[0].id, analysisOf(rows[0].id), true);
             Access::deliverFailure(run, token, rows[1].id, QStringLiteral("ilegível"));
         },
         2, 0},
        {"enrichment only",
         [&] {
             Access::deliverEnriched(run, token, analysisOf(rows[0].id));
             Access::deliverEnrichFailure(run, token, rows[1].id, QStringLiteral("ilegível"));
         },
         2, 2},
        {"only rows no longer there",
         [&] {
             Access::deliverAnalysis(run, token, gone, analysisOf(gone), true);
             Access::deliverEnriched(run, token, analysisOf(gone));
         },
         2, 2},
        {"both stages",
         [&] {
             Access::deliverAnalysis(run, token, rows[2].id, analysisOf(rows[2].id), true);
             Access::deliverEnriched(run, token, analysisOf(rows[3].id));
         },
         3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts before the delivery are kept so a signal is expected only when the flush
        // actually changed a count.
        const qint64 processedBefore = model.processedCount();
        const qint64 enrichedBefore = model.enrichedCount();
        // New counters for each case, so each case sees only its own emissions.
        SignalCounter processed(&model, &LibraryModel::processedCountChanged);
        SignalCounter enriched(&model, &LibraryModel::enrichedCountChanged);
        c.deliver();
        LibraryModelTestAccess::flushPending(model);
        EXPECT_EQ(model.processedCount(), c.processed);
        EXPECT_EQ(model.enrichedCount(), c.enriched);
        EXPECT_EQ(processed.count(), c.processed != processedBefore ? 1 : 0);
        EXPECT_EQ(enriched.count(), c.enriched != enrichedBefore ? 1 : 0);
    }
}

// Each row gets an empty analysis carrying its id.
TEST_F(RowSignalsTest, OrganizingNamesTheRowsWhoseGroupChanged) {
    for (PhotoItem& p : rows) {
        p.analysis = ImageAnalysis{};
        p.analysis->id = p.id;
    }
    // Row 4 gets a group id that matches no group.
    rows[4].groupID = QUuid::createUuid();  // the organizer finds no group: cleared
    LibraryModelTestAccess::setItems(model, rows);
    // Built after setItems so the reset from setItems is not counted.
    RowSignals signals(model);
    // drain waits for the organizer's background work and delivers what it queued, so the
    // assertions see the finished result. Only row 4 changed group, so only it is named, with the
    // organization flag.
    model.organize();
    LibraryModelTestAccess::drain(model);
    ASSERT_EQ(signals.changes.size(), 1u);
    EXPECT_EQ(signals.changes[0].rows, QList<int>{4});
    EXPECT_EQ(signals.changes[0].what, RowChanges(RowChange::organization));
    EXPECT_EQ(signals.resets.count(), 0);
    EXPECT_EQ(signals.moves.count(), 0);  // already in library order
}

// Removing row 1 reorders the table (rowOrderChanged) rather than resetting it. p4 moves from
// index 4 to 3, and the selection, held by id, stays on p4.
TEST_F(RowSignalsTest, RemovingRowsMovesThemAndANewTableResets) {
    RowSignals signals(model);
    model.setSelection(rows[4].id);
    model.removeItems({rows[1].id});
    EXPECT_EQ(signals.moves.count(), 1);
    EXPECT_EQ(signals.resets.count(), 0);
    EXPECT_EQ(model.row(rows[4].id), 3);  // the index follows the table
    EXPECT_EQ(model.visiblePosition(rows[4].id), 3);
    EXPECT_EQ(model.selection(), rows[4].id);
    // An empty table is a new table. It emits one reset and leaves no visible rows, so p4 has no
    // visible position.
    LibraryModelTestAccess::setItems(model, {});
    EXPECT_EQ(signals.resets.count(), 1);
    EXPECT_TRUE(model.visibleRows().empty());
    EXPECT_EQ(model.visiblePosition(rows[4].id), std::nullopt);
    LibraryModelTestAccess::drain(model);  // the organizing started by removeItems
}

// The workspace belongs to the model but keeps its settings across an opening, even an opening of
// no files.
TEST(WorkspaceStateTest, FollowsTheWindowsNotTheFolder) {
    LibraryModel model;
    WorkspaceState& workspace = model.workspace();
    EXPECT_TRUE(workspace.showsAnalysisPanel());
    EXPECT_TRUE(workspace.showsFilterBar());
    EXPECT_EQ(workspace.columnVisibility(), ColumnVisibility::all);
    workspace.setShowingSummary(true);
    workspace.setLightsLevel(2);
    workspace.setShowsAnalysisPanel(false);
    // The counter is created after the setters, so only the summary closing done by openFiles is
    // counted.
    SignalCounter summary(&workspace, &WorkspaceState::showingSummaryChanged);
    model.openFiles({});  // opening closes the summary and nothing else
    EXPECT_FALSE(workspace.showingSummary());
    EXPECT_EQ(summary.count(), 1);
    EXPECT_EQ(workspace.lightsLevel(), 2);
    EXPECT_FALSE(workspace.showsAnalysisPanel());
}
