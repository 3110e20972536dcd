/*
 * Tests how PhotoOrganizer groups photos into burst and duplicate scenes from print distance and
 * capture time, how it picks a key photo, and its union-find helper. SceneGroupingTest resets the
 * analysis settings and empties the shared FeaturePrintStore around each test. photosOf gives
 * every shot a fresh id and registers its scene print in that store, so groupScenes finds prints
 * through the store by id and not on the photo. Each table case is checked on group kinds, members
 * in input order, non-null group ids and the duplicate match map, all turned back into input
 * indices through indexOf.
 */
#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "analysis/feature_print_store.h"
#include "analysis/photo_organizer.h"
#include "settings/analysis_store.h"
#include "support/fake_prints.h"

namespace {

using fake_prints::scene;
using fake_prints::sceneAngle;

// Reference instant for every shot's seconds offset; in UTC, so adding milliseconds is plain
// offset arithmetic.
const QDateTime kBase(QDate(2026, 5, 16), QTime(9, 0), QTimeZone::utc());

// One photo of a case: its print (plane and angle; plane < 0: no print) and
// its capture time in seconds after kBase (NaN: no date).
struct Shot {
    int plane = 0;
    double angle = 0;
    // NaN by default, so a Shot written with only plane and angle has no capture date.
    double seconds = std::numeric_limits<double>::quiet_NaN();
};

struct ExpectedGroup {
    PhotoGroupKind kind;
    std::set<int> members;
};

// One table row: the shots to build, the groups groupScenes must return, and the expected
// duplicate matches by input index.
struct SceneCase {
    const char* name;
    std::vector<Shot> shots;
    std::vector<ExpectedGroup> groups;  // in result order
    std::map<int, int> matches;         // photo → its duplicate match
};

class SceneGroupingTest : public ::testing::Test {
  protected:
    // The print store is shared across tests, so it is emptied here and in TearDown, and settings
    // go back to defaults so a test that changes thresholds cannot affect the next one.
    void SetUp() override {
        AnalysisStore::apply(AnalysisSettings::defaults());
        FeaturePrintStore::shared().removeAll();
    }
    void TearDown() override {
        FeaturePrintStore::shared().removeAll();
        AnalysisStore::apply(AnalysisSettings::defaults());
    }

