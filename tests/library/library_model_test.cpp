// LibraryModel state, lists and commands on rows set directly (no pipeline).

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "library/file_url.h"
#include "library/library_model.h"
#include "library/workspace_state.h"
#include "library_test_support.h"
#include "model_test_access.h"
#include "settings/analysis_store.h"

using library_test::row;

namespace {

// Last path components, so lists compare by file name.
QStringList fileNames(const std::vector<PhotoItem>& rows) {
    QStringList out;
    for (const PhotoItem& p : rows) out << FileUrl::lastPathComponent(p.url);
    return out;
}

}  // namespace

TEST(LibraryModelStateTest, SettersNotifyOnlyOnChange) {
    LibraryModel model;
    library_test::SignalCounter status(&model, &LibraryModel::exportStatusChanged);
    // Two changes and two repeats: "a" and then none each notify once.
    model.setExportStatus(QStringLiteral("a"));
    model.setExportStatus(QStringLiteral("a"));
    model.setExportStatus(std::nullopt);
    model.setExportStatus(std::nullopt);
    EXPECT_EQ(status.count(), 2);

    library_test::SignalCounter selection(&model, &LibraryModel::selectionChanged);
    const QUuid id = QUuid::createUuid();
    model.setSelection(id);
    model.setSelection(id);
    EXPECT_EQ(selection.count(), 1);

    WorkspaceState& workspace = model.workspace();
    library_test::SignalCounter loupe(&workspace, &WorkspaceState::loupeCommandChanged);
    // Unlike the other setters, the loupe command notifies even when set twice to the same kind.
    workspace.setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::zoomIn));
    workspace.setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::zoomIn));
    EXPECT_EQ(loupe.count(), 2);
    library_test::SignalCounter lights(&workspace, &WorkspaceState::lightsLevelChanged);
    workspace.setLightsLevel(2);
    workspace.setLightsLevel(2);
    EXPECT_EQ(lights.count(), 1);

    library_test::SignalCounter items(&model, &LibraryModel::itemsChanged);
    // itemsChanged fires on every replacement, even of an empty list with another empty one.
    LibraryModelTestAccess::setItems(model, {});
    LibraryModelTestAccess::setItems(model, {});
    EXPECT_EQ(items.count(), 2);
}

TEST(LibraryModelStateTest, InitialValuesAndTheAutoAdvancePreference) {
    // The preference persists in QSettings, so it is removed first to see the default. A second
    // model reads what the first stored. The value is set back to false at the end.
    QSettings().remove(QStringLiteral("autoAdvance"));
    {
        LibraryModel model;
        EXPECT_FALSE(model.autoAdvance());
        EXPECT_EQ(model.analysisStage(), AnalysisStage::idle);
        EXPECT_EQ(model.filter(), PhotoFilter::all);
        EXPECT_TRUE(model.gridStacksBursts());
        EXPECT_FALSE(model.importToken().isNull());
        model.setAutoAdvance(true);
    }
    LibraryModel again;
    EXPECT_TRUE(again.autoAdvance());
    // Each model gets its own import token.
    EXPECT_NE(again.importToken(), LibraryModel().importToken());
    again.setAutoAdvance(false);
}

