// The visible list with the grid switches, group jumps, selection repair and
// the neighbour prefetch.

#include <gtest/gtest.h>

#include "library/file_url.h"
#include "library/library_model.h"
#include "library_test_support.h"
#include "model_test_access.h"

using library_test::makeGroup;
using library_test::row;

namespace {

QStringList split(const char* text) {
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// s1 · [A: b1 b2*] · s2 · [D: d1 d2] · [B: b3 b4]   (* key photo), in capture order.
// Groups in the order A, D, B.
class NavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QDateTime t(QDate(2024, 6, 1), QTime(15, 0));
        const char* order[] = {"s1", "b1", "b2", "s2", "d1", "d2", "b3", "b4"};
        for (int i = 0; i < 8; ++i) rows.push_back(row(QString::fromLatin1(order[i]), t.addSecs(i)));
        const PhotoGroup a = makeGroup(PhotoGroupKind::burst, {&at("b1"), &at("b2")}, &at("b2"));
        const PhotoGroup d = makeGroup(PhotoGroupKind::duplicate, {&at("d1"), &at("d2")});
        const PhotoGroup b = makeGroup(PhotoGroupKind::burst, {&at("b4"), &at("b3")});
        LibraryModelTestAccess::setItems(model, rows);
        LibraryModelTestAccess::setGroups(model, {a, d, b});
        model.setPreviewPrefetcher([this](const std::vector<QUrl>& urls) {
            QStringList asked;
            for (const QUrl& url : urls) asked << FileUrl::lastPathComponent(url);
            prefetched.push_back(asked);
        });
    }

    PhotoItem& at(const char* name) {
        for (PhotoItem& p : rows)
            if (FileUrl::lastPathComponent(p.url) == QLatin1String(name)) return p;
        throw std::logic_error("no such row");
    }
    QUuid id(const char* name) { return at(name).id; }
    QString selected() {
        const auto current = model.currentItem();
        return current ? FileUrl::lastPathComponent(current->url) : QStringLiteral("none");
    }
    void markRows(const std::function<void(PhotoItem&)>& change, std::initializer_list<const char*> which) {
        for (const char* name : which) change(at(name));
        LibraryModelTestAccess::setItems(model, rows);
    }

    std::vector<PhotoItem> rows;
    LibraryModel model;
    std::vector<QStringList> prefetched;
};

}  // namespace

TEST_F(NavigationTest, BurstsFilterShowsBurstGroupsInGroupOrderEachInCaptureOrder) {
    model.setFilter(PhotoFilter::bursts);
    EXPECT_EQ(library_test::visibleNames(model), split("b1 b2 b3 b4"));
    // The group order wins over the dates.
    const PhotoGroup first = *model.group(id("b1"));
    const PhotoGroup second = *model.group(id("b3"));
    const PhotoGroup duplicate = *model.group(id("d1"));
    LibraryModelTestAccess::setGroups(model, {second, first});
    EXPECT_EQ(library_test::visibleNames(model), split("b3 b4 b1 b2"));
    model.setViewMode(DetailMode::grid);  // stacked: one per burst
    EXPECT_EQ(library_test::visibleNames(model), split("b3 b2"));
    LibraryModelTestAccess::setGroups(model, {duplicate});
    EXPECT_TRUE(model.visibleRows().empty());
}

TEST_F(NavigationTest, GridSwitchesApplyInOrder) {
    at("b2").isRejected = true;                    // the key photo of A
    at("s2").hasProfile = true;                    // profile only is an issue here
    at("d1").expression = PhotoExpression::mixed;  // mixed is no issue here
    at("d2").isTooDark = true;
    at("b4").hasClosedEyes = true;
    at("s1").combinedScore = 0.2;
    at("b1").combinedScore = 0.9;
    at("d1").combinedScore = 0.9;
    at("b3").combinedScore = 0.5;
    LibraryModelTestAccess::setItems(model, rows);
    model.setViewMode(DetailMode::grid);

    struct Case {
        bool stacks, hidesRejected, onlyIssues, byScore;
        const char* expected;
    };
    const Case cases[] = {
        {false, false, false, false, "s1 b1 b2 s2 d1 d2 b3 b4"},
        {true, false, false, false, "s1 b2 s2 d1 b3"},  // key photo represents A, first member D and B
        {true, true, false, false, "s1 b1 s2 d1 b3"},   // rejected key photo: first remaining member
        {false, false, true, false, "s2 d2 b4"},
        {true, false, true, false, "s2 d2 b4"},
        {false, false, false, true, "b1 d1 b3 s1 b2 s2 d2 b4"},  // equal scores keep library order
        {true, true, false, true, "b1 d1 b3 s1 s2"},
    };
    for (const Case& c : cases) {
        model.setGridStacksBursts(c.stacks);
        model.setGridHidesRejected(c.hidesRejected);
        model.setGridOnlyIssues(c.onlyIssues);
        model.setGridSortsByScore(c.byScore);
        EXPECT_EQ(library_test::visibleNames(model), split(c.expected)) << c.expected;
    }
    model.setViewMode(DetailMode::loupe);  // the switches act in the grid only
    EXPECT_EQ(model.visibleRows().size(), 8u);
}

