// The mark-change routine: every fixed change, undo, culling time and the
// session-save request.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <random>

#include "library/ai_preselection.h"
#include "library/library_model.h"
#include "library/session_store.h"
#include "library_test_support.h"
#include "model_test_access.h"

using library_test::row;

namespace {

// Takes the fields in the order picked, AI-picked, rating, rejected and an optional colour label,
// with no label by default.
PhotoMarks marks(bool picked, bool ai, std::int64_t rating, bool rejected,
                 std::optional<ColorLabel> label = {}) {
    return PhotoMarks{picked, ai, rating, rejected, label};
}

// entry applies one model call to the set of ids it is given, which in each case holds only the
// target photo.
struct MarkCase {
    const char* name;
    PhotoMarks before;
    std::function<void(LibraryModel&, const QSet<QUuid>&)> entry;
    PhotoMarks after;  // equal to `before`: nothing recorded
};

using M = LibraryModel;
// kReplace keeps the default options. kAdd differs only in having replaceExisting false.
const AIPreselectOptions kReplace{};
const AIPreselectOptions kAdd = [] {
    AIPreselectOptions o;
    o.replaceExisting = false;
    return o;
}();

// Some cases worth tracing: togglePick on a rejected photo picks it and lifts the rejection, while
// setPicked keeps the rejection. toggleRating with the rating the photo already has sets it to 0
// and keeps the rejection, while another value sets that rating and lifts the rejection.
// applyAIPicks with an empty chosen set drops the photo's own pick under kReplace, and under kAdd
// keeps the pick but clears the AI flag. A chosen photo ends both picked and AI-picked.
const MarkCase kMarkCases[] = {
    {"eraseClearsAll", marks(true, true, 4, false, ColorLabel::red),
     [](M& m, auto ids) { m.eraseMarks(ids); }, marks(false, false, 0, false)},
    {"pickUnmarked", marks(false, false, 0, false), [](M& m, auto ids) { m.pick(ids); },
     marks(true, false, 0, false)},
    {"pickPickedIsNoChange", marks(true, false, 2, false), [](M& m, auto ids) { m.pick(ids); },
     marks(true, false, 2, false)},
    {"pickRejected", marks(false, false, 0, true), [](M& m, auto ids) { m.pick(ids); },
     marks(true, false, 0, false)},
    {"unflagPicked", marks(true, true, 3, false), [](M& m, auto ids) { m.unflag(ids); },
     marks(false, true, 3, false)},
    {"rejectPicked", marks(true, false, 2, false), [](M& m, auto ids) { m.reject(ids); },
     marks(false, false, 2, true)},
    {"toggleFlagRejected", marks(false, false, 0, true), [](M& m, auto ids) { m.toggleFlag(ids); },
     marks(false, false, 0, false)},
    {"toggleFlagUnmarked", marks(false, false, 0, false), [](M& m, auto ids) { m.toggleFlag(ids); },
     marks(true, false, 0, false)},
    {"applyRating", marks(false, false, 1, true),
     [](M& m, auto ids) { LibraryModelTestAccess::applyRating(m, ids, 3); }, marks(false, false, 3, true)},
    {"adjustUp", marks(false, false, 2, false), [](M& m, auto ids) { m.adjustRating(ids, +1); },
     marks(false, false, 3, false)},
    {"adjustUpAtFive", marks(false, false, 5, false), [](M& m, auto ids) { m.adjustRating(ids, +1); },
     marks(false, false, 5, false)},
    {"adjustDownAtZero", marks(true, false, 0, false), [](M& m, auto ids) { m.adjustRating(ids, -1); },
     marks(true, false, 0, false)},
    {"clearKeepsAIPick", marks(true, true, 4, true, ColorLabel::blue),
     [](M& m, auto ids) { m.clearMarks(ids); }, marks(false, true, 0, false)},
    {"setPickedKeepsRejection", marks(false, false, 0, true),
     [](M& m, auto ids) { LibraryModelTestAccess::setPicked(m, ids, true); }, marks(true, false, 0, true)},
    {"togglePickOnRejected", marks(false, false, 0, true), [](M& m, auto ids) { m.togglePick(ids); },
     marks(true, false, 0, false)},
    {"togglePickOffTouchesNothingElse", marks(true, false, 3, false, ColorLabel::red),
     [](M& m, auto ids) { m.togglePick(ids); }, marks(false, false, 3, false, ColorLabel::red)},
    {"toggleAIPick", marks(false, false, 0, false), [](M& m, auto ids) { m.toggleAIPick(ids); },
     marks(false, true, 0, false)},
    {"toggleRejectOnPicked", marks(true, false, 0, false), [](M& m, auto ids) { m.toggleReject(ids); },
     marks(false, false, 0, true)},
    {"toggleRejectOff", marks(false, true, 2, true), [](M& m, auto ids) { m.toggleReject(ids); },
     marks(false, true, 2, false)},
    {"toggleRatingSameClearsKeepsRejection", marks(false, false, 3, true),
     [](M& m, auto ids) { m.toggleRating(ids, 3); }, marks(false, false, 0, true)},
    {"toggleRatingOtherUnrejects", marks(false, false, 1, true),
     [](M& m, auto ids) { m.toggleRating(ids, 3); }, marks(false, false, 3, false)},
    {"labelSameClears", marks(false, false, 0, false, ColorLabel::green),
     [](M& m, auto ids) { m.toggleColorLabel(ids, ColorLabel::green); }, marks(false, false, 0, false)},
    {"labelNoneClears", marks(false, false, 0, false, ColorLabel::blue),
     [](M& m, auto ids) { m.toggleColorLabel(ids, std::nullopt); }, marks(false, false, 0, false)},
    {"labelOtherReplaces", marks(false, false, 0, false, ColorLabel::blue),
     [](M& m, auto ids) { m.toggleColorLabel(ids, ColorLabel::red); },
     marks(false, false, 0, false, ColorLabel::red)},
    {"toggleChosenOffChosen", marks(true, false, 0, false),
     [](M& m, auto ids) { LibraryModelTestAccess::toggleChosen(m, ids); }, marks(false, false, 0, false)},
    {"toggleChosenOnRejectedPicked", marks(true, false, 0, true),
     [](M& m, auto ids) { LibraryModelTestAccess::toggleChosen(m, ids); }, marks(true, false, 0, false)},
    {"aiPicksReplaceDropsOwnPick", marks(true, false, 0, false),
     [](M& m, auto ids) { LibraryModelTestAccess::applyAIPicks(m, ids, {}, kReplace); },
     marks(false, false, 0, false)},
    {"aiPicksAddKeepsOwnPick", marks(true, true, 0, false),
     [](M& m, auto ids) { LibraryModelTestAccess::applyAIPicks(m, ids, {}, kAdd); },
     marks(true, false, 0, false)},
    {"aiPicksChosenPickedEitherWay", marks(false, false, 0, false),
     [](M& m, auto ids) { LibraryModelTestAccess::applyAIPicks(m, ids, ids, kAdd); },
     marks(true, true, 0, false)},
};

// Keeps the case's name, not its bytes, in test listings.
void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture holds no state. Each case builds its own model.
class MarkChangeTest : public ::testing::TestWithParam<MarkCase> {};

}  // namespace

