// The nineteen filters, the sixteen counts and the people queries.

#include <gtest/gtest.h>
#include <QImage>
#include <functional>

#include "library/file_url.h"
#include "library/library_model.h"
#include "library_test_support.h"
#include "model_test_access.h"

using library_test::row;

namespace {

// One photo per kind of fact; the filters that must list it.
struct FilterRow {
    const char* name;
    std::function<void(PhotoItem&)> make;
    std::vector<PhotoFilter> listedUnder;  // besides `all`
};

// A single ID shared by the person row and the `selectPerson` call, so the people filter has one
// photo to list.
const QUuid kPerson = QUuid::createUuid();

// Lists one row per fact. profile.jpg and labelOnly.jpg appear only under `unmarked`, so neither a
// profile nor a colour label has a filter of its own or counts as a mark. mixed.jpg falls under
// both smiling and unwanted. A duplicate match puts burstAndMatch.jpg under duplicates as well as
// bursts. picked, rated and rejected are the only rows left out of `unmarked`.
std::vector<FilterRow> filterRows() {
    using F = PhotoFilter;
    return {
        {"plain", [](PhotoItem&) {}, {F::unmarked}},
        {"closed", [](PhotoItem& p) { p.hasClosedEyes = true; }, {F::closedEyes, F::unmarked}},
        {"uncertain", [](PhotoItem& p) { p.hasUncertainEyes = true; }, {F::uncertainEyes, F::unmarked}},
        {"blur", [](PhotoItem& p) { p.isOutOfFocus = true; }, {F::outOfFocus, F::unmarked}},
        {"dark", [](PhotoItem& p) { p.isTooDark = true; }, {F::tooDark, F::unmarked}},
        {"bright", [](PhotoItem& p) { p.isTooBright = true; }, {F::tooBright, F::unmarked}},
        {"away", [](PhotoItem& p) { p.hasLookingAway = true; }, {F::lookingAway, F::unmarked}},
        {"cropped", [](PhotoItem& p) { p.hasCroppedFace = true; }, {F::cropped, F::unmarked}},
        {"tilted", [](PhotoItem& p) { p.isTilted = true; }, {F::tilted, F::unmarked}},
        {"profile", [](PhotoItem& p) { p.hasProfile = true; }, {F::unmarked}},
        {"smile", [](PhotoItem& p) { p.expression = PhotoExpression::smiling; }, {F::smiling, F::unmarked}},
        {"mixed",
         [](PhotoItem& p) { p.expression = PhotoExpression::mixed; },
         {F::smiling, F::unwanted, F::unmarked}},
        {"grimace",
         [](PhotoItem& p) { p.expression = PhotoExpression::unwanted; },
         {F::unwanted, F::unmarked}},
        {"burstAndMatch",
         [](PhotoItem& p) {
             p.groupID = QUuid::createUuid();
             p.groupKind = PhotoGroupKind::burst;
             p.duplicateMatch = DuplicateMatch{QUuid::createUuid(), QStringLiteral("x.jpg"), 0.1f};
         },
         {F::bursts, F::duplicates, F::unmarked}},
        {"duplicateGroup",
         [](PhotoItem& p) {
             p.groupID = QUuid::createUuid();
             p.groupKind = PhotoGroupKind::duplicate;
         },
         {F::duplicates, F::unmarked}},
        {"aiOnly", [](PhotoItem& p) { p.isAIPicked = true; }, {F::aiPicked, F::unmarked}},
        {"labelOnly", [](PhotoItem& p) { p.colorLabel = ColorLabel::purple; }, {F::unmarked}},
        {"picked", [](PhotoItem& p) { p.isPicked = true; }, {F::picked}},
        {"rated", [](PhotoItem& p) { p.rating = 1; }, {F::rated}},
        {"rejected", [](PhotoItem& p) { p.isRejected = true; }, {F::rejected}},
        {"person",
         [](PhotoItem& p) {
             // The row carries two people, of whom only `kPerson` is selected; one match is enough
             // for the row to be listed.
             p.personIDs = {QUuid::createUuid(), kPerson};
         },
         {F::people, F::unmarked}},
    };
}

QStringList names(const std::vector<PhotoItem>& rows) {
    QStringList out;
    for (const PhotoItem& p : rows) out << FileUrl::lastPathComponent(p.url);
    return out;
}

}  // namespace

// Rows are added in table order, and the expected lists are built in that same order. The person
// is selected before anything else, because the people filter lists nothing without a selected
// person.
TEST(FiltersAndCountsTest, EveryFilterListsExactlyItsPhotosAndCountsThem) {
    LibraryModel model;
    std::vector<PhotoItem> rows;
    const std::vector<FilterRow> table = filterRows();
    for (const FilterRow& r : table) {
        rows.push_back(row(QString::fromLatin1(r.name) + QStringLiteral(".jpg")));
        r.make(rows.back());
    }
    LibraryModelTestAccess::setItems(model, rows);
    model.selectPerson(kPerson);
    // The counts are read once, before the loop changes the filter, so every comparison below also
    // shows that the counts do not move with the filter.
    const FilterCounts counts = model.filterCounts();
    for (const PhotoFilter filter : allCases<PhotoFilter>()) {
        QStringList expected;
        for (const FilterRow& r : table) {
            const bool listed =
                filter == PhotoFilter::all ||
                std::find(r.listedUnder.begin(), r.listedUnder.end(), filter) != r.listedUnder.end();
            if (listed) expected << QString::fromLatin1(r.name) + QStringLiteral(".jpg");
        }
        model.setFilter(filter);
        EXPECT_EQ(names(library_test::filteredItems(model)), expected) << rawValue(filter).toStdString();
        const auto count = counts.count(filter);
        // Only all, bursts and people come without a count. This test therefore expects the other
        // filters, sixteen of the nineteen, to report exactly as many photos as they list.
        const bool counted =
            filter != PhotoFilter::all && filter != PhotoFilter::bursts && filter != PhotoFilter::people;
        // An ASSERT stops the test before `*count` is dereferenced on a missing count.
        ASSERT_EQ(count.has_value(), counted) << rawValue(filter).toStdString();
        if (counted) {
            EXPECT_EQ(*count, expected.size()) << rawValue(filter).toStdString();
        }
    }
}