TEST(LibraryModelStateTest, RecentFoldersKeepTenMostRecentStandardizedAndExisting) {
    QSettings().remove(QStringLiteral("recentFolders"));
    QTemporaryDir root;
    auto folder = [&](int i) {
        const QString path = root.path() + QStringLiteral("/f%1").arg(i);
        QDir().mkpath(path);
        return QUrl::fromLocalFile(path);
    };
    LibraryModelTestAccess::saveRecentFolder(folder(1));
    LibraryModelTestAccess::saveRecentFolder(folder(2));
    // "/f2/../f1/." standardizes to f1, so it replaces the existing entry and moves f1 to the
    // front, leaving two entries.
    LibraryModelTestAccess::saveRecentFolder(
        QUrl::fromLocalFile(root.path() + QStringLiteral("/f2/../f1/.")));
    QList<QUrl> recent = LibraryModel::loadRecentFolders();
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(FileUrl::standardizedPath(recent[0]), FileUrl::path(folder(1)));
    // Ten more folders push the list past its limit of ten, with f12, the latest, first.
    for (int i = 3; i <= 12; ++i) LibraryModelTestAccess::saveRecentFolder(folder(i));
    recent = LibraryModel::loadRecentFolders();
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(FileUrl::standardizedPath(recent.front()), FileUrl::path(folder(12)));
    // With f12 gone from disk, loading gives 9 while the stored list still holds 10, so missing
    // folders are dropped only when the list is loaded.
    QDir(FileUrl::path(folder(12))).removeRecursively();
    EXPECT_EQ(LibraryModel::loadRecentFolders().size(), 9);
    EXPECT_EQ(QSettings().value(QStringLiteral("recentFolders")).toStringList().size(), 10);
}

TEST(LibraryModelBrowsingTest, FilteredItemsFollowTheFilterPredicates) {
    LibraryModel model;
    PhotoItem mixed = row(QStringLiteral("mixed.jpg"));
    mixed.expression = PhotoExpression::mixed;
    PhotoItem aiOnly = row(QStringLiteral("ai.jpg"));
    aiOnly.isAIPicked = true;
    aiOnly.colorLabel = ColorLabel::red;
    PhotoItem rated = row(QStringLiteral("rated.jpg"));
    rated.rating = 1;
    PhotoItem dup = row(QStringLiteral("dup.jpg"));
    dup.duplicateMatch = DuplicateMatch{QUuid::createUuid(), QStringLiteral("x.jpg"), 0.1f};
    PhotoItem profile = row(QStringLiteral("profile.jpg"));
    profile.hasProfile = true;
    const QUuid person = QUuid::createUuid();
    PhotoItem withPerson = row(QStringLiteral("person.jpg"));
    withPerson.personIDs = {person};
    LibraryModelTestAccess::setItems(model, {mixed, aiOnly, rated, dup, profile, withPerson});

    struct Case {
        PhotoFilter filter;
        QStringList expected;
    };
    // mixed.jpg falls under both smiling and unwanted. ai.jpg, with its colour label, counts as
    // unmarked. rated.jpg does not. The people filter lists nothing until a person is selected.
    const Case cases[] = {
        {PhotoFilter::smiling, {QStringLiteral("mixed.jpg")}},
        {PhotoFilter::unwanted, {QStringLiteral("mixed.jpg")}},
        {PhotoFilter::rated, {QStringLiteral("rated.jpg")}},
        {PhotoFilter::duplicates, {QStringLiteral("dup.jpg")}},
        {PhotoFilter::aiPicked, {QStringLiteral("ai.jpg")}},
        {PhotoFilter::unmarked,
         {QStringLiteral("mixed.jpg"), QStringLiteral("ai.jpg"), QStringLiteral("dup.jpg"),
          QStringLiteral("profile.jpg"), QStringLiteral("person.jpg")}},
        {PhotoFilter::people, {}},
        {PhotoFilter::lookingAway, {}},
    };
    for (const Case& c : cases) {
        model.setFilter(c.filter);
        EXPECT_EQ(fileNames(library_test::filteredItems(model)), c.expected)
            << rawValue(c.filter).toStdString();
    }
    model.setFilter(PhotoFilter::people);
    model.selectPerson(person);
    EXPECT_EQ(fileNames(library_test::filteredItems(model)), QStringList{QStringLiteral("person.jpg")});
}