// The target sits second, next to a picked and selected photo. The checks show that the call
// touches only the target and that undo moves the selection.
TEST_P(MarkChangeTest, AppliesRecordsAndUndoes) {
    const MarkCase& c = GetParam();
    LibraryModel model;
    PhotoItem target = row(QStringLiteral("target.jpg"));
    PhotoItem other = row(QStringLiteral("other.jpg"));
    // Writes the case's starting marks into the row before the model receives it.
    c.before.applyTo(target);
    other.isPicked = true;
    // The order {other, target} puts the target at index 1 for the checks below.
    LibraryModelTestAccess::setItems(model, {other, target});
    // The selection starts on the other photo, so the move to the target during undo can be seen.
    model.setSelection(other.id);
    // The counter is made after setItems, so only the mark call's emissions are counted.
    library_test::SignalCounter itemsTold(&model, &LibraryModel::itemsChanged);

    c.entry(model, QSet<QUuid>{target.id});

    // A case whose after equals its before must leave no undo step, no signal and no last-mark
    // time.
    const bool changes = !(c.before == c.after);
    EXPECT_EQ(PhotoMarks::of(model.items()[1]), c.after);
    EXPECT_EQ(PhotoMarks::of(model.items()[0]), PhotoMarks::of(other));
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).size(), changes ? 1u : 0u);
    EXPECT_EQ(model.canUndo(), changes);
    EXPECT_EQ(itemsTold.count(), changes ? 1 : 0);
    EXPECT_EQ(LibraryModelTestAccess::lastMarkAt(model).has_value(), changes);
    // The model's kept counts must match a fresh count over the rows after every call.
    EXPECT_EQ(model.filterCounts(), FilterCounts::of(model.items()));
    if (!changes) return;

    model.undoLastMark();
    EXPECT_EQ(PhotoMarks::of(model.items()[1]), c.before);
    EXPECT_FALSE(model.canUndo());
    EXPECT_EQ(model.selection(), target.id);  // one photo in the step: it is selected
    EXPECT_EQ(model.filterCounts(), FilterCounts::of(model.items()));
}