    // Builds one photo per shot in shot order, so photo k is shot k and the case tables can name
    // photos by index.
    std::vector<OrganizerPhoto> photosOf(const std::vector<Shot>& shots) {
        std::vector<OrganizerPhoto> photos;
        for (std::size_t k = 0; k < shots.size(); ++k) {
            OrganizerPhoto photo;
            photo.id = QUuid::createUuid();
            photo.fileName = QStringLiteral("IMG_%1.JPG").arg(k);
            if (!std::isnan(shots[k].seconds))
                photo.capturedAt = kBase.addMSecs(qint64(std::llround(shots[k].seconds * 1000)));
            // Every photo gets the same combined score.
            photo.combinedScore = 0.5;
            // A negative plane leaves the photo without any print in the store.
            if (shots[k].plane >= 0)
                FeaturePrintStore::shared().setScenePrint(scene(std::size_t(shots[k].plane), shots[k].angle),
                                                          photo.id);
            photos.push_back(photo);
        }
        return photos;
    }
};

// Linear search by id; returns -1 when no photo has that id.
int indexOf(const std::vector<OrganizerPhoto>& photos, const QUuid& id) {
    for (std::size_t k = 0; k < photos.size(); ++k)
        if (photos[k].id == id) return int(k);
    return -1;
}

TEST_F(SceneGroupingTest, LinksKindsAndMatches) {
    // Each angle comes from sceneAngle and is named after the value passed to it; the case names
    // and comments below refer to those values.
    const double d005 = sceneAngle(0.05), d018 = sceneAngle(0.18), d02 = sceneAngle(0.2),
                 d05 = sceneAngle(0.5);
    // 18000 s, so the first case's pair lies far outside any time window and can link only by
    // print distance.
    const double hours = 5 * 3600;
    const double none = std::numeric_limits<double>::quiet_NaN();
    using K = PhotoGroupKind;
    const std::vector<SceneCase> cases = {
        {"no photos", {}, {}, {}},
        {"one photo", {{0, 0, 0}}, {}, {}},
        {"two photos without prints", {{-1, 0, 0}, {-1, 0, 1}}, {}, {}},
        {"prints of other scenes", {{0, 0, 0}, {1, 0, 1}}, {}, {}},
        {"0.05 hours apart: identical",
         {{0, 0, 0}, {0, d005, hours}},
         {{K::duplicate, {0, 1}}},
         {{0, 1}, {1, 0}}},
        {"0.2 undated: duplicate",
         {{0, 0, none}, {0, d02, none}},
         {{K::duplicate, {0, 1}}},
         {{0, 1}, {1, 0}}},
        {"0.2 one date missing: duplicate",
         {{0, 0, 0}, {0, d02, none}},
         {{K::duplicate, {0, 1}}},
         {{0, 1}, {1, 0}}},
        {"0.5 one second apart: burst only", {{0, 0, 0}, {0, d05, 1}}, {{K::burst, {0, 1}}}, {}},
        {"0.5 one date missing: no link", {{0, 0, 0}, {0, d05, none}}, {}, {}},
        {"0.5 four seconds apart: outside the window", {{0, 0, 0}, {0, d05, 4}}, {}, {}},
        {"0.18 two seconds apart: burst with matches",
         {{0, 0, 0}, {0, d018, 2}},
         {{K::burst, {0, 1}}},
         {{0, 1}, {1, 0}}},
        {"0.18 ten seconds apart: duplicate",
         {{0, 0, 0}, {0, d018, 10}},
         {{K::duplicate, {0, 1}}},
         {{0, 1}, {1, 0}}},
        {"0.18 thirteen seconds apart: no link", {{0, 0, 0}, {0, d018, 13}}, {}, {}},
        // A–B and B–C linked, A–C (0.36, 10 s) not: one group of three, kind
        // over all pairs (nearest 0.18 > 0.12, span 10 > 6: duplicate).
        // (B in the middle, A and C symmetric: A–B and B–C are exactly equal.)
        {"chain of three",
         {{0, -d018, 0}, {0, 0, 5}, {0, d018, 10}},
         {{K::duplicate, {0, 1, 2}}},
         {{0, 1}, {1, 0}, {2, 1}}},
        // Burst links only, but one pair is within the identical distance.
        {"burst group with an identical pair",
         {{0, 0, 0}, {0, d05, 2}, {0, d05 + d005, 4}},
         {{K::duplicate, {0, 1, 2}}},
         {{1, 2}, {2, 1}}},
        // A duplicate link only (0.2, 5 s: outside the burst window), yet the
        // kind is burst: no pair is identical and the span 5 ≤ 3 × 2.
        {"duplicate links, short span", {{0, 0, 0}, {0, d02, 5}}, {{K::burst, {0, 1}}}, {{0, 1}, {1, 0}}},
    };
    // SCOPED_TRACE puts the case name on every failure in this iteration.
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the store so that it holds only the current case's prints.
        FeaturePrintStore::shared().removeAll();
        const std::vector<OrganizerPhoto> photos = photosOf(c.shots);
        const PhotoOrganizer::SceneGrouping result = PhotoOrganizer::groupScenes(photos);

        // ASSERT instead of EXPECT, because the loop below indexes result.groups by the expected
        // count.
        ASSERT_EQ(result.groups.size(), c.groups.size());
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            EXPECT_EQ(result.groups[g].kind, c.groups[g].kind);
            std::set<int> members;
            std::vector<int> order;
            // Maps each member id back to its input index, in the order the result lists them.
            for (const QUuid& id : result.groups[g].photoIDs) order.push_back(indexOf(photos, id));
            members.insert(order.begin(), order.end());
            EXPECT_EQ(members, c.groups[g].members);
            // Sorted indices mean the group keeps its members in the order they came in.
            EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "members in input order";
            EXPECT_FALSE(result.groups[g].id.isNull());
        }
        std::map<int, int> matches;
        // The duplicates container is walked with key() and value(): the key is a photo id and the
        // value holds its match.
        for (auto it = result.duplicates.begin(); it != result.duplicates.end(); ++it) {
            const int other = indexOf(photos, it.value().otherID);
            matches[indexOf(photos, it.key())] = other;
            // The stored file name must belong to the matched photo.
            EXPECT_EQ(it.value().otherFileName, photos[std::size_t(other)].fileName);
        }
        // Photos without a match must not appear; for example, the burst-only cases expect an
        // empty map.
        EXPECT_EQ(matches, c.matches);
    }
}