TEST(LibraryModelBrowsingTest, GridOrderingHidesStacksAndSortsByScore) {
    LibraryModel model;
    const QUuid group = QUuid::createUuid();
    PhotoItem a = row(QStringLiteral("a.jpg"));
    a.groupID = group;
    a.combinedScore = 0.2;
    PhotoItem key = row(QStringLiteral("key.jpg"));
    key.groupID = group;
    key.isKeyPhoto = true;
    key.combinedScore = 0.9;
    PhotoItem rejected = row(QStringLiteral("rejected.jpg"));
    rejected.isRejected = true;
    PhotoItem solo = row(QStringLiteral("solo.jpg"));
    solo.combinedScore = 0.5;
    // a and key share a group. With bursts stacked only the key photo is shown, and rejected.jpg
    // is hidden.
    LibraryModelTestAccess::setItems(model, {a, key, rejected, solo});
    model.setViewMode(DetailMode::grid);
    model.setGridHidesRejected(true);
    EXPECT_EQ(library_test::visibleNames(model),
              (QStringList{QStringLiteral("key.jpg"), QStringLiteral("solo.jpg")}));
    // By score, key (0.9) already comes before solo (0.5), so the order stays the same.
    model.setGridSortsByScore(true);
    EXPECT_EQ(library_test::visibleNames(model),
              (QStringList{QStringLiteral("key.jpg"), QStringLiteral("solo.jpg")}));
    // Unstacked, a (0.2) appears after solo (0.5).
    model.setGridStacksBursts(false);
    EXPECT_EQ(library_test::visibleNames(model),
              (QStringList{QStringLiteral("key.jpg"), QStringLiteral("solo.jpg"), QStringLiteral("a.jpg")}));
    model.setViewMode(DetailMode::loupe);
    // The loupe view ignores the grid options and shows all four rows, the rejected one included.
    EXPECT_EQ(model.visibleRows().size(), 4u);
}

TEST(LibraryModelBrowsingTest, RowOfAnIdRepairsItselfAfterReordering) {
    LibraryModel model;
    const PhotoItem a = row(QStringLiteral("a.jpg"));
    const PhotoItem b = row(QStringLiteral("b.jpg"));
    LibraryModelTestAccess::setItems(model, {a, b});
    EXPECT_EQ(model.row(b.id), 1);
    // After reordering, the row found for b follows its new position.
    LibraryModelTestAccess::setItems(model, {b, a});
    EXPECT_EQ(model.row(b.id), 0);
    EXPECT_EQ(model.row(QUuid::createUuid()), std::nullopt);
}

TEST(LibraryModelCommandsTest, UndoRestoresTheEntrysMarks) {
    LibraryModel model;
    PhotoItem a = row(QStringLiteral("a.jpg"));
    PhotoItem b = row(QStringLiteral("b.jpg"));
    a.isPicked = true;
    b.rating = 4;
    LibraryModelTestAccess::setItems(model, {a, b});
    PhotoMarks before;
    before.rating = 9;  // restored clamped
    // `before` has default marks and a rating of 9. Undo gives a back these marks, clearing the
    // pick and clamping the rating to 5, while b keeps its 4.
    LibraryModelTestAccess::setUndoStack(model, {LibraryModel::UndoEntry{{a.id, before}}});
    model.undoLastMark();
    EXPECT_FALSE(model.items()[0].isPicked);
    EXPECT_EQ(model.items()[0].rating, 5);
    EXPECT_EQ(model.items()[1].rating, 4);
    EXPECT_EQ(model.selection(), a.id);
    EXPECT_FALSE(model.canUndo());
    EXPECT_EQ(model.exportStatus(), QStringLiteral("Marca desfeita."));
    library_test::SignalCounter items(&model, &LibraryModel::itemsChanged);
    // Undo with an empty stack emits nothing.
    model.undoLastMark();  // empty: nothing changes
    EXPECT_EQ(items.count(), 0);
    EXPECT_FALSE(model.canUndo());
}

