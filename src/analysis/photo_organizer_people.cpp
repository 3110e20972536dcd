/*
 * Clusters detected faces into people. clusterPeople keeps the confident faces that have a print
 * and builds a PrintMatrix at the face-distance threshold. It computes each face's row of later
 * neighbours in parallel and hands the flattened edges to linkFaces. linkFaces joins faces with
 * union-find but refuses any join that would put two faces of one photo together. Each set of two
 * or more faces becomes a PersonCluster through makeCluster, and the clusters are then sorted and
 * named.
 */
#include <QSet>
#include <algorithm>
#include <limits>
#include <numeric>
#include <span>
#include <tuple>
#include <unordered_set>

#include "analysis/concurrent_map.h"
#include "analysis/feature_print_store.h"
#include "analysis/photo_organizer.h"
#include "analysis/settings_field.h"

namespace PhotoOrganizer {

namespace {

// This is a merge-style walk that advances the side holding the smaller value; it returns false
// once either list runs out.
bool sharesNeighbourIn(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
    std::size_t x = 0, y = 0;
    while (x < a.size() && y < b.size()) {
        if (a[x] == b[y]) return true;
        if (a[x] < b[y])
            ++x;
        else
            ++y;
    }
    return false;
}

// This text breaks avatar ties between faces of equal quality and confidence.
QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

bool sharesNeighbour(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    return sharesNeighbourIn(a, b);
}

// The matrix emits only k > i in ascending order, so every edge has a < b and each pair appears in
// exactly one row.
std::vector<FaceEdge> faceRow(std::int32_t i, const PrintMatrix& prints) {
    std::vector<FaceEdge> edges;
    prints.row(std::size_t(i), [&](std::size_t k, float d) {
        edges.push_back(FaceEdge{i, std::int32_t(k), d});
    });
    return edges;
}

std::vector<std::int32_t> linkFaces(std::int32_t faceCount, const std::vector<FaceEdge>& allEdges,
                                    float faceDistance, const std::vector<std::int32_t>& photoOfFace) {
    const auto m = std::size_t(std::max<std::int32_t>(faceCount, 0));
    // The same-photo rule applies only when photoOfFace has exactly one entry per face; any other
    // size, empty included, disables it.
    const bool photosKnown = photoOfFace.size() == m;
    const auto samePhoto = [&](const FaceEdge& edge) {
        return photosKnown && photoOfFace[std::size_t(edge.a)] == photoOfFace[std::size_t(edge.b)];
    };
    std::vector<FaceEdge> edges;
    edges.reserve(allEdges.size());
    for (const FaceEdge& edge : allEdges)
        if (!samePhoto(edge)) edges.push_back(edge);

    // Neighbour lists, packed: the list of face f is
    // neighbours[offsets[f] .. offsets[f + 1]), ascending.
    std::vector<std::size_t> offsets(m + 1, 0);
    // Counting into offsets[f + 1] and then prefix-summing turns degrees into start positions; for
    // example, degrees 2, 0, 1 give offsets 0, 2, 2, 3.
    for (const FaceEdge& edge : edges) {
        ++offsets[std::size_t(edge.a) + 1];
        ++offsets[std::size_t(edge.b) + 1];
    }
    std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
    std::vector<std::int32_t> neighbours(offsets[m]);
    std::vector<std::size_t> fill(offsets.begin(), offsets.end() - 1);
    for (const FaceEdge& edge : edges) {
        neighbours[fill[std::size_t(edge.a)]++] = edge.b;
        neighbours[fill[std::size_t(edge.b)]++] = edge.a;
    }
    // sharesNeighbourIn needs these lists in ascending order.
    for (std::size_t f = 0; f < m; ++f)
        std::sort(neighbours.begin() + std::ptrdiff_t(offsets[f]),
                  neighbours.begin() + std::ptrdiff_t(offsets[f + 1]));
    auto listOf = [&](std::int32_t f) {
        const auto from = offsets[std::size_t(f)];
        const auto to = offsets[std::size_t(f) + 1];
        return std::span<const std::int32_t>(neighbours.data() + from, to - from);
    };

    // Closest first, so that of two links that would put two faces of one
    // photo together the shorter one is made. Whether an edge may join reads
    // only its distance and the neighbour lists, never earlier joins, so it is
    // only tested for edges across sets.
    const float strong = 0.8f * faceDistance;
    // Ties in distance are broken by (a, b), so the join order, and with it the sets, does not
    // depend on the input order of the edges.
    std::sort(edges.begin(), edges.end(), [](const FaceEdge& x, const FaceEdge& y) {
        if (x.distance != y.distance) return x.distance < y.distance;
        return std::tie(x.a, x.b) < std::tie(y.a, y.b);
    });
    // A weak edge still joins when either end has it as its only remaining edge, or when the two
    // ends share a neighbour and so close a triangle.
    const auto mayJoin = [&](const FaceEdge& edge) {
        const std::span<const std::int32_t> a = listOf(edge.a);
        const std::span<const std::int32_t> b = listOf(edge.b);
        return edge.distance <= strong || a.size() == 1 || b.size() == 1 || sharesNeighbourIn(a, b);
    };

    UnionFind sets(m);
    // The photos of each set, kept at its root; the smaller set's photos are
    // looked up in and moved into the larger's.
    std::vector<std::unordered_set<std::int32_t>> photosOf(photosKnown ? m : 0);
    for (std::size_t f = 0; f < photosOf.size(); ++f) photosOf[f].insert(photoOfFace[f]);
    for (const FaceEdge& edge : edges) {
        const std::int32_t ra = find(edge.a, sets);
        const std::int32_t rb = find(edge.b, sets);
        // Edges inside one set are skipped before the costlier mayJoin test.
        if (ra == rb || !mayJoin(edge)) continue;
        if (photosKnown) {
            auto* small = &photosOf[std::size_t(ra)];
            auto* large = &photosOf[std::size_t(rb)];
            if (small->size() > large->size()) std::swap(small, large);
            const bool overlap =
                std::any_of(small->begin(), small->end(), [&](std::int32_t p) { return large->contains(p); });
            // If the sets already share a photo, the edge is dropped. For example, faces 0 and 1
            // of photo 5 both link face 2 at 0.3 and 0.4; 0–2 joins first, so 1–2 is refused.
            if (overlap) continue;
            large->insert(small->begin(), small->end());
            // The merged photos are moved out before unite because the new root may be either ra
            // or rb; they are stored again at whichever root find reports.
            std::unordered_set<std::int32_t> joined = std::move(*large);
            small->clear();
            large->clear();
            unite(edge.a, edge.b, sets);
            photosOf[std::size_t(find(edge.a, sets))] = std::move(joined);
        } else {
            unite(edge.a, edge.b, sets);
        }
    }

    std::vector<std::int32_t> roots(m);
    // Each entry is a fully resolved root, so equal values mean the same set.
    for (std::size_t f = 0; f < m; ++f) roots[f] = find(std::int32_t(f), sets);
    return roots;
}

std::optional<PersonCluster> makeCluster(const std::vector<FaceRef>& faces) {
    // A lone face is no person, and an empty set also yields nothing.
    if (faces.size() < 2) return std::nullopt;

    PersonCluster person;
    QSet<QUuid> seen;
    for (const FaceRef& face : faces) {
        if (!seen.contains(face.photoID)) {
            seen.insert(face.photoID);
            person.photoIDs.push_back(face.photoID);
        }
        person.faceIDs.push_back(face.faceID);
    }

    // The avatar is the face with the highest quality, then the highest confidence, then the
    // largest photo-id text. A NaN on either side makes both comparisons false, so that pair never
    // replaces.
    std::size_t avatar = 0;
    QString avatarPhotoText = uuidText(faces[0].photoID);
    for (std::size_t k = 1; k < faces.size(); ++k) {
        const FaceRef& current = faces[avatar];
        const FaceRef& candidate = faces[k];
        bool replace = false;
        if (candidate.quality > current.quality) {
            replace = true;
        } else if (candidate.quality == current.quality) {
            if (candidate.confidence > current.confidence) {
                replace = true;
            } else if (candidate.confidence == current.confidence) {
                // Upper-case hexadecimal text: code-unit order is code-point order.
                replace = uuidText(candidate.photoID) > avatarPhotoText;
            }
        }
        if (replace) {
            avatar = k;
            avatarPhotoText = uuidText(candidate.photoID);
        }
    }

    person.id = QUuid::createUuid();
    person.faceCount = std::int64_t(person.faceIDs.size());
    person.avatarPhotoID = faces[avatar].photoID;
    person.avatarFaceID = faces[avatar].faceID;
    return person;
}

std::vector<PersonCluster> clusterPeople(const std::vector<OrganizerPhoto>& photos) {
    std::vector<FaceRef> refs;
    std::vector<FeaturePrintPtr> prints;
    std::vector<std::int32_t> photoOfFace;
    // Face indices are int32, so collection stops at that many faces.
    constexpr std::size_t kMaxFaces = std::size_t(std::numeric_limits<std::int32_t>::max());
    for (std::size_t p = 0; p < photos.size(); ++p) {
        const OrganizerPhoto& photo = photos[p];
        for (const OrganizerPhoto::Face& face : photo.faces) {
            if (refs.size() >= kMaxFaces) break;
            const float minConfidence = float(ANALYSIS_SETTING(face.minConfidence));
            // The negated form also skips a NaN confidence; the setting is read again for each
            // face.
            if (!(face.confidence >= minConfidence)) continue;
            FeaturePrintPtr print = FeaturePrintStore::shared().facePrint(face.id);
            if (!print) continue;
            refs.push_back(FaceRef{face.id, photo.id, face.confidence, face.quality});
            prints.push_back(std::move(print));
            photoOfFace.push_back(std::int32_t(std::min(p, kMaxFaces)));
        }
    }
    // Fewer than two usable faces cannot form a person.
    if (refs.size() < 2) return {};

    const float faceDistance = float(ANALYSIS_SETTING(people.faceDistance));
    const PrintMatrix matrix(prints, faceDistance);
    std::vector<std::int32_t> rowIndices(refs.size());
    std::iota(rowIndices.begin(), rowIndices.end(), 0);
    const std::vector<std::vector<FaceEdge>> rows =
        concurrentMap(rowIndices, [&](std::int32_t i) { return faceRow(i, matrix); });

    std::size_t edgeCount = 0;
    for (const auto& row : rows) edgeCount += row.size();
    std::vector<FaceEdge> edges;
    edges.reserve(edgeCount);
    // Row order does not matter, because linkFaces sorts the edges itself.
    for (const auto& row : rows) edges.insert(edges.end(), row.begin(), row.end());

    const std::vector<std::int32_t> roots =
        linkFaces(std::int32_t(refs.size()), edges, faceDistance, photoOfFace);

    // Sets in the order of their first face; faces in face index order.
    std::vector<std::vector<FaceRef>> sets;
    // A value of -1 marks a root whose set has not been created yet.
    std::vector<std::int32_t> setOfRoot(refs.size(), -1);
    for (std::size_t f = 0; f < refs.size(); ++f) {
        const auto root = std::size_t(roots[f]);
        if (setOfRoot[root] < 0) {
            setOfRoot[root] = std::int32_t(sets.size());
            sets.emplace_back();
        }
        sets[std::size_t(setOfRoot[root])].push_back(refs[f]);
    }

    std::vector<PersonCluster> people;
    for (const std::vector<FaceRef>& set : sets)
        if (std::optional<PersonCluster> person = makeCluster(set)) people.push_back(std::move(*person));

    // The stable sort keeps first-face order among clusters with equal photo and face counts.
    std::stable_sort(people.begin(), people.end(), [](const PersonCluster& a, const PersonCluster& b) {
        if (a.photoIDs.size() != b.photoIDs.size()) return a.photoIDs.size() > b.photoIDs.size();
        return a.faceCount > b.faceCount;
    });
    // Names follow the sorted rank: index 0 is Pessoa principal, and index 2 becomes Pessoa 3.
    for (std::size_t p = 0; p < people.size(); ++p)
        people[p].name =
            p == 0 ? QStringLiteral("Pessoa principal") : QStringLiteral("Pessoa ") + QString::number(p + 1);
    return people;
}

}  // namespace PhotoOrganizer
