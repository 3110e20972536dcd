// Compare mode: the compared photos, their texts, the choice and resolving.

#include <gtest/gtest.h>

#include "library/file_url.h"
#include "library/library_model.h"
#include "library_test_support.h"
#include "model_test_access.h"

using library_test::makeGroup;
using library_test::row;

namespace {

// Splits on single spaces and drops empty parts, so an expected list written as "b2 b3 b1" becomes
// three names to compare with `compared()`.
QStringList split(const char* text) {
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// u1 u2 · [A burst: b1 b2 b3] · [D duplicate: d1 d2] · u3, in capture order.
class CompareTest : public ::testing::Test {
  protected:
    // Builds eight rows one second apart from the same start, so capture order is the order of
    // `order`. b2 and b3 tie at 0.8, and the burst lists its members as b3, b1, b2. The duplicate
    // group passes d1 as a third argument, which the best-photo test expects to be taken as the
    // key photo.
    void SetUp() override {
        // SetUp runs again for each case of the ungrouped-resolve test; without the clear the rows
        // would pile up and `at` would keep finding the first, stale copy.
        rows.clear();
        const QDateTime t(QDate(2024, 6, 1), QTime(15, 0));
        const char* order[] = {"u1", "u2", "b1", "b2", "b3", "d1", "d2", "u3"};
        for (int i = 0; i < 8; ++i) rows.push_back(row(QString::fromLatin1(order[i]), t.addSecs(i)));
        at("b1").combinedScore = 0.5;
        at("b2").combinedScore = 0.8;
        at("b3").combinedScore = 0.8;
        at("d1").combinedScore = 0.3;
        at("d2").combinedScore = 0.7;
        burst = makeGroup(PhotoGroupKind::burst, {&at("b3"), &at("b1"), &at("b2")});
        duplicate = makeGroup(PhotoGroupKind::duplicate, {&at("d1"), &at("d2")}, &at("d1"));
        LibraryModelTestAccess::setItems(model, rows);
        LibraryModelTestAccess::setGroups(model, {burst, duplicate});
    }

    // Looks names up in the test's own rows by last path component. Throwing on an unknown name
    // makes a mistyped name fail the test.
    PhotoItem& at(const char* name) {
        for (PhotoItem& p : rows)
            if (FileUrl::lastPathComponent(p.url) == QLatin1String(name)) return p;
        throw std::logic_error("no such row");
    }
    QUuid id(const char* name) { return at(name).id; }
    // Goes through `model.row(id)` to the model's current item, so picks and rejections made by
    // the model are seen here and not in `rows`.
    const PhotoItem& now(const char* name) {
        return model.items()[static_cast<std::size_t>(*model.row(id(name)))];
    }
    QStringList compared() {
        QStringList out;
        for (const int r : model.compareRows()) out << FileUrl::lastPathComponent(model.at(r).url);
        return out;
    }
    // Dereferences the current item, so it may only be called while something is selected.
    QString selected() { return FileUrl::lastPathComponent(model.currentItem()->url); }
    // The selection is set before `startCompare`, since compare builds its list from the selected
    // photo.
    void compareFrom(const char* name) {
        model.setSelection(id(name));
        model.startCompare();
    }

    std::vector<PhotoItem> rows;
    PhotoGroup burst;
    PhotoGroup duplicate;
    LibraryModel model;
};

}  // namespace

TEST_F(CompareTest, TheListFollowsTheSelection) {
    model.startCompare();
    EXPECT_TRUE(model.compareIDs().empty());

    struct Case {
        const char* from;
        const char* list;
    };
    // The expected lists put the higher score first and break ties by capture order. From b1, the
    // burst gives b2 (0.8, earlier) before b3 (0.8) before b1 (0.5). From d2, the duplicate group
    // gives d2 (0.7) before d1 (0.3). A photo in no group is compared with its neighbour, and u3,
    // the last photo, stands alone.
    const Case cases[] = {
        {"b1", "b2 b3 b1"},
        {"d2", "d2 d1"},
        {"u1", "u1 u2"},
        {"u3", "u3"},
    };
    for (const Case& c : cases) {
        compareFrom(c.from);
        EXPECT_EQ(compared(), split(c.list)) << c.from;
    }

    compareFrom("u1");
    // u2 is already in the list, so restarting keeps u1 u2 rather than building a new list around
    // u2.
    model.setSelection(id("u2"));  // already compared: the list stays
    model.startCompare();
    EXPECT_EQ(compared(), split("u1 u2"));

    // A group of five of which three are in the library.
    PhotoGroup partial = burst;
    // The two new IDs match no row, so the list still holds only the three burst photos present in
    // the library.
    partial.photoIDs.push_back(QUuid::createUuid());
    partial.photoIDs.push_back(QUuid::createUuid());
    LibraryModelTestAccess::setGroups(model, {partial, duplicate});
    compareFrom("b2");
    EXPECT_EQ(compared(), split("b2 b3 b1"));
}

TEST_F(CompareTest, BestIsTheKeyPhotoElseTheFirstHighestScore) {
    compareFrom("b1");
    // b2 and b3 share the top score of 0.8; b2 wins as the earlier of the two.
    EXPECT_EQ(model.bestInCompare(), id("b2"));
    compareFrom("d2");
    EXPECT_EQ(model.bestInCompare(), id("d1"));  // key photo despite the lower score
    model.setSelection(std::nullopt);
    model.startCompare();  // nothing selected: nothing compared
    EXPECT_EQ(model.bestInCompare(), std::nullopt);
}

TEST_F(CompareTest, DigitsToggleTheChoiceOfOnePhotoAndSelectIt) {
    compareFrom("b1");
    // Index 8 is past the three compared photos and -1 is below them; both must be ignored, adding
    // no undo entry and no choice.
    model.toggleCompareChoice(8);  // digit 9 with three photos
    model.toggleCompareChoice(-1);
    EXPECT_TRUE(LibraryModelTestAccess::undoStack(model).empty());
    EXPECT_FALSE(model.compareHasChoice());

    // In the list b2 b3 b1, index 1 is b3, so b3 is picked and also becomes the selection.
    model.toggleCompareChoice(1);  // digit 2: b3
    EXPECT_TRUE(now("b3").isPicked);
    EXPECT_TRUE(model.compareHasChoice());
    EXPECT_EQ(selected(), QStringLiteral("b3"));
    model.startCompare();  // the view refills on the new selection: the list stays
    EXPECT_EQ(compared(), split("b2 b3 b1"));
    model.toggleCompareChoice(1);
    EXPECT_FALSE(now("b3").isPicked);
    // Each toggle, the one that picks and the one that unpicks, adds its own undo entry.
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).size(), 2u);
}

