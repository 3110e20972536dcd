/*
 * Tests how faces are grouped into people, at two levels: linkFaces and sharesNeighbour on
 * hand-made edges, and clusterPeople on photos whose face prints are filed in the shared
 * FeaturePrintStore. Results are turned into sets of sets of face indexes, so neither the ids nor
 * the order of people or faces affects the comparison. ClusterPeopleTest applies the default
 * AnalysisSettings and empties the store before and after each test, since clusterPeople reads
 * prints from that shared store by face id.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "analysis/feature_print_store.h"
#include "analysis/photo_organizer.h"
#include "settings/analysis_store.h"
#include "support/fake_prints.h"

namespace {

using fake_prints::face;
using fake_prints::faceAngle;
using fake_prints::starFace;
using Partition = std::set<std::set<int>>;

// ---- linking rule on hand-made edges ----

struct LinkCase {
    const char* name;
    int faces;
    // Distances are given as a fraction of the face distance, so 0.5 reads as half of it.
    std::vector<std::tuple<int, int, double>> edges;  // a, b, distance as a fraction of faceDistance
    // Only groups of two or more are listed, matching partitionOf, which drops single faces.
    Partition sets;                                   // sets of two or more faces
};

// Groups face indexes by the root that linkFaces returns for each face; for example, roots {0, 0,
// 2} give {{0, 1}}, with face 2 dropped as a single.
Partition partitionOf(const std::vector<std::int32_t>& roots) {
    std::map<int, std::set<int>> byRoot;
    for (std::size_t f = 0; f < roots.size(); ++f) byRoot[roots[f]].insert(int(f));
    Partition out;
    for (auto& [root, set] : byRoot)
        if (set.size() > 1) out.insert(set);
    return out;
}

// The cases show that 0.5 and 0.8 of the face distance join outright, while a weak 0.9 edge joins
// only when its two ends share a neighbour, or when one end has no other neighbour. In the weak
// chain, B and C each have two neighbours and none in common, so the chain splits into {0, 1} and
// {2, 3}.
TEST(LinkFacesTest, StrongAndWeakEdges) {
    const std::vector<LinkCase> cases = {
        {"no edges", 3, {}, {}},
        {"strong edge", 2, {{0, 1, 0.5}}, {{0, 1}}},
        {"weak edge between lone faces", 2, {{0, 1, 0.9}}, {{0, 1}}},
        {"weak triangle", 3, {{0, 1, 0.9}, {0, 2, 0.9}, {1, 2, 0.9}}, {{0, 1, 2}}},
        {"weak chain A-B-C-D", 4, {{0, 1, 0.9}, {1, 2, 0.9}, {2, 3, 0.9}}, {{0, 1}, {2, 3}}},
        {"chain with a strong middle", 4, {{0, 1, 0.9}, {1, 2, 0.8}, {2, 3, 0.9}}, {{0, 1, 2, 3}}},
        // Two weak triangles joined by one weak bridge that closes no triangle.
        {"bridge between triangles",
         6,
         {{0, 1, 0.9}, {0, 2, 0.9}, {1, 2, 0.9}, {2, 3, 0.95}, {3, 4, 0.9}, {3, 5, 0.9}, {4, 5, 0.9}},
         {{0, 1, 2}, {3, 4, 5}}},
        // A weak edge from a face with one neighbour joins whatever the other end has.
        {"pendant face", 4, {{0, 1, 0.2}, {1, 2, 0.2}, {2, 3, 0.95}}, {{0, 1, 2, 3}}},
    };
    // The same face distance is used to scale the edges and passed to linkFaces.
    const float fd = 0.62f;
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PhotoOrganizer::FaceEdge> edges;
        for (const auto& [a, b, fraction] : c.edges) edges.push_back({a, b, float(fraction) * fd});
        // Sorted first so that the initial run sees a fixed order, then shuffled with a fixed seed
        // to show the result does not depend on edge order.
        std::sort(edges.begin(), edges.end(),
                  [](const auto& x, const auto& y) { return std::tie(x.a, x.b) < std::tie(y.a, y.b); });
        EXPECT_EQ(partitionOf(PhotoOrganizer::linkFaces(c.faces, edges, fd)), c.sets);

        // The sets do not depend on the edge order.
        std::mt19937 random(7);
        std::shuffle(edges.begin(), edges.end(), random);
        EXPECT_EQ(partitionOf(PhotoOrganizer::linkFaces(c.faces, edges, fd)), c.sets);
    }
}

// With each face's photo passed in, no set may hold two faces of one photo. When a conflict
// arises, the cases expect the closer edge to win; in a chain, the longest link is the one
// dropped.
TEST(LinkFacesTest, FacesOfOnePhotoAreNeverLinked) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> photos;                 // photo of each face
        std::vector<std::tuple<int, int, double>> edges;  // a, b, distance as a fraction of faceDistance
        Partition sets;
    };
    const std::vector<Case> cases = {
        {"strong edge inside one photo", {0, 0}, {{0, 1, 0.2}}, {}},
        // Both faces of photo 0 match the face of photo 1: the closer one wins.
        {"two faces of one photo and one match", {0, 0, 1}, {{0, 2, 0.5}, {1, 2, 0.3}}, {{1, 2}}},
        {"the closer match wins whatever the face order", {0, 0, 1}, {{0, 2, 0.3}, {1, 2, 0.5}}, {{0, 2}}},
        // A chain through other photos back to photo 0: its longest link is not made.
        {"chain back into the same photo",
         {0, 1, 2, 0},
         {{0, 1, 0.3}, {1, 2, 0.4}, {2, 3, 0.5}},
         {{0, 1, 2}}},
        // Two people of one photo, each seen again in a photo of their own.
        {"two people of one photo",
         {0, 0, 1, 2},
         {{0, 1, 0.6}, {0, 2, 0.3}, {1, 3, 0.3}, {0, 3, 0.7}, {1, 2, 0.7}},
         {{0, 2}, {1, 3}}},
        // An edge inside one photo is no neighbour: face 0 keeps a single
        // neighbour, so its weak edge to face 2 still joins.
        {"edge inside a photo is no neighbour", {0, 0, 1}, {{0, 1, 0.9}, {0, 2, 0.9}}, {{0, 2}}},
        {"faces of distinct photos link as before",
         {0, 1, 2},
         {{0, 1, 0.9}, {1, 2, 0.9}, {0, 2, 0.9}},
         {{0, 1, 2}}},
    };
    const float fd = 0.62f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PhotoOrganizer::FaceEdge> edges;
        for (const auto& [a, b, fraction] : c.edges) edges.push_back({a, b, float(fraction) * fd});
        const auto n = std::int32_t(c.photos.size());
        EXPECT_EQ(partitionOf(PhotoOrganizer::linkFaces(n, edges, fd, c.photos)), c.sets);
        // Three more shuffles per case, with a fixed seed so that any failure repeats.
        std::mt19937 random(11);
        for (int round = 0; round < 3; ++round) {
            std::shuffle(edges.begin(), edges.end(), random);
            EXPECT_EQ(partitionOf(PhotoOrganizer::linkFaces(n, edges, fd, c.photos)), c.sets);
        }
    }
}

// True when the two neighbour lists have an element in common; an empty list shares nothing. The
// lists in these cases are sorted ascending.
TEST(LinkFacesTest, SharesNeighbour) {
    using V = std::vector<std::int32_t>;
    EXPECT_FALSE(PhotoOrganizer::sharesNeighbour(V{}, V{1, 2}));
    EXPECT_FALSE(PhotoOrganizer::sharesNeighbour(V{1, 3, 5}, V{2, 4, 6}));
    EXPECT_TRUE(PhotoOrganizer::sharesNeighbour(V{1, 3, 9}, V{2, 4, 9}));
}

// ---- clustering through the print store ----

struct FaceSpec {
    // Index of the photo that holds this face; photosOf creates photos up to the largest index.
    int photo = 0;
    // A null print is simply not filed in the store.
    FeaturePrintPtr print;  // null: the face has no print
    float confidence = 0.9f;
    float quality = 0.5f;
};

class ClusterPeopleTest : public ::testing::Test {
  protected:
    // Defaults are applied so that minConfidence and faceDistance match the values the tests read
    // from AnalysisSettings::defaults().
    void SetUp() override {
        AnalysisStore::apply(AnalysisSettings::defaults());
        FeaturePrintStore::shared().removeAll();
    }
    void TearDown() override { FeaturePrintStore::shared().removeAll(); }

    // Builds the photos (ids in photoIds, or fresh ones) and files the prints.
    std::vector<OrganizerPhoto> photosOf(const std::vector<FaceSpec>& faces,
                                         std::vector<QUuid> photoIds = {}) {
        // The photo count is the largest photo index plus one; ids missing from photoIds are
        // filled with fresh ones.
        int photoCount = 0;
        for (const FaceSpec& f : faces) photoCount = std::max(photoCount, f.photo + 1);
        while (int(photoIds.size()) < photoCount) photoIds.push_back(QUuid::createUuid());
        std::vector<OrganizerPhoto> photos(static_cast<std::size_t>(photoCount));
        for (int p = 0; p < photoCount; ++p) photos[std::size_t(p)].id = photoIds[std::size_t(p)];
        // faceIds is rebuilt on each call and holds face ids in input order, so a face's index
        // here is its position in the spec list.
        faceIds.clear();
        for (const FaceSpec& f : faces) {
            const QUuid id = QUuid::createUuid();
            faceIds.push_back(id);
            photos[std::size_t(f.photo)].faces.push_back({id, f.confidence, f.quality});
            if (f.print) FeaturePrintStore::shared().setFacePrint(f.print, id);
        }
        return photos;
    }

    // An id that is not found yields faceIds.size().
    int faceIndex(const QUuid& id) const {
        return int(std::find(faceIds.begin(), faceIds.end(), id) - faceIds.begin());
    }

    // Unlike partitionOf, this keeps every person clusterPeople returns, whatever its size, mapped
    // back to input face indexes.
    Partition partition(const std::vector<PersonCluster>& people) const {
        Partition out;
        for (const PersonCluster& person : people) {
            std::set<int> set;
            for (const QUuid& id : person.faceIDs) set.insert(faceIndex(id));
            out.insert(set);
        }
        return out;
    }

    std::vector<QUuid> faceIds;
};

// Covers which faces may join at all (a print is required; confidence at or above minConfidence,
// and NaN never passes) and the strong and weak edge rules, now through real prints. The chain
// case spaces faces by faceAngle(weak) and expects the same split as the hand-made weak chain.
TEST_F(ClusterPeopleTest, EligibilityAndEdges) {
    const float minConfidence = float(AnalysisSettings::defaults().face.minConfidence);
    // The largest float below the threshold, so that the case tests exactly one step under it.
    const float below = std::nextafter(minConfidence, 0.0f);
    const double weak = 0.9 * AnalysisSettings::defaults().people.faceDistance;
    const double strong = 0.5 * AnalysisSettings::defaults().people.faceDistance;
    const double step = faceAngle(weak);
    struct Case {
        const char* name;
        std::vector<FaceSpec> faces;
        Partition people;
    };
    const std::vector<Case> cases = {
        {"no faces", {}, {}},
        {"one face", {{0, face(0, 0)}}, {}},
        {"face without print", {{0, face(0, 0)}, {1, nullptr}}, {}},
        {"confidence at the threshold counts, just below does not",
         {{0, face(0, 0), minConfidence}, {1, face(0, 0), below}, {2, face(0, 0)}},
         {{0, 2}}},
        {"NaN confidence never counts", {{0, face(0, 0), NAN}, {1, face(0, 0)}}, {}},
        {"strong pair", {{0, face(0, 0)}, {1, face(0, faceAngle(strong))}}, {{0, 1}}},
        {"lone weak pair", {{0, face(0, 0)}, {1, face(0, step)}}, {{0, 1}}},
        {"weak triangle",
         {{0, starFace(0, 1, weak)}, {1, starFace(0, 2, weak)}, {2, starFace(0, 3, weak)}},
         {{0, 1, 2}}},
        {"weak chain A-B-C-D: two people",
         {{0, face(0, 0)}, {1, face(0, step)}, {2, face(0, 2 * step)}, {3, face(0, 3 * step)}},
         {{0, 1}, {2, 3}}},
        {"other people stay apart", {{0, face(0, 0)}, {1, face(1, 0)}, {2, face(2, 0)}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case files its own prints, so those of the previous case are removed first.
        FeaturePrintStore::shared().removeAll();
        const auto photos = photosOf(c.faces);
        EXPECT_EQ(partition(PhotoOrganizer::clusterPeople(photos)), c.people);
    }
}

// Face 2 lies 0.002 from face 1 and 0.008 from face 0; since faces 0 and 1 share photo 0, only the
// closer pair {1, 2} forms a person.
TEST_F(ClusterPeopleTest, TwoFacesOfOnePhotoAreNeverOnePerson) {
    // Two look-alike faces in photo 0 (prints 0.01 apart), and a face in
    // photo 1 closer to the second of them.
    const auto photos = photosOf({{0, face(0, 0)}, {0, face(0, 0.01)}, {1, face(0, 0.008)}});
    const auto people = PhotoOrganizer::clusterPeople(photos);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].faceIDs, (std::vector<QUuid>{faceIds[1], faceIds[2]}));
    EXPECT_EQ(people[0].faceCount, 2);
    EXPECT_EQ(people[0].photoIDs.size(), 2u);

    // Alone in their photo, look-alike faces make no person.
    EXPECT_TRUE(PhotoOrganizer::clusterPeople(photosOf({{0, face(0, 0)}, {0, face(0, 0.01)}})).empty());
}

// The check is that each person's photo count equals its face count, which holds only if no person
// took two faces from one photo.
TEST_F(ClusterPeopleTest, NoPersonHoldsTwoFacesOfOnePhoto) {
    // A party: 12 photos of 2–4 faces drawn from five people whose prints lie
    // close together (every pair within the face distance), so that without
    // the constraint they would merge.
    const double within = faceAngle(0.3 * AnalysisSettings::defaults().people.faceDistance);
    std::mt19937 random(5);
    std::vector<FaceSpec> faces;
    for (int photo = 0; photo < 12; ++photo) {
        std::vector<int> cast = {0, 1, 2, 3, 4};
        std::shuffle(cast.begin(), cast.end(), random);
        const int count = 2 + photo % 3;
        // Photos hold 2, 3 or 4 faces, by photo % 3, and the five people are spread evenly between
        // 0 and within along one axis.
        for (int k = 0; k < count; ++k) faces.push_back({photo, face(0, within * cast[std::size_t(k)] / 4)});
    }
    const auto photos = photosOf(faces);
    const auto people = PhotoOrganizer::clusterPeople(photos);
    ASSERT_FALSE(people.empty());
    for (const PersonCluster& person : people)
        EXPECT_EQ(person.photoIDs.size(), std::size_t(person.faceCount)) << person.name.toStdString();
}

// Shows the avatar tie-breaking order: higher quality first, then higher confidence, then the
// greater photo id text. A NaN quality never displaces the current choice. The two fixed ids
// compare in a known order as text.
TEST_F(ClusterPeopleTest, AvatarChoice) {
    const QUuid low = QUuid::fromString(QStringLiteral("11111111-0000-4000-8000-000000000000"));
    const QUuid high = QUuid::fromString(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000000"));
    struct Case {
        const char* name;
        std::vector<FaceSpec> faces;
        std::vector<QUuid> photoIds;
        int avatar;
    };
    const std::vector<Case> cases = {
        {"higher quality", {{0, face(0, 0), 0.9f, 0.7f}, {1, face(0, 0), 0.9f, 0.9f}}, {}, 1},
        {"equal quality: higher confidence",
         {{0, face(0, 0), 0.95f, 0.5f}, {1, face(0, 0), 0.9f, 0.5f}},
         {},
         0},
        {"all equal: greater photo id text", {{0, face(0, 0)}, {1, face(0, 0)}}, {high, low}, 0},
        {"all equal: greater photo id text, second", {{0, face(0, 0)}, {1, face(0, 0)}}, {low, high}, 1},
        {"NaN quality never replaces", {{0, face(0, 0), 0.9f, 0.1f}, {1, face(0, 0), 0.9f, NAN}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeaturePrintStore::shared().removeAll();
        const auto photos = photosOf(c.faces, c.photoIds);
        const auto people = PhotoOrganizer::clusterPeople(photos);
        ASSERT_EQ(people.size(), 1u);
        EXPECT_EQ(people[0].avatarFaceID, faceIds[std::size_t(c.avatar)]);
        // The avatar photo must be the photo that holds the chosen face.
        EXPECT_EQ(people[0].avatarPhotoID, photos[std::size_t(c.faces[std::size_t(c.avatar)].photo)].id);
    }
}

// People come out ordered by photo count, largest first, named "Pessoa principal" and then "Pessoa
// 2", "Pessoa 3".
TEST_F(ClusterPeopleTest, OrderAndNames) {
    // People on planes 0, 1, 2 in 5, 9 and 7 photos (one face in each: a person
    // has at most one face per photo).
    std::vector<FaceSpec> faces;
    int nextPhoto = 0;
    // Gives each person a block of fresh photos, one face per photo by k % photoCount, and
    // advances nextPhoto so that no two people share a photo.
    auto addPerson = [&](std::size_t plane, int photoCount, int faceCount) {
        const int first = nextPhoto;
        for (int k = 0; k < faceCount; ++k) faces.push_back({first + k % photoCount, face(plane, 0)});
        nextPhoto += photoCount;
    };
    addPerson(0, 5, 5);
    addPerson(1, 9, 9);
    addPerson(2, 7, 7);
    const auto photos = photosOf(faces);
    const auto people = PhotoOrganizer::clusterPeople(photos);

    ASSERT_EQ(people.size(), 3u);
    // Pairs of (photo count, face count), in the expected output order 9, 7, 5.
    const std::vector<std::pair<std::size_t, std::int64_t>> expected = {{9, 9}, {7, 7}, {5, 5}};
    const std::vector<QString> names = {QStringLiteral("Pessoa principal"), QStringLiteral("Pessoa 2"),
                                        QStringLiteral("Pessoa 3")};
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(people[p].photoIDs.size(), expected[p].first);
        EXPECT_EQ(people[p].faceCount, expected[p].second);
        EXPECT_EQ(people[p].name, names[p]);
    }
}

}  // namespace