TEST(FiltersAndCountsTest, CountsDoNotDependOnTheFilterAndStartAtZero) {
    LibraryModel model;
    // A new model starts from default-constructed counts.
    EXPECT_EQ(model.filterCounts(), FilterCounts{});
    PhotoItem a = row(QStringLiteral("a.jpg"));
    a.isPicked = true;
    a.isAIPicked = true;
    a.isRejected = true;
    LibraryModelTestAccess::setItems(model, {a, row(QStringLiteral("b.jpg"))});
    // tooDark lists none of these rows, yet the counts below still cover both of them.
    model.setFilter(PhotoFilter::tooDark);
    // a is both picked and rejected and still counts as picked. Only b counts as unmarked, because
    // a is marked.
    EXPECT_EQ(model.filterCounts().picked, 1);
    EXPECT_EQ(model.pickedCount(), 1);  // rejected ones included
    EXPECT_EQ(model.filterCounts().aiPicked, 1);
    EXPECT_EQ(model.filterCounts().unmarked, 1);
    LibraryModelTestAccess::setItems(model, {});  // replacing the rows renews the counts
    EXPECT_EQ(model.filterCounts(), FilterCounts{});
}

TEST(FiltersAndCountsTest, PeopleFilterWithoutAPersonIsEmpty) {
    LibraryModel model;
    PhotoItem a = row(QStringLiteral("a.jpg"));
    a.personIDs = {kPerson};
    LibraryModelTestAccess::setItems(model, {a});
    // a has the person, but with no person selected the people filter stays empty.
    model.setFilter(PhotoFilter::people);
    EXPECT_TRUE(library_test::filteredItems(model).empty());
}

TEST(FiltersAndCountsTest, SelectPersonKeepsAShowingSelectionElseTakesTheFirstPhoto) {
    LibraryModel model;
    const QUuid ana = QUuid::createUuid();
    const QUuid bia = QUuid::createUuid();
    PhotoItem a = row(QStringLiteral("a.jpg"));
    PhotoItem b = row(QStringLiteral("b.jpg"));
    PhotoItem c = row(QStringLiteral("c.jpg"));
    b.personIDs = {ana};
    c.personIDs = {bia, ana};
    LibraryModelTestAccess::setItems(model, {a, b, c});

    // c shows ana, so the selection stays on c when she is selected. Selecting a person also
    // switches the filter to people.
    model.setSelection(c.id);
    model.selectPerson(ana);
    EXPECT_EQ(model.filter(), PhotoFilter::people);
    EXPECT_EQ(model.selectedPersonID(), ana);
    EXPECT_EQ(model.selection(), c.id);

    model.setSelection(a.id);
    // a does not show ana, so the selection moves to b, the first photo that does.
    model.selectPerson(ana);
    EXPECT_EQ(model.selection(), b.id);

    // An ID that appears in no photo leaves the people filter empty, so the selection becomes
    // none.
    model.selectPerson(QUuid::createUuid());
    EXPECT_EQ(model.selection(), std::nullopt);
    EXPECT_TRUE(library_test::filteredItems(model).empty());
}

TEST(FiltersAndCountsTest, PeopleQueriesFollowThePeopleOrder) {
    LibraryModel model;
    // The fourth field holds the face IDs that `person(faceID)` searches; ana has one and bia has
    // two.
    PersonCluster ana{QUuid::createUuid(), QStringLiteral("Ana"), {}, {QUuid::createUuid()}, 1, {}, {}};
    PersonCluster bia{QUuid::createUuid(),
                      QStringLiteral("Bia"),
                      {},
                      {QUuid::createUuid(), QUuid::createUuid()},
                      2,
                      {},
                      {}};
    LibraryModelTestAccess::setPeople(model, {ana, bia});
    PhotoItem p = row(QStringLiteral("p.jpg"));
    // The photo lists bia, an unknown ID, then ana. The result follows the model's people order
    // instead and drops the unknown ID.
    p.personIDs = {bia.id, QUuid::createUuid(), ana.id};

    const std::vector<PersonCluster> found = model.people(p);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, ana.id);
    EXPECT_EQ(found[1].id, bia.id);
    // The lookup matches bia's second face ID, not only her first.
    EXPECT_EQ(model.person(bia.faceIDs[1])->id, bia.id);
    EXPECT_EQ(model.person(QUuid::createUuid()), std::nullopt);
}