// Names each instance after its case, so that failures list the entry by name.
INSTANTIATE_TEST_SUITE_P(Entries, MarkChangeTest, ::testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Empty and unknown id sets, and the calls that act on the selection while nothing is selected,
// must all change nothing at all.
TEST(MarkRoutineTest, EmptyOrUnknownIdsLeaveNoTrace) {
    LibraryModel model;
    const PhotoItem a = row(QStringLiteral("a.jpg"));
    LibraryModelTestAccess::setItems(model, {a});
    library_test::SignalCounter itemsTold(&model, &LibraryModel::itemsChanged);
    model.pick({});
    model.pick({QUuid::createUuid()});
    model.toggleCurrent(false);  // nothing selected
    model.setRating(3, true);    // nothing selected
    EXPECT_EQ(itemsTold.count(), 0);
    EXPECT_TRUE(LibraryModelTestAccess::undoStack(model).empty());
    EXPECT_FALSE(model.canUndo());
    EXPECT_FALSE(LibraryModelTestAccess::lastMarkAt(model).has_value());
    EXPECT_EQ(model.selection(), std::nullopt);
}

// One row in four starts picked, so 10 of the 40 are picked. Picking all changes 30 rows, which
// form a single step of 30 entries, and undo brings the count back to 10.
TEST(MarkRoutineTest, ManyPhotosAreOneStepHoldingOnlyTheChangedOnes) {
    LibraryModel model;
    std::vector<PhotoItem> rows;
    QSet<QUuid> all;
    for (int i = 0; i < 40; ++i) {
        rows.push_back(row(QStringLiteral("p%1.jpg").arg(i)));
        rows.back().isPicked = i % 4 == 0;
        all.insert(rows.back().id);
    }
    LibraryModelTestAccess::setItems(model, rows);
    model.setSelection(rows[3].id);
    library_test::SignalCounter itemsTold(&model, &LibraryModel::itemsChanged);
    model.pick(all);
    EXPECT_EQ(itemsTold.count(), 1);
    ASSERT_EQ(LibraryModelTestAccess::undoStack(model).size(), 1u);
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).back().size(), 30);
    EXPECT_EQ(model.pickedCount(), 40);
    model.undoLastMark();
    EXPECT_EQ(model.pickedCount(), 10);
    EXPECT_EQ(model.selection(), rows[3].id);  // several photos: the selection stays
}

