#include <QSet>
#include <algorithm>
#include <limits>
#include <numeric>
#include <span>

#include "analysis/concurrent_map.h"
#include "analysis/feature_print_store.h"
#include "analysis/photo_organizer.h"
#include "analysis/settings_field.h"

namespace PhotoOrganizer {

namespace {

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

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

bool sharesNeighbour(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    return sharesNeighbourIn(a, b);
}

std::vector<FaceEdge> faceRow(std::int32_t i, const PrintMatrix& prints) {
    std::vector<FaceEdge> edges;
    prints.row(std::size_t(i), [&](std::size_t k, float d) {
        edges.push_back(FaceEdge{i, std::int32_t(k), d});
    });
    return edges;
}

std::vector<std::int32_t> linkFaces(std::int32_t faceCount, const std::vector<FaceEdge>& edges,
                                    float faceDistance) {
    const auto m = std::size_t(std::max<std::int32_t>(faceCount, 0));

    // Neighbour lists, packed: the list of face f is
    // neighbours[offsets[f] .. offsets[f + 1]), ascending.
    std::vector<std::size_t> offsets(m + 1, 0);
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
    for (std::size_t f = 0; f < m; ++f)
        std::sort(neighbours.begin() + std::ptrdiff_t(offsets[f]),
                  neighbours.begin() + std::ptrdiff_t(offsets[f + 1]));
    auto listOf = [&](std::int32_t f) {
        const auto from = offsets[std::size_t(f)];
        const auto to = offsets[std::size_t(f) + 1];
        return std::span<const std::int32_t>(neighbours.data() + from, to - from);
    };

    UnionFind sets(m);
    const float strong = 0.8f * faceDistance;
    for (const FaceEdge& edge : edges) {
        const std::span<const std::int32_t> a = listOf(edge.a);
        const std::span<const std::int32_t> b = listOf(edge.b);
        bool join = edge.distance <= strong || a.size() == 1 || b.size() == 1;
        // Joining faces already in one set changes nothing, so the neighbour
        // walk is only needed across sets.
        if (!join && find(edge.a, sets) != find(edge.b, sets)) join = sharesNeighbourIn(a, b);
        if (join) unite(edge.a, edge.b, sets);
    }

    std::vector<std::int32_t> roots(m);
    for (std::size_t f = 0; f < m; ++f) roots[f] = find(std::int32_t(f), sets);
    return roots;
}

std::optional<PersonCluster> makeCluster(const std::vector<FaceRef>& faces) {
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
    constexpr std::size_t kMaxFaces = std::size_t(std::numeric_limits<std::int32_t>::max());
    for (const OrganizerPhoto& photo : photos) {
        for (const OrganizerPhoto::Face& face : photo.faces) {
            if (refs.size() >= kMaxFaces) break;
            const float minConfidence = float(ANALYSIS_SETTING(face.minConfidence));
            if (!(face.confidence >= minConfidence)) continue;
            FeaturePrintPtr print = FeaturePrintStore::shared().facePrint(face.id);
            if (!print) continue;
            refs.push_back(FaceRef{face.id, photo.id, face.confidence, face.quality});
            prints.push_back(std::move(print));
        }
    }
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
    for (const auto& row : rows) edges.insert(edges.end(), row.begin(), row.end());

    const std::vector<std::int32_t> roots = linkFaces(std::int32_t(refs.size()), edges, faceDistance);

    // Sets in the order of their first face; faces in face index order.
    std::vector<std::vector<FaceRef>> sets;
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

    std::stable_sort(people.begin(), people.end(), [](const PersonCluster& a, const PersonCluster& b) {
        if (a.photoIDs.size() != b.photoIDs.size()) return a.photoIDs.size() > b.photoIDs.size();
        return a.faceCount > b.faceCount;
    });
    for (std::size_t p = 0; p < people.size(); ++p)
        people[p].name =
            p == 0 ? QStringLiteral("Pessoa principal") : QStringLiteral("Pessoa ") + QString::number(p + 1);
    return people;
}

}  // namespace PhotoOrganizer