// The two pairs that tie on distance are both candidates for photo 0; the match must go to the
// pair that comes first, (0, 1).
TEST_F(SceneGroupingTest, EqualDistancesKeepTheFirstPairsMatch) {
    // B and C sit on either side of A at the same angle: A–B and A–C are at the
    // same distance, and the pair (A, B) comes first.
    const double a = sceneAngle(0.1);
    // All three shots share one instant and one plane, so only the angles separate them.
    const std::vector<OrganizerPhoto> photos = photosOf({{0, 0, 0}, {0, a, 0}, {0, -a, 0}});
    const auto result = PhotoOrganizer::groupScenes(photos);
    ASSERT_TRUE(result.duplicates.contains(photos[0].id));
    EXPECT_EQ(result.duplicates.value(photos[0].id).otherID, photos[1].id);
    // Both distances are equal, which shows the result came from the tie and not from one pair
    // being nearer.
    EXPECT_FLOAT_EQ(result.duplicates.value(photos[0].id).distance,
                    result.duplicates.value(photos[2].id).distance);
}

// Shows that the distance thresholds are compared after being narrowed to float.
TEST_F(SceneGroupingTest, ThresholdsComparedInSinglePrecision) {
    // The distance settings are narrowed to float before comparing: a pair at
    // exactly the float value of the identical distance links.
    const std::vector<OrganizerPhoto> photos = photosOf({{0, 0, 0}, {0, sceneAngle(0.1), 20000}});
    // d is the actual distance between the two prints, read back from the store.
    const float d = *printDistance(*FeaturePrintStore::shared().scenePrint(photos[0].id),
                                   *FeaturePrintStore::shared().scenePrint(photos[1].id));
    AnalysisSettings settings = AnalysisSettings::defaults();
    // 1e-12 below d still rounds to d as a float, so the pair links at the identical threshold
    // even though the shots lie 20000 s apart.
    settings.duplicate.identicalDistance = double(d) - 1e-12;  // below d, but d as a float
    // This threshold is far enough below d to stay below it after narrowing, so only the identical
    // threshold can link the pair.
    settings.duplicate.sceneDistance = double(d) - 1e-3;
    AnalysisStore::apply(settings);
    EXPECT_EQ(PhotoOrganizer::groupScenes(photos).groups.size(), 1u);

    // Every comparison with NaN is false, so no distance passes any of the three thresholds.
    settings.duplicate.identicalDistance = std::numeric_limits<double>::quiet_NaN();
    settings.duplicate.sceneDistance = std::numeric_limits<double>::quiet_NaN();
    settings.burst.sceneDistance = std::numeric_limits<double>::quiet_NaN();
    AnalysisStore::apply(settings);
    EXPECT_TRUE(PhotoOrganizer::groupScenes(photos).groups.empty()) << "NaN thresholds pass nothing";
}

// Groups are ordered by their earliest capture time, with undated groups after dated ones and the
// larger group first when start times are equal.
TEST_F(SceneGroupingTest, GroupOrderByEarliestDateThenSize) {
    const double near = sceneAngle(0.05);
    // Plane 0: group at 10:00; plane 1: group at 09:00; plane 2: undated group;
    // planes 3 and 4: two groups starting 11:00 with 2 and 5 members.
    std::vector<Shot> shots = {
        {0, 0, 3600},        {0, near, 3601},     {1, 0, 0},           {1, near, 1}, {2, 0, NAN},
        {2, near, NAN},      {3, 0, 7200},        {3, near, 7201},     {4, 0, 7200}, {4, near, 7200},
        {4, 2 * near, 7200}, {4, 3 * near, 7201}, {4, 4 * near, 7201},
    };
    const std::vector<OrganizerPhoto> photos = photosOf(shots);
    const auto result = PhotoOrganizer::groupScenes(photos);
    ASSERT_EQ(result.groups.size(), 5u);
    // Worked order: plane 1 at 09:00 (photo 2), plane 0 at 10:00 (photo 0), then at 11:00 the
    // five-member plane 4 group (photo 8) before the two-member plane 3 group (photo 6), and the
    // undated plane 2 group (photo 4) last.
    const std::vector<int> firstMembers = {2, 0, 8, 6, 4};
    for (std::size_t g = 0; g < firstMembers.size(); ++g)
        EXPECT_EQ(indexOf(photos, result.groups[g].photoIDs.front()), firstMembers[g]) << "group " << g;
}