TEST_F(NavigationTest, LookupsOfTheCurrentPhotoAndItsGroup) {
    EXPECT_EQ(model.currentItem(), nullptr);
    model.setSelection(QUuid::createUuid());
    EXPECT_EQ(model.currentItem(), nullptr);
    model.setSelection(id("b4"));
    EXPECT_EQ(selected(), QStringLiteral("b4"));
    const PhotoGroup* burst = model.group(id("b4"));
    ASSERT_NE(burst, nullptr);
    QStringList members;
    for (const int r : model.rows(*burst)) members << FileUrl::lastPathComponent(model.at(r).url);
    EXPECT_EQ(members, split("b3 b4"));  // library order, not the group's
    EXPECT_EQ(model.group(id("s1")), nullptr);
    EXPECT_EQ(model.group(QUuid::createUuid()), nullptr);
    PhotoGroup partial = *burst;
    partial.photoIDs.push_back(QUuid::createUuid());
    EXPECT_EQ(model.rows(partial).size(), 2u);
}

TEST_F(NavigationTest, JumpGroupWalksToTheFirstPhotoOfTheNextOrPreviousGroup) {
    struct Case {
        const char* from;
        int direction;
        const char* to;
    };
    const Case cases[] = {
        {"s1", +1, "b1"}, {"b1", +1, "d1"}, {"b2", 0, "d1"},  {"d2", +1, "b3"}, {"b4", +1, "b4"},
        {"b3", -1, "d1"}, {"d2", -1, "b1"}, {"b1", -1, "b1"}, {"s2", +1, "d1"}, {"s2", -1, "b1"},
    };
    for (const Case& c : cases) {
        model.setSelection(id(c.from));
        model.jumpGroup(c.direction);
        EXPECT_EQ(selected(), QString::fromLatin1(c.to)) << c.from << " " << c.direction;
    }
}

TEST_F(NavigationTest, JumpGroupLandsOnTheGroupsEarliestPhotoEvenWhenHidden) {
    model.setViewMode(DetailMode::grid);  // A shows its key photo b2
    model.setSelection(id("s1"));
    model.jumpGroup(+1);
    EXPECT_EQ(selected(), QStringLiteral("b1"));
    model.jumpGroup(+1);  // b1 is not visible: nothing happens
    EXPECT_EQ(selected(), QStringLiteral("b1"));
    model.setSelection(std::nullopt);
    model.jumpGroup(+1);
    EXPECT_EQ(model.selection(), std::nullopt);
}

TEST_F(NavigationTest, RepairSelectionAfterASwitchHidesTheCurrentPhoto) {
    model.setSelection(id("b1"));
    model.repairSelection();  // loupe: nothing
    EXPECT_EQ(selected(), QStringLiteral("b1"));

    model.setViewMode(DetailMode::grid);
    model.repairSelection();  // b1 is stacked under the key photo
    EXPECT_EQ(selected(), QStringLiteral("b2"));

    markRows([](PhotoItem& p) { p.isRejected = true; }, {"s2", "b3", "b4"});
    model.setGridHidesRejected(true);
    model.setSelection(id("s2"));
    model.repairSelection();  // no group: the next visible photo in library order
    EXPECT_EQ(selected(), QStringLiteral("d1"));
    model.setSelection(id("b4"));
    model.repairSelection();  // nothing of its group and nothing after it: the last visible photo
    EXPECT_EQ(selected(), QStringLiteral("d1"));

    model.setGridOnlyIssues(true);  // no photo has an issue
    model.repairSelection();
    EXPECT_EQ(model.selection(), std::nullopt);
    model.setGridOnlyIssues(false);
    model.setSelection(QUuid::createUuid());
    model.repairSelection();
    EXPECT_EQ(selected(), QStringLiteral("s1"));

    // A filter change hides the current photo: the next visible photo in library order.
    markRows([](PhotoItem& p) { p.isTooDark = true; }, {"b1", "d2"});
    model.setFilter(PhotoFilter::tooDark);
    model.setSelection(id("s2"));
    model.repairSelection();
    EXPECT_EQ(selected(), QStringLiteral("d2"));
}

