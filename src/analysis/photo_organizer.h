#pragma once

// PhotoOrganizer: groups the analysed photos of a folder into bursts and
// duplicates by scene-print distance and capture time, and clusters their
// faces into people by face-print distance.
//
// Stateless functions. Each pass may run on any thread and blocks until its
// parallel part is done; the all-pairs rows run on the calling thread and
// concurrentMap's helpers. Prints are fetched from FeaturePrintStore::shared()
// once per photo / face before the rows start; the store's lock and the
// settings lock are each taken for single reads and never held together or
// while distances are computed. Settings are read at the moment they are used.
//
// Distances are 32-bit floats; every distance threshold is converted from
// double to float before it is compared, and a distance that is not a number
// never passes.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/photo_organizer_distances.h"
#include "platform/vision/feature_print.h"

// The organizer's view of one analysed photo.
struct OrganizerPhoto {
    struct Face {
        QUuid id;              // face id; key of its face print
        float confidence = 0;  // detection confidence
        float quality = 0;     // capture quality, 0 when the face has none
    };

    QUuid id;                             // photo id; key of its scene print
    QString fileName;                     // last path component
    std::optional<QDateTime> capturedAt;  // an invalid QDateTime counts as absent
    double combinedScore = 0;
    std::optional<float> captureQuality;  // the photo's sharpness capture quality
    std::vector<Face> faces;              // in analysis order
};

struct OrganizationResult {
    std::vector<PhotoGroup> groups;
    QHash<QUuid, DuplicateMatch> duplicates;  // photo id → its nearest duplicate
    std::vector<PersonCluster> people;
};

namespace PhotoOrganizer {

// ---- union-find over input indices ----

struct UnionFind {
    explicit UnionFind(std::size_t count);
    std::vector<std::int32_t> parent;
    std::vector<std::int32_t> rank;
};

// Root of x's set; compresses the whole path to the root.
std::int32_t find(std::int32_t x, UnionFind& state);
// Merges the sets of x and y by rank (equal ranks: y's root goes under x's).
void unite(std::int32_t x, std::int32_t y, UnionFind& state);

// ---- scene grouping ----

struct ScenePair {
    std::int32_t i = 0;  // index of the first photo in the input
    std::int32_t j = 0;  // index of the second, always greater than i
    float distance = 0;
};

struct SceneGrouping {
    std::vector<PhotoGroup> groups;
    QHash<QUuid, DuplicateMatch> duplicates;
};

// Links near-identical and near-simultaneous similar photos, forms the groups
// of two or more photos with their key photo and kind, orders them (earliest
// date first, undated last, larger groups first at equal dates) and records
// each photo's nearest duplicate. Group ids are new on every call.
SceneGrouping groupScenes(const std::vector<OrganizerPhoto>& photos);

// The kept pairs of row i: every later photo j with a print whose distance
// is within the matrix's threshold, in ascending j.
std::vector<ScenePair> sceneRow(std::int32_t i, const PrintMatrix& prints);

// Kind of one group from every pair of its members (input order): `duplicate`
// when some pair is within `duplicate.identicalDistance`, when fewer than two
// members are dated, or when the dated members span more than
// `burst.window` × `burst.spanMultiplier` seconds; `burst` otherwise.
PhotoGroupKind groupKind(const std::vector<OrganizerPhoto>& members);

// The key photo of a group: highest combined score, then highest capture
// quality (absent counts as −1), then the smallest file name by code points
// after canonical composition; among equals the earliest member. NaN never
// counts as higher. `members` must not be empty.
const OrganizerPhoto& keyPhoto(const std::vector<OrganizerPhoto>& members);

// ---- people ----

struct FaceRef {
    QUuid faceID;
    QUuid photoID;
    float confidence = 0;
    float quality = 0;
};

struct FaceEdge {
    std::int32_t a = 0;  // face index
    std::int32_t b = 0;  // face index, always greater than a
    float distance = 0;
};

// Faces at least `face.minConfidence` confident with a print, linked by
// strong edges (≤ 0.8 × `people.faceDistance`) or by weak edges whose end has
// no other edge or that close a triangle. Two faces of one photo are never one
// person: they share no edge, and of two links that would put them together
// the shorter one is made. Ordered by photo count, then face count, both
// descending; named "Pessoa principal", "Pessoa 2", "Pessoa 3", …
std::vector<PersonCluster> clusterPeople(const std::vector<OrganizerPhoto>& photos);

// The edges of row i: every later face k whose distance is within the
// matrix's threshold (the face distance), in ascending k.
std::vector<FaceEdge> faceRow(std::int32_t i, const PrintMatrix& prints);

// One root index per face index (see clusterPeople for the linking rule).
// Edges must have 0 ≤ a < b < faceCount. `photoOfFace` holds each face's
// photo index (empty: every face is of its own photo); an edge between faces
// of one photo is dropped, and the edges that pass the rule join sets in
// ascending distance (then a, then b), each only when the two sets hold no
// photo in common. The sets do not depend on the order of `edges`.
std::vector<std::int32_t> linkFaces(std::int32_t faceCount, const std::vector<FaceEdge>& edges,
                                    float faceDistance, const std::vector<std::int32_t>& photoOfFace = {});

// Whether two ascending lists share an element.
bool sharesNeighbour(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b);

// The person of one set of faces (in face index order), with an empty name;
// nothing for a set of fewer than two faces.
std::optional<PersonCluster> makeCluster(const std::vector<FaceRef>& faces);

// ---- both passes ----

// groupScenes, then clusterPeople, on the same input.
OrganizationResult organize(const std::vector<OrganizerPhoto>& photos);

}  // namespace PhotoOrganizer
