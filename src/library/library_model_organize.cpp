// Organizing (bursts, duplicates, people) and re-scoring.

#include <algorithm>

#include "analysis/photo_organizer.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library/photo_order.h"
#include "platform/tasks/task_pool.h"

// Sends a snapshot of the analysed rows to the organizer and applies its result only if no later
// organize began and the import is still current. If the organizer is shut down, done is never
// called.
void LibraryModel::organize(std::function<void()> done) {
    if (m_organizer->isShutDown()) return;
    // Each call bumps the generation, so a slower earlier result is dropped by the check below.
    const std::uint64_t generation = ++m_organizationGeneration;
    const QUuid token = m_importToken;

    std::vector<OrganizerPhoto> input;
    input.reserve(m_table.rows().size());
    for (const PhotoItem& item : m_table.rows()) {
        // Rows without analysis or with an error are left out; after the apply they have no group,
        // people or duplicate match.
        if (!item.analysis || item.analysisError) continue;
        OrganizerPhoto photo;
        photo.id = item.id;
        photo.fileName = FileUrl::lastPathComponent(item.url);
        photo.capturedAt = item.capturedAt;
        photo.combinedScore = item.combinedScore;
        photo.captureQuality = item.analysis->sharpness.captureQuality;
        for (const FaceMeasurement& face : item.analysis->faces)
            photo.faces.push_back(
                OrganizerPhoto::Face{face.id, face.confidence, face.captureQuality.value_or(0.0f)});
        input.push_back(std::move(photo));
    }

    m_organizer->run(
        this, [input = std::move(input)] { return PhotoOrganizer::organize(input); },
        [this, generation, token, done = std::move(done)](std::optional<OrganizationResult> organized) {
            // A result that could not be made is dropped like a stale one.
            if (organized && m_organizationGeneration == generation && isCurrent(token)) {
                OrganizationResult& result = *organized;
                // QHash::insert replaces, so a photo listed in two groups ends up with the last
                // one; peopleOf keeps every person in result order.
                QHash<QUuid, const PhotoGroup*> groupOf;
                for (const PhotoGroup& group : result.groups)
                    for (const QUuid& id : group.photoIDs) groupOf.insert(id, &group);
                QHash<QUuid, std::vector<QUuid>> peopleOf;
                for (const PersonCluster& person : result.people)
                    for (const QUuid& id : person.photoIDs) peopleOf[id].push_back(person.id);

                std::vector<int> changed;
                for (int r = 0; r < m_table.size(); ++r) {
                    const PhotoItem& row = m_table.at(r);
                    const PhotoGroup* group = groupOf.value(row.id, nullptr);
                    const auto groupID = group ? std::optional<QUuid>(group->id) : std::nullopt;
                    const auto groupKind = group ? std::optional<PhotoGroupKind>(group->kind) : std::nullopt;
                    const bool isKey = group && group->keyPhotoID == row.id;
                    std::vector<QUuid> personIDs = peopleOf.value(row.id);
                    const auto match = result.duplicates.constFind(row.id);
                    const auto duplicate = match == result.duplicates.cend()
                                               ? std::nullopt
                                               : std::optional<DuplicateMatch>(match.value());
                    // Unchanged rows are skipped, so observers hear only of rows whose organizer
                    // fields actually moved.
                    if (row.groupID == groupID && row.groupKind == groupKind && row.isKeyPhoto == isKey &&
                        row.personIDs == personIDs && row.duplicateMatch == duplicate)
                        continue;
                    m_table.update(r, [&](PhotoItem& item) {
                        item.groupID = groupID;
                        item.groupKind = groupKind;
                        item.isKeyPhoto = isKey;
                        item.personIDs = std::move(personIDs);
                        item.duplicateMatch = duplicate;
                    });
                    changed.push_back(r);
                }
                // Every value is in place before the first observer is told.
                m_groups = std::move(result.groups);
                m_people = std::move(result.people);
                Q_EMIT groupsChanged();
                Q_EMIT peopleChanged();
                // Read before the vector is moved away below.
                const bool rowsChanged = !changed.empty();
                rowsDidChange(std::move(changed), RowChange::organization);
                // When sort reports no new order and no row changed, the visible rows are still
                // refreshed, since the groups themselves may have changed.
                if (m_table.sort(byCaptureDateThenName))
                    rowOrderDidChange();
                else if (!rowsChanged)
                    refreshVisibleRows();
            }
            // Runs for stale, failed and applied results alike, once the callback is reached.
            if (done) done();
        });
}

// Recomputes the derived values of each analysed row from its stored analysis; rows without
// analysis are left as they are, and observers are told once.
void LibraryModel::rescoreAll() {
    std::vector<int> rescored;
    for (int r = 0; r < m_table.size(); ++r) {
        if (!m_table.at(r).analysis) continue;
        m_table.update(r, [](PhotoItem& item) { item.rederive(); });
        rescored.push_back(r);
    }
    rowsDidChange(std::move(rescored), RowChange::analysis);
}