// The stack holds at most 200 steps and drops the oldest. After 201 toggles, undoing the 200 kept
// steps leaves the state after the first toggle, which is AI-picked.
TEST(MarkRoutineTest, UndoStackKeepsTheNewest200) {
    LibraryModel model;
    const PhotoItem a = row(QStringLiteral("a.jpg"));
    LibraryModelTestAccess::setItems(model, {a});
    for (int i = 0; i < 201; ++i) model.toggleAIPick({a.id});  // ends AI-picked
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).size(), 200u);
    for (int i = 0; i < 200; ++i) model.undoLastMark();
    EXPECT_TRUE(model.items()[0].isAIPicked);  // the state after the first action
    EXPECT_FALSE(model.canUndo());
    // The status is cleared first, so the check below shows that an undo on an empty stack sets no
    // status and changes no photo.
    model.setExportStatus(std::nullopt);
    model.undoLastMark();
    EXPECT_EQ(model.exportStatus(), std::nullopt);
    EXPECT_TRUE(model.items()[0].isAIPicked);
}

// Photo a leaves the library after its rejection. Undo still removes the step and reports it, and
// the remaining photo b is left as it was.
TEST(MarkRoutineTest, UndoOfPhotosNoLongerInTheLibraryStillPopsTheStep) {
    LibraryModel model;
    const PhotoItem a = row(QStringLiteral("a.jpg"));
    const PhotoItem b = row(QStringLiteral("b.jpg"));
    LibraryModelTestAccess::setItems(model, {a, b});
    model.reject({a.id});
    LibraryModelTestAccess::setItems(model, {b});
    model.undoLastMark();
    EXPECT_FALSE(model.canUndo());
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Marca desfeita."));
    EXPECT_FALSE(model.items()[0].isRejected);
}

// Trace of the steps below: 30 s counts in full. The no-op pick 10 s later adds nothing and keeps
// the earlier start of the gap. 200 s after the last effective mark is capped at 90, giving 120.
// The backwards step adds nothing but becomes the new last mark, so 5 s later the total is 125.
// The undo adds nothing, so the last mark is 41 s old: 125 + 41 = 166.
TEST(MarkRoutineTest, CullingTimeCountsGapsUpTo90SecondsAndNeverBackwards) {
    LibraryModel model;
    const PhotoItem a = row(QStringLiteral("a.jpg"));
    LibraryModelTestAccess::setItems(model, {a});
    QDateTime now(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    // The clock captures now by reference, so each step's move of now is what the model reads.
    LibraryModelTestAccess::setMarkClock(model, [&] { return now; });

    struct Step {
        int advanceSeconds;
        std::function<void()> mark;
        double expectedTotal;
    };
    const Step steps[] = {
        {0, [&] { model.pick({a.id}); }, 0.0},  // first mark of the folder: nothing
        {30, [&] { LibraryModelTestAccess::applyRating(model, {a.id}, 2); }, 30.0},  // 30 s later
        {10, [&] { model.pick({a.id}); }, 30.0},  // no change: no time, gap not restarted
        {190, [&] { LibraryModelTestAccess::applyRating(model, {a.id}, 3); },
         120.0},  // 200 s after the last effective mark: 90
        {-3600, [&] { LibraryModelTestAccess::applyRating(model, {a.id}, 4); },
         120.0},  // clock stepped back: nothing
        {5, [&] { LibraryModelTestAccess::applyRating(model, {a.id}, 1); }, 125.0},
        {40, [&] { model.undoLastMark(); }, 125.0},  // undo is not culling time
        {1, [&] { LibraryModelTestAccess::applyRating(model, {a.id}, 5); },
         166.0},  // measured from the last mark, not the undo
    };
    for (const Step& step : steps) {
        now = now.addSecs(step.advanceSeconds);
        step.mark();
        EXPECT_DOUBLE_EQ(model.activeSeconds(), step.expectedTotal);
    }
    // The last mark time is that of the final rating, not of the undo before it.
    EXPECT_EQ(LibraryModelTestAccess::lastMarkAt(model), now);
}

// Photo a starts picked, so the first pick is a no-op and must not ask for a save. The pending
// save is cancelled before the temporary folder is removed.
TEST(MarkRoutineTest, EffectiveMarksAskForTheSessionSaveAndNoOpsDoNot) {
    QTemporaryDir folder;
    LibraryModel model;
    PhotoItem a = row(QStringLiteral("a.jpg"));
    a.isPicked = true;
    LibraryModelTestAccess::setItems(model, {a});
    LibraryModelTestAccess::restoreSession(model, folder.path());
    model.pick({a.id});
    EXPECT_FALSE(LibraryModelTestAccess::hasPendingSave(model));
    model.reject({a.id});
    EXPECT_TRUE(LibraryModelTestAccess::hasPendingSave(model));
    LibraryModelTestAccess::cancelPendingSave(model);
    model.undoLastMark();
    EXPECT_TRUE(LibraryModelTestAccess::hasPendingSave(model));
    LibraryModelTestAccess::cancelPendingSave(model);
}

// A mark only asks for the debounced session save: however many marks come,
// none starts a thread or writes the file before the save is due.
TEST(MarkRoutineTest, MarksStartNoThreadAndWriteNothingBeforeTheSaveIsDue) {
    // Linux lists one entry in /proc/self/task for each thread of the process.
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    QTemporaryDir folder;
    LibraryModel model;
    const PhotoItem a = row(QStringLiteral("a.jpg"));
    LibraryModelTestAccess::setItems(model, {a});
    LibraryModelTestAccess::restoreSession(model, folder.path());
    const auto before = threads();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 200; ++i) model.togglePick({a.id});
    // At most the same number is expected, since threads that already exist may end in the
    // meantime.
    EXPECT_LE(threads(), before);
    EXPECT_TRUE(LibraryModelTestAccess::hasPendingSave(model));
    // The session file must not exist yet while the save is still pending.
    EXPECT_FALSE(QFile::exists(SessionStore::fileURL(QUrl::fromLocalFile(folder.path()))));
    LibraryModelTestAccess::cancelPendingSave(model);
}