TEST(LibraryModelCommandsTest, ExportCandidatesArePicksElseTheFiltersNonRejected) {
    LibraryModel model;
    const QDateTime t(QDate(2021, 1, 1), QTime(12, 0));
    PhotoItem late = row(QStringLiteral("late.jpg"), t.addSecs(60));
    PhotoItem early = row(QStringLiteral("early.jpg"), t);
    PhotoItem rejected = row(QStringLiteral("rejected.jpg"), t);
    rejected.isRejected = true;
    LibraryModelTestAccess::setItems(model, {late, early, rejected});
    // With no picks, every non-rejected photo is a candidate, in capture order, so early.jpg comes
    // first though it was set second.
    EXPECT_EQ(fileNames(model.exportCandidates()),
              (QStringList{QStringLiteral("early.jpg"), QStringLiteral("late.jpg")}));
    PhotoItem pickedRejected = rejected;
    pickedRejected.isPicked = true;
    late.isPicked = true;
    LibraryModelTestAccess::setItems(model, {late, early, pickedRejected});
    // Once a photo is picked, only the picks are candidates, and a photo both picked and rejected
    // is left out.
    EXPECT_EQ(fileNames(model.exportCandidates()), QStringList{QStringLiteral("late.jpg")});
    // The unknown ID is dropped, and the result follows capture order rather than the order given.
    EXPECT_EQ(fileNames(model.transferItems(std::vector<QUuid>{late.id, QUuid::createUuid(), early.id})),
              (QStringList{QStringLiteral("early.jpg"), QStringLiteral("late.jpg")}));
}

TEST(LibraryModelSelectionTest, MovesClampAndFollowTheLibraryOrderWhenHidden) {
    LibraryModel model;
    const QDateTime t(QDate(2021, 1, 1), QTime(12, 0));
    PhotoItem a = row(QStringLiteral("a.jpg"), t);
    PhotoItem b = row(QStringLiteral("b.jpg"), t.addSecs(1));
    PhotoItem c = row(QStringLiteral("c.jpg"), t.addSecs(2));
    b.isRejected = true;
    LibraryModelTestAccess::setItems(model, {a, b, c});
    // With no selection, -1 selects the last photo, c. +1 at the end stays on c.
    model.moveSelection(-1);
    EXPECT_EQ(model.selection(), c.id);
    model.moveSelection(+1);
    EXPECT_EQ(model.selection(), c.id);
    EXPECT_EQ(model.nextAfterMark(true), std::nullopt);
    model.setSelection(a.id);
    EXPECT_EQ(model.nextAfterMark(false), std::nullopt);
    // From a, `nextAfterMark(true)` gives b, while false gives none here.
    EXPECT_EQ(model.nextAfterMark(true), b.id);
    // b hidden by the unmarked filter: +1 goes to the first later visible photo.
    model.setFilter(PhotoFilter::unmarked);
    model.setSelection(b.id);
    model.moveSelection(+1);
    EXPECT_EQ(model.selection(), c.id);
    model.setSelection(b.id);
    model.moveSelection(-1);
    EXPECT_EQ(model.selection(), a.id);
}

TEST(LibraryModelSelectionTest, RemovingTheSelectedPhotoSelectsTheFirstRemaining) {
    LibraryModel model;
    const PhotoItem a = row(QStringLiteral("a.jpg"));
    const PhotoItem b = row(QStringLiteral("b.jpg"));
    const PhotoItem c = row(QStringLiteral("c.jpg"));
    LibraryModelTestAccess::setItems(model, {a, b, c});
    model.setSelection(c.id);
    // Removing the selected c selects a, the first remaining photo. Removing the rest leaves no
    // selection.
    model.removeItems({c.id});
    EXPECT_EQ(model.selection(), a.id);
    model.removeItems({a.id, b.id});
    EXPECT_EQ(model.selection(), std::nullopt);
    EXPECT_TRUE(model.items().empty());
}

TEST(LibraryModelOrganizeTest, OnlyTheLatestOrganizingRunIsApplied) {
    LibraryModel model;
    PhotoItem a = row(QStringLiteral("a.jpg"));
    a.analysis = ImageAnalysis{};
    a.analysis->id = a.id;
    a.groupID = QUuid::createUuid();  // cleared by an applied (empty) result
    LibraryModelTestAccess::setItems(model, {a});
    library_test::SignalCounter items(&model, &LibraryModel::itemsChanged);
    int done = 0;
    // Both callbacks run, but only the later result is applied: one itemsChanged, and the group is
    // cleared by the empty grouping.
    model.organize([&] { ++done; });
    model.organize([&] { ++done; });
    LibraryModelTestAccess::drain(model);
    ASSERT_EQ(done, 2);
    EXPECT_EQ(items.count(), 1);
    EXPECT_FALSE(model.items()[0].groupID.has_value());

    // A result that arrives after another folder was opened changes nothing.
    LibraryModelTestAccess::setItems(model, {a});
    model.organize([&] { ++done; });
    // Opening files before the result arrives empties the rows. The callback still runs, but the
    // stale result is not applied.
    model.openFiles({});
    LibraryModelTestAccess::drain(model);
    ASSERT_EQ(done, 3);
    EXPECT_TRUE(model.items().empty());
}

