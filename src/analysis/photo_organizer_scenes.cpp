/*
 * Groups photos into scenes by linking pairs whose scene prints are close, and records each
 * photo's closest duplicate. groupScenes fetches every photo's print from the shared
 * FeaturePrintStore and builds a PrintMatrix with the widest of three distance thresholds. It
 * gathers the matrix rows concurrently, then filters the pairs serially by distance and
 * capture-time rules and merges the linked photos with union-find. Each set of two or more photos
 * becomes a PhotoGroup, with a key photo chosen by keyPhotoBefore and a kind from groupKind.
 * Thresholds are read from the settings each time they are used; organize adds people clustering
 * to the result.
 */
#include <QHash>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

#include "analysis/concurrent_map.h"
#include "analysis/feature_print_store.h"
#include "analysis/photo_organizer.h"
#include "analysis/settings_field.h"

namespace PhotoOrganizer {

namespace {

// Capture time in milliseconds since 1970; nothing for an absent or invalid date.
std::optional<qint64> captureMillis(const OrganizerPhoto& photo) {
    // An absent or invalid date gives nothing, so that photo is left out of every time-based rule
    // and span.
    if (!photo.capturedAt || !photo.capturedAt->isValid()) return std::nullopt;
    return photo.capturedAt->toMSecsSinceEpoch();
}

double secondsBetween(qint64 a, qint64 b) {
    // The smaller value is subtracted from the larger, so the result is never negative: a=1500,
    // b=4000 gives 2.5 seconds.
    return double(a > b ? a - b : b - a) / 1000.0;
}

// File-name order for the key photo: code points after canonical composition.
std::vector<char32_t> nameKey(const QString& name) {
    // Composition makes the composed and decomposed spellings of a name compare equal; the names
    // are then ordered by raw code points, not by locale collation.
    const QList<uint> ucs4 = name.normalized(QString::NormalizationForm_C).toUcs4();
    return std::vector<char32_t>(ucs4.begin(), ucs4.end());
}

// Whether a comes before b in the key-photo order. NaN never counts as higher.
bool keyPhotoBefore(const OrganizerPhoto& a, const OrganizerPhoto& b) {
    // When either score is NaN, both comparisons are false, so the order falls through to capture
    // quality.
    if (a.combinedScore > b.combinedScore) return true;
    if (b.combinedScore > a.combinedScore) return false;
    // A missing quality counts as -1, so it ranks below any non-negative quality.
    const float qa = a.captureQuality.value_or(-1.0f);
    const float qb = b.captureQuality.value_or(-1.0f);
    if (qa > qb) return true;
    if (qb > qa) return false;
    return nameKey(a.fileName) < nameKey(b.fileName);
}

}  // namespace

// Every element starts as its own root with rank 0.
UnionFind::UnionFind(std::size_t count) : parent(count), rank(count, 0) {
    std::iota(parent.begin(), parent.end(), 0);
}

// The first loop walks up to the root, and the second relinks each node on that path directly to
// the root, so later finds are shorter; x must be below the element count.
std::int32_t find(std::int32_t x, UnionFind& state) {
    std::int32_t root = x;
    while (state.parent[std::size_t(root)] != root) root = state.parent[std::size_t(root)];
    while (state.parent[std::size_t(x)] != root) {
        const std::int32_t next = state.parent[std::size_t(x)];
        state.parent[std::size_t(x)] = root;
        x = next;
    }
    return root;
}

// Union by rank hangs the lower tree under the higher one; on equal ranks b goes under a and a's
// rank grows by one, which keeps the trees shallow.
void unite(std::int32_t x, std::int32_t y, UnionFind& state) {
    const std::int32_t a = find(x, state);
    const std::int32_t b = find(y, state);
    if (a == b) return;
    auto& rankA = state.rank[std::size_t(a)];
    auto& rankB = state.rank[std::size_t(b)];
    if (rankA < rankB) {
        state.parent[std::size_t(a)] = b;
    } else if (rankB < rankA) {
        state.parent[std::size_t(b)] = a;
    } else {
        state.parent[std::size_t(b)] = a;
        ++rankA;
    }
}

// Builds one ScenePair per (j, distance) that the matrix's row callback reports for row i; each
// call fills its own vector, so rows can be built concurrently.
std::vector<ScenePair> sceneRow(std::int32_t i, const PrintMatrix& prints) {
    std::vector<ScenePair> pairs;
    prints.row(std::size_t(i), [&](std::size_t j, float d) {
        pairs.push_back(ScenePair{i, std::int32_t(j), d});
    });
    return pairs;
}

// A linear scan that keeps the earlier member unless a later one strictly comes before it; members
// must not be empty.
const OrganizerPhoto& keyPhoto(const std::vector<OrganizerPhoto>& members) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < members.size(); ++k)
        if (keyPhotoBefore(members[k], members[best])) best = k;
    return members[best];
}