TEST_F(NavigationTest, SettleSelectionKeepsWhatTheRuleAcceptsElseTheFirstVisiblePhoto) {
    const QUuid stale = QUuid::createUuid();
    struct Case {
        SelectionKeep keep;
        PhotoFilter filter;
        DetailMode mode;
        const char* before;  // a name, "none", or "stale" for an id that no photo has
        const char* after;
    };
    const Case cases[] = {
        // The photo placeholder: any selection stays, even a hidden or unknown one.
        {SelectionKeep::whenSet, PhotoFilter::all, DetailMode::loupe, "none", "s1"},
        {SelectionKeep::whenSet, PhotoFilter::all, DetailMode::loupe, "s2", "s2"},
        {SelectionKeep::whenSet, PhotoFilter::duplicates, DetailMode::loupe, "s1", "s1"},
        {SelectionKeep::whenSet, PhotoFilter::all, DetailMode::loupe, "stale", "stale"},
        {SelectionKeep::whenSet, PhotoFilter::duplicates, DetailMode::loupe, "none", "d1"},
        {SelectionKeep::whenSet, PhotoFilter::picked, DetailMode::loupe, "none", "none"},
        // A filter chosen: only a visible photo stays.
        {SelectionKeep::whenVisible, PhotoFilter::duplicates, DetailMode::loupe, "d2", "d2"},
        {SelectionKeep::whenVisible, PhotoFilter::duplicates, DetailMode::loupe, "s2", "d1"},
        {SelectionKeep::whenVisible, PhotoFilter::duplicates, DetailMode::loupe, "none", "d1"},
        {SelectionKeep::whenVisible, PhotoFilter::duplicates, DetailMode::loupe, "stale", "d1"},
        {SelectionKeep::whenVisible, PhotoFilter::bursts, DetailMode::loupe, "s1", "b1"},
        // The grid stacks burst A under its key photo: b1 is not visible there.
        {SelectionKeep::whenVisible, PhotoFilter::all, DetailMode::grid, "b1", "s1"},
        {SelectionKeep::whenVisible, PhotoFilter::bursts, DetailMode::grid, "b1", "b2"},
        // Nothing visible: the selection is left as it is.
        {SelectionKeep::whenVisible, PhotoFilter::picked, DetailMode::loupe, "s1", "s1"},
        {SelectionKeep::whenVisible, PhotoFilter::picked, DetailMode::loupe, "none", "none"},
    };
    auto named = [&](const char* name) -> std::optional<QUuid> {
        if (QLatin1String(name) == QLatin1String("none")) return std::nullopt;
        if (QLatin1String(name) == QLatin1String("stale")) return stale;
        return id(name);
    };
    for (const Case& c : cases) {
        model.setViewMode(c.mode);
        model.setFilter(c.filter);
        model.setSelection(named(c.before));
        model.settleSelection(c.keep);
        EXPECT_EQ(model.selection(), named(c.after))
            << rawValue(c.filter).toStdString() << " from " << c.before << ", expected " << c.after
            << ", got " << selected().toStdString();
    }
}

TEST_F(NavigationTest, PrefetchAsksForTwoAheadAndOneBehind) {
    model.prefetchNeighbours(id("s1"));
    model.prefetchNeighbours(id("b4"));
    model.prefetchNeighbours(id("s2"));
    model.setFilter(PhotoFilter::duplicates);
    model.prefetchNeighbours(id("s1"));  // not visible: nothing asked
    markRows([](PhotoItem& p) { p.isTooDark = true; }, {"d2"});
    model.setFilter(PhotoFilter::tooDark);
    model.prefetchNeighbours(id("d2"));  // alone: an empty request
    ASSERT_EQ(prefetched.size(), 4u);
    EXPECT_EQ(prefetched[0], split("b1 b2"));
    EXPECT_EQ(prefetched[1], split("b3"));
    EXPECT_EQ(prefetched[2], split("d1 d2 b2"));
    EXPECT_TRUE(prefetched[3].isEmpty());
}