TEST(LibraryModelCommandsTest, EyeLessonsReplaceThePhotosLessonAndSetItsOverride) {
    LibraryModel model;
    PhotoItem a = row(QStringLiteral("lesson.jpg"));
    a.analysis = ImageAnalysis{};
    LibraryModelTestAccess::setItems(model, {a});
    library_test::SignalCounter rows(&model, &LibraryModel::rowsChanged);
    model.recordEyeLesson(a, true);
    // Nothing is signalled until `drain` runs the write. After it, each lesson re-scores once, and
    // only the last lesson for the path is kept, at the end of the list.
    model.recordEyeLesson(a, false);  // taught again before the first was written
    EXPECT_EQ(rows.count(), 0);       // the file is written off the main thread first
    LibraryModelTestAccess::drain(model);
    EXPECT_EQ(rows.count(), 2);  // then each lesson re-scores the photos
    // AnalysisStore settings are shared across the process, so later tests see these lessons.
    const AnalysisSettings settings = AnalysisStore::currentSettingsCopy();
    int forPhoto = 0;
    for (const EyeLesson& lesson : settings.closedEyes.lessons)
        if (lesson.path == QStringLiteral("/photos/lesson.jpg")) {
            ++forPhoto;
            EXPECT_FALSE(lesson.isClosed);
            EXPECT_EQ(lesson.ear, 0);
        }
    EXPECT_EQ(forPhoto, 1);
    EXPECT_EQ(settings.closedEyes.lessons.back().path, QStringLiteral("/photos/lesson.jpg"));
    EXPECT_EQ(settings.closedEyes.overrides.at(QStringLiteral("/photos/lesson.jpg")), false);

    // No analysis: nothing is recorded.
    PhotoItem unanalysed = row(QStringLiteral("none.jpg"));
    // A photo with no analysis records no lesson and no override.
    model.recordEyeLesson(unanalysed, true);
    LibraryModelTestAccess::drain(model);
    EXPECT_EQ(
        AnalysisStore::currentSettingsCopy().closedEyes.overrides.count(QStringLiteral("/photos/none.jpg")),
        0u);
}

TEST(LibraryModelCommandsTest, AnEyeLessonThatCannotBeStoredIsReportedAsNotStored) {
    // A folder where the configuration file should be makes its write fail (an earlier
    // test of this process may have written the file itself).
    QFile::remove(AnalysisStore::configPath());
    ASSERT_TRUE(QDir().mkpath(AnalysisStore::configPath()));
    LibraryModel model;
    PhotoItem a = row(QStringLiteral("unstored.jpg"));
    a.analysis = ImageAnalysis{};
    LibraryModelTestAccess::setItems(model, {a});
    model.recordEyeLesson(a, true);
    LibraryModelTestAccess::drain(model);
    // The folder is removed after `drain`, when the failed write has run. `apply(defaults)` at the
    // end resets the shared settings.
    QDir(AnalysisStore::configPath()).removeRecursively();

    ASSERT_TRUE(model.exportStatus().has_value());
    EXPECT_TRUE(model.exportStatus()->startsWith(QStringLiteral("Não gravei o exemplo")));
    ASSERT_TRUE(model.lastError().has_value());
    EXPECT_TRUE(model.lastError()->contains(QStringLiteral("não ficaram guardados")));
    AnalysisStore::apply(AnalysisSettings::defaults());
}