// 7 is clamped to 5 and -2 to 0. With advance off, the selection stays where it is.
TEST(MarkRoutineTest, SetRatingClampsAndAdvancesOverTheListBeforeTheChange) {
    LibraryModel model;
    const QDateTime t(QDate(2024, 5, 1), QTime(10, 0));
    const PhotoItem a = row(QStringLiteral("a.jpg"), t);
    const PhotoItem b = row(QStringLiteral("b.jpg"), t.addSecs(1));
    const PhotoItem c = row(QStringLiteral("c.jpg"), t.addSecs(2));
    LibraryModelTestAccess::setItems(model, {a, b, c});
    model.setSelection(a.id);
    model.setRating(7, false);
    EXPECT_EQ(model.items()[0].rating, 5);
    EXPECT_EQ(model.selection(), a.id);  // no auto-advance
    model.setRating(-2, false);
    EXPECT_EQ(model.items()[0].rating, 0);

    // Under "unmarked" the rated photo leaves the list; the move goes to the photo after it.
    model.setFilter(PhotoFilter::unmarked);
    model.setSelection(b.id);
    // Rating b takes it out of the unmarked list. The next photo is taken from the list as it
    // stood before the change, so the selection moves to c.
    model.setRating(3, true);
    EXPECT_EQ(model.items()[1].rating, 3);
    EXPECT_EQ(model.selection(), c.id);
}

// toggleCurrent does not move the selection even with auto-advance on. Flipping to rejected also
// clears the pick. Auto-advance is switched off again at the end.
TEST(MarkRoutineTest, ToggleCurrentFlipsPickOrRejectionWithoutMoving) {
    LibraryModel model;
    const PhotoItem a = row(QStringLiteral("a.jpg"));
    const PhotoItem b = row(QStringLiteral("b.jpg"));
    LibraryModelTestAccess::setItems(model, {a, b});
    model.setAutoAdvance(true);
    model.setSelection(a.id);
    model.toggleCurrent(false);
    EXPECT_TRUE(model.items()[0].isPicked);
    model.toggleCurrent(true);
    EXPECT_TRUE(model.items()[0].isRejected);
    EXPECT_FALSE(model.items()[0].isPicked);
    EXPECT_EQ(model.selection(), a.id);
    model.setAutoAdvance(false);
}