TEST_F(CompareTest, ResolvingWithoutAChoiceKeepsTheBestRejectsTheRestAndMovesOn) {
    compareFrom("b1");
    // With no choice the best photo b2 is kept and the other two are rejected, all in a single
    // undo entry. The selection then moves into the next group, the duplicate one.
    model.resolveCompare();
    EXPECT_TRUE(now("b2").isPicked);
    for (const char* other : {"b1", "b3"}) {
        EXPECT_TRUE(now(other).isRejected) << other;
        EXPECT_FALSE(now(other).isPicked) << other;
    }
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).size(), 1u);
    EXPECT_EQ(selected(), QStringLiteral("d1"));  // the next group
    model.startCompare();
    EXPECT_EQ(compared(), split("d2 d1"));
}

TEST_F(CompareTest, ResolvingKeepsEveryChosenPhoto) {
    compareFrom("b1");
    // Indexes 0 and 2 of b2 b3 b1 are b2 and b1, so both stay picked and only b3 is rejected.
    model.toggleCompareChoice(0);
    model.toggleCompareChoice(2);
    model.resolveCompare();
    EXPECT_TRUE(now("b2").isPicked);
    EXPECT_TRUE(now("b1").isPicked);
    EXPECT_FALSE(now("b1").isRejected);
    EXPECT_TRUE(now("b3").isRejected);
}

TEST_F(CompareTest, ResolvingTheLastGroupMarksButStays) {
    // The duplicate group is the last one, so there is no next group and the selection stays on
    // d2.
    compareFrom("d2");
    model.resolveCompare();
    EXPECT_TRUE(now("d1").isPicked);
    EXPECT_TRUE(now("d2").isRejected);
    EXPECT_EQ(selected(), QStringLiteral("d2"));
}

TEST_F(CompareTest, ResolvingUngroupedPhotosRejectsNothingAndStays) {
    struct Case {
        const char* from;
        int choose;  // -1: nothing chosen
        const char* picked;
        const char* untouched;
    };
    // From u1 the list is u1 u2, so choice 1 picks u2. With no choice, the equal default scores
    // make the first photo, u1, the best. From u2 the list pairs u2 with b1, so choice 1 picks b1
    // while b2 and b3 must stay unrejected.
    const Case cases[] = {
        {"u1", 1, "u2", "u1"},   // two photos in no group
        {"u1", -1, "u1", "u2"},  // the best of equal scores: the first
        // A photo in no group compared with its grouped neighbour: choosing the
        // neighbour must not resolve (and reject on behalf of) the neighbour's group.
        {"u2", 1, "b1", "u2"},
    };
    for (const Case& c : cases) {
        // Resets the rows, items and groups so each case starts unmarked.
        SetUp();
        compareFrom(c.from);
        if (c.choose >= 0) model.toggleCompareChoice(c.choose);
        const QUuid selectionBefore = *model.selection();
        model.resolveCompare();
        EXPECT_TRUE(now(c.picked).isPicked) << c.from;
        EXPECT_FALSE(now(c.untouched).isRejected) << c.from;
        EXPECT_FALSE(now(c.untouched).isPicked) << c.from;
        for (const char* member : {"b2", "b3"}) EXPECT_FALSE(now(member).isRejected) << c.from;
        EXPECT_EQ(model.selection(), selectionBefore) << c.from;
    }
}