// Candidates for keyPhoto and the index of the member it must return.
struct KeyCase {
    const char* name;
    std::vector<OrganizerPhoto> members;
    int key;
};

// Builds a photo that has only the fields keyPhoto compares, plus a fresh id so the result can be
// told apart.
OrganizerPhoto member(const char* name, double score, std::optional<float> quality) {
    OrganizerPhoto photo;
    photo.id = QUuid::createUuid();
    photo.fileName = QString::fromUtf8(name);
    photo.combinedScore = score;
    photo.captureQuality = quality;
    return photo;
}

// The key photo is chosen by highest combined score, then highest capture quality (absent counts
// as -1), then file name compared by code points with upper case first; on a full tie the first
// member wins, and NaN never counts as higher.
TEST(KeyPhotoTest, OrderOfTheKeys) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<KeyCase> cases = {
        {"higher score", {member("a", 0.4, 0.9f), member("b", 0.6, 0.1f)}, 1},
        {"absent quality counts as -1", {member("a", 0.5, std::nullopt), member("b", 0.5, 0.0f)}, 1},
        {"higher quality", {member("a", 0.5, 0.2f), member("b", 0.5, 0.3f)}, 1},
        {"name by code points, not numbers",
         {member("IMG_9.JPG", 0.5, 0.5f), member("IMG_10.JPG", 0.5, 0.5f)},
         1},
        {"upper case before lower case", {member("img.jpg", 0.5, 0.5f), member("IMG.jpg", 0.5, 0.5f)}, 1},
        {"composed and decomposed names tie: first wins",
         {member("Jos\u00e9.jpg", 0.5, 0.5f), member("Jose\u0301.jpg", 0.5, 0.5f)},
         0},
        {"all equal: first wins",
         {member("a", 0.5, 0.5f), member("a", 0.5, 0.5f), member("a", 0.5, 0.5f)},
         0},
        {"NaN score is not higher: quality decides", {member("a", nan, 0.1f), member("b", 0.5, 0.9f)}, 1},
        {"NaN quality is not higher: the name decides", {member("b", 0.5, fnan), member("a", 0.5, 0.9f)}, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared by id, because several cases hold members with equal names.
        EXPECT_EQ(PhotoOrganizer::keyPhoto(c.members).id, c.members[std::size_t(c.key)].id);
    }
}

// Walks union by rank and path compression through a fixed series of unions on six elements.
TEST(UnionFindTest, UnionByRankAndPathCompression) {
    // Each element starts as its own root, holding the parent and rank arrays checked below.
    PhotoOrganizer::UnionFind state(6);
    PhotoOrganizer::unite(0, 1, state);  // equal ranks: 1 under 0
    EXPECT_EQ(state.parent[1], 0);
    EXPECT_EQ(state.rank[0], 1);
    PhotoOrganizer::unite(2, 0, state);  // lower rank goes under higher
    EXPECT_EQ(state.parent[2], 0);
    PhotoOrganizer::unite(3, 4, state);
    PhotoOrganizer::unite(4, 5, state);
    // find(5) reaches root 3 and find(1) reaches root 0, both of rank 1; on equal ranks the second
    // root goes under the first, so 0 goes under 3.
    PhotoOrganizer::unite(5, 1, state);  // roots 3 and 0, equal ranks: 0 under 3
    EXPECT_EQ(state.parent[0], 3);
    // 2 reaches 3 through 0, and the lookup then points 2 straight at the root.
    EXPECT_EQ(PhotoOrganizer::find(2, state), 3);
    EXPECT_EQ(state.parent[2], 3) << "path compressed";
}

}  // namespace