// The group is a duplicate when any two measurable prints are within the identical distance.
// Otherwise it is a burst when the dated members span no more than window × multiplier, and a
// duplicate in every other case, including fewer than two dated members.
PhotoGroupKind groupKind(const std::vector<OrganizerPhoto>& members) {
    std::vector<FeaturePrintPtr> prints;
    prints.reserve(members.size());
    for (const OrganizerPhoto& member : members)
        prints.push_back(FeaturePrintStore::shared().scenePrint(member.id));

    // When no pair can be measured, smallest stays at FLT_MAX and the identical test below does
    // not fire for any ordinary setting.
    float smallest = FLT_MAX;
    for (std::size_t a = 0; a < prints.size(); ++a) {
        if (!prints[a]) continue;
        for (std::size_t b = a + 1; b < prints.size(); ++b) {
            if (!prints[b]) continue;
            const std::optional<float> d = printDistance(*prints[a], *prints[b]);
            if (d && *d < smallest) smallest = *d;
        }
    }
    const float identical = float(ANALYSIS_SETTING(duplicate.identicalDistance));
    if (identical >= smallest) return PhotoGroupKind::duplicate;

    std::optional<qint64> earliest, latest;
    int dated = 0;
    for (const OrganizerPhoto& member : members) {
        const std::optional<qint64> t = captureMillis(member);
        if (!t) continue;
        ++dated;
        if (!earliest || *t < *earliest) earliest = t;
        if (!latest || *t > *latest) latest = t;
    }
    if (dated < 2) return PhotoGroupKind::duplicate;

    // For example, a window of 2 s and a multiplier of 3 make a 6 s span a burst and a 7 s span a
    // duplicate.
    const double span = secondsBetween(*latest, *earliest);
    const double window = ANALYSIS_SETTING(burst.window);
    const double multiplier = ANALYSIS_SETTING(burst.spanMultiplier);
    return window * multiplier >= span ? PhotoGroupKind::burst : PhotoGroupKind::duplicate;
}