// Under the rejected filter the only photo is dark2, which is rejected and so is not picked, and
// no step is recorded. Under tooDark only dark1 gets picked. clearPreselection clears the picks of
// dark1 and bright but keeps bright's AI flag, as a second step. Undoing it brings the picked
// count back to 2.
TEST(MarkRoutineTest, PickAllInFilterAndClearPreselection) {
    LibraryModel model;
    PhotoItem dark1 = row(QStringLiteral("d1.jpg"));
    PhotoItem dark2 = row(QStringLiteral("d2.jpg"));
    PhotoItem bright = row(QStringLiteral("b.jpg"));
    dark1.isTooDark = dark2.isTooDark = true;
    dark2.isRejected = true;
    bright.isAIPicked = true;
    bright.isPicked = true;
    LibraryModelTestAccess::setItems(model, {dark1, dark2, bright});

    model.setFilter(PhotoFilter::rejected);
    model.pickAllInFilter();  // every photo of the filter is rejected
    EXPECT_TRUE(LibraryModelTestAccess::undoStack(model).empty());

    model.setFilter(PhotoFilter::tooDark);
    model.pickAllInFilter();
    EXPECT_TRUE(model.items()[0].isPicked);
    EXPECT_FALSE(model.items()[1].isPicked);
    EXPECT_TRUE(model.items()[1].isRejected);
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).size(), 1u);

    model.clearPreselection();
    EXPECT_EQ(model.filterCounts().picked, 0);
    EXPECT_EQ(model.filterCounts().aiPicked, 1);
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).size(), 2u);
    model.undoLastMark();
    EXPECT_EQ(model.pickedCount(), 2);
}

TEST(MarkRoutineTest, CountsFollowEveryMarkWithoutARescan) {
    // Random marks, undos and row replacements: the kept counts always equal a fresh count.
    LibraryModel model;
    std::vector<PhotoItem> rows;
    for (int i = 0; i < 60; ++i) {
        PhotoItem p = row(QStringLiteral("p%1.jpg").arg(i));
        p.isTooDark = i % 3 == 0;
        p.expression = i % 5 == 0 ? PhotoExpression::mixed : PhotoExpression::neutral;
        rows.push_back(p);
    }
    LibraryModelTestAccess::setItems(model, rows);
    // The fixed seed makes the same sequence of marks run each time.
    std::mt19937 random(7);
    auto some = [&] {
        QSet<QUuid> ids;
        // Draws 1 to 4 ids. A row drawn twice counts only once in the set.
        const int n = static_cast<int>(random() % 4) + 1;
        for (int i = 0; i < n; ++i) ids.insert(model.items()[random() % model.items().size()].id);
        return ids;
    };
    for (int step = 0; step < 400; ++step) {
        (void)model.filterCounts();  // keep the counts cached between marks
        switch (random() % 9) {
            case 0:
                model.pick(some());
                break;
            case 1:
                model.reject(some());
                break;
            case 2:
                model.toggleRating(some(), static_cast<std::int64_t>(random() % 6));
                break;
            case 3:
                model.toggleAIPick(some());
                break;
            case 4:
                model.undoLastMark();
                break;
            case 5:
                model.clearMarks(some());
                break;
            case 6:
                model.adjustRating(some(), random() % 2 ? 1 : -1);
                break;
            case 7:
                model.toggleFlag(some());
                break;
            case 8:
                model.toggleColorLabel(some(), ColorLabel::yellow);
                break;
        }
        // The assertion stops at the first step whose kept counts differ and reports that step.
        ASSERT_EQ(model.filterCounts(), FilterCounts::of(model.items())) << "step " << step;
    }
}