SceneGrouping groupScenes(const std::vector<OrganizerPhoto>& photos) {
    SceneGrouping result;
    const std::size_t n = photos.size();
    // With fewer than two photos no pair exists, so the result stays empty.
    if (n < 2) return result;

    std::vector<FeaturePrintPtr> prints;
    prints.reserve(n);
    for (const OrganizerPhoto& photo : photos)
        prints.push_back(FeaturePrintStore::shared().scenePrint(photo.id));

    const float identical = float(ANALYSIS_SETTING(duplicate.identicalDistance));
    const float duplicateScene = float(ANALYSIS_SETTING(duplicate.sceneDistance));
    const float burstScene = float(ANALYSIS_SETTING(burst.sceneDistance));
    // The matrix uses the widest threshold so it reports every pair that any rule below might
    // accept; the stricter per-rule tests follow in the loop.
    const float threshold = std::fmax(std::fmax(identical, duplicateScene), burstScene);

    const PrintMatrix matrix(prints, threshold);
    std::vector<std::int32_t> rowIndices(n);
    std::iota(rowIndices.begin(), rowIndices.end(), 0);
    const std::vector<std::vector<ScenePair>> rows =
        concurrentMap(rowIndices, [&](std::int32_t i) { return sceneRow(i, matrix); });

    std::vector<std::optional<qint64>> millis;
    millis.reserve(n);
    for (const OrganizerPhoto& photo : photos) millis.push_back(captureMillis(photo));

    const double maxSeconds = ANALYSIS_SETTING(duplicate.maxSeconds);
    const double window = ANALYSIS_SETTING(burst.window);

    UnionFind sets(n);
    std::vector<std::optional<DuplicateMatch>> matches(n);
    // Keeps the closest partner for each photo; on an equal distance the earlier offer stays.
    auto offerMatch = [&](std::size_t to, std::size_t other, float d) {
        std::optional<DuplicateMatch>& current = matches[to];
        if (current && current->distance <= d) return;
        current = DuplicateMatch{photos[other].id, photos[other].fileName, d};
    };
    for (const std::vector<ScenePair>& row : rows) {
        for (const ScenePair& pair : row) {
            const std::size_t i = std::size_t(pair.i);
            const std::size_t j = std::size_t(pair.j);
            const float d = pair.distance;
            const bool bothDated = millis[i] && millis[j];
            const double dt = bothDated ? secondsBetween(*millis[i], *millis[j]) : 0.0;
            // A pair within the identical distance always links. A pair within the duplicate scene
            // distance links when either photo is undated or the two were taken within maxSeconds.
            // For example, with a duplicate scene distance of 0.3 and maxSeconds of 10, a pair at
            // d=0.25 taken 30 s apart does not link, but the same pair with one photo undated
            // does.
            const bool duplicateLink =
                d <= identical || (d <= duplicateScene && (!bothDated || dt <= maxSeconds));
            // A burst link needs both photos dated, so an undated photo can join a group only
            // through a duplicate link.
            const bool burstLink = d <= burstScene && bothDated && dt <= window;
            if (!duplicateLink && !burstLink) continue;
            // Either kind of link merges the sets, but only duplicate links record matches, so
            // burst neighbours are not reported as duplicates.
            unite(pair.i, pair.j, sets);
            if (duplicateLink) {
                offerMatch(i, j, d);
                offerMatch(j, i, d);
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (matches[i]) result.duplicates.insert(photos[i].id, *matches[i]);

    // Sets in the order of their first member; members in input order.
    std::vector<std::vector<std::size_t>> memberSets;
    // Maps each root to its position in memberSets (-1 means not seen yet); scanning i upward
    // orders the sets by their first member.
    std::vector<std::int32_t> setOfRoot(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const auto root = std::size_t(find(std::int32_t(i), sets));
        if (setOfRoot[root] < 0) {
            setOfRoot[root] = std::int32_t(memberSets.size());
            memberSets.emplace_back();
        }
        memberSets[std::size_t(setOfRoot[root])].push_back(i);
    }

    struct Formed {
        PhotoGroup group;
        std::optional<qint64> earliest;
    };
    std::vector<Formed> formed;
    for (const std::vector<std::size_t>& members : memberSets) {
        // Photos that linked to nothing form no group.
        if (members.size() < 2) continue;
        std::vector<OrganizerPhoto> memberPhotos;
        memberPhotos.reserve(members.size());
        Formed entry;
        for (std::size_t index : members) {
            memberPhotos.push_back(photos[index]);
            entry.group.photoIDs.push_back(photos[index].id);
            // Tracks the group's earliest dated capture, which stays empty when every member is
            // undated.
            if (millis[index] && (!entry.earliest || *millis[index] < *entry.earliest))
                entry.earliest = millis[index];
        }
        // A fresh random id is made for each group on every run, so the ids differ between calls.
        entry.group.id = QUuid::createUuid();
        entry.group.keyPhotoID = keyPhoto(memberPhotos).id;
        // groupKind fetches the members' prints again and compares every pair within the group.
        entry.group.kind = groupKind(memberPhotos);
        formed.push_back(std::move(entry));
    }

    // Dated groups come before undated ones, earlier dates first, and larger groups first on a
    // tie; the stable sort keeps first-member order for any remaining ties.
    std::stable_sort(formed.begin(), formed.end(), [](const Formed& a, const Formed& b) {
        if (a.earliest.has_value() != b.earliest.has_value()) return a.earliest.has_value();
        if (a.earliest && *a.earliest != *b.earliest) return *a.earliest < *b.earliest;
        return a.group.photoIDs.size() > b.group.photoIDs.size();
    });
    result.groups.reserve(formed.size());
    for (Formed& entry : formed) result.groups.push_back(std::move(entry.group));
    return result;
}

OrganizationResult organize(const std::vector<OrganizerPhoto>& photos) {
    SceneGrouping scenes = groupScenes(photos);
    OrganizationResult result;
    result.groups = std::move(scenes.groups);
    result.duplicates = std::move(scenes.duplicates);
    result.people = clusterPeople(photos);
    return result;
}

}  // namespace PhotoOrganizer
