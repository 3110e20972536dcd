// Organizing (bursts, duplicates, people), person avatars and re-scoring.

#include <QPointer>
#include <QRect>
#include <algorithm>
#include <cmath>

#include "analysis/photo_flags.h"
#include "analysis/photo_organizer.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library/thumbnail_cache.h"

void LibraryModel::organize(std::function<void()> done) {
    const std::uint64_t generation = ++m_organizationGeneration;
    const QUuid token = m_importToken;

    std::vector<OrganizerPhoto> input;
    input.reserve(m_items.size());
    for (const PhotoItem& item : m_items) {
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

    if (m_organizer.isShutDown()) return;
    m_organizer.run(
        this, [input = std::move(input)] { return PhotoOrganizer::organize(input); },
        [this, generation, token, done = std::move(done)](std::optional<OrganizationResult> organized) {
            if (organized && m_organizationGeneration == generation && isCurrent(token)) {
                OrganizationResult& result = *organized;
                QHash<QUuid, const PhotoGroup*> groupOf;
                for (const PhotoGroup& group : result.groups)
                    for (const QUuid& id : group.photoIDs) groupOf.insert(id, &group);
                QHash<QUuid, std::vector<QUuid>> peopleOf;
                for (const PersonCluster& person : result.people)
                    for (const QUuid& id : person.photoIDs) peopleOf[id].push_back(person.id);

                std::vector<PhotoItem> rows = m_items;
                for (PhotoItem& row : rows) {
                    const PhotoGroup* group = groupOf.value(row.id, nullptr);
                    row.groupID = group ? std::optional<QUuid>(group->id) : std::nullopt;
                    row.groupKind = group ? std::optional<PhotoGroupKind>(group->kind) : std::nullopt;
                    row.isKeyPhoto = group && group->keyPhotoID == row.id;
                    row.personIDs = peopleOf.value(row.id);
                    const auto match = result.duplicates.constFind(row.id);
                    row.duplicateMatch = match == result.duplicates.cend()
                                             ? std::nullopt
                                             : std::optional<DuplicateMatch>(match.value());
                }
                std::stable_sort(rows.begin(), rows.end(), byCaptureDateThenName);
                setItems(std::move(rows));
                setGroups(std::move(result.groups));
                setPeople(std::move(result.people));
                setPersonAvatars({});
                QMetaObject::invokeMethod(
                    this, [this, generation] { loadPersonAvatars(generation); }, Qt::QueuedConnection);
            }
            if (done) done();
        });
}

void LibraryModel::loadPersonAvatars(std::uint64_t generation) {
    auto people = std::make_shared<std::vector<PersonCluster>>(m_people);
    loadNextAvatar(generation, std::move(people), 0);
}

void LibraryModel::loadNextAvatar(std::uint64_t generation,
                                  std::shared_ptr<std::vector<PersonCluster>> people, std::size_t index) {
    // One person at a time: the thumbnail off the main thread, the check, crop and write on it.
    while (index < people->size()) {
        const PersonCluster& person = (*people)[index];
        const auto position = indexOf(person.avatarPhotoID);
        if (!position) {
            ++index;
            continue;
        }
        const PhotoItem item = m_items[static_cast<std::size_t>(*position)];
        m_tasks.run(
            this, [url = item.url] { return ThumbnailCache::cachedThumbnail(url); },
            [this, generation, people, index, item](std::optional<QImage> loaded) {
                if (m_organizationGeneration != generation || m_isShutDown) return;
                const QImage thumb = loaded.value_or(QImage());
                if (!thumb.isNull()) {
                    if (auto face = cropFace((*people)[index], item, thumb)) {
                        m_personAvatars.insert((*people)[index].id, *face);
                        Q_EMIT personAvatarsChanged();
                    }
                }
                loadNextAvatar(generation, people, index + 1);
            });
        return;
    }
}

std::optional<QImage> LibraryModel::cropFace(const PersonCluster& person, const PhotoItem& item,
                                             const QImage& thumbnail) {
    if (!item.analysis) return std::nullopt;
    const auto& faces = item.analysis->faces;
    const auto face = std::find_if(faces.begin(), faces.end(),
                                   [&](const FaceMeasurement& f) { return f.id == person.avatarFaceID; });
    if (face == faces.end()) return std::nullopt;
    const double w = item.analysis->imageSize.width();
    const double h = item.analysis->imageSize.height();
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    if (thumbnail.isNull() || thumbnail.width() <= 0 || thumbnail.height() <= 0) return std::nullopt;
    const double sx = thumbnail.width() / w;
    const double sy = thumbnail.height() / h;
    const QRectF& box = face->pixelBounds;
    QRectF r(box.x() * sx, box.y() * sy, box.width() * sx, box.height() * sy);
    const double grow = 0.18 * std::min(r.width(), r.height());
    r.adjust(-grow, -grow, grow, grow);
    r = r.intersected(QRectF(0, 0, thumbnail.width(), thumbnail.height()));
    if (r.isEmpty() || !std::isfinite(r.x()) || !std::isfinite(r.y())) return std::nullopt;
    const int left = static_cast<int>(std::floor(r.left()));
    const int top = static_cast<int>(std::floor(r.top()));
    const int right = static_cast<int>(std::ceil(r.right()));
    const int bottom = static_cast<int>(std::ceil(r.bottom()));
    const QRect pixels(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (pixels.width() < 8 || pixels.height() < 8) return std::nullopt;
    return thumbnail.copy(pixels);
}

void LibraryModel::rescoreAll() {
    std::vector<PhotoItem> rows = m_items;
    for (PhotoItem& row : rows) {
        if (!row.analysis) continue;
        const PhotoFlags flags = PhotoFlags::derive(*row.analysis);
        row.photoEyeState = flags.photoEyeState;
        row.hasClosedEyes = flags.hasClosedEyes;
        row.hasUncertainEyes = flags.hasUncertainEyes;
        row.combinedScore = row.analysis->combinedScore();
        row.isOutOfFocus = row.analysis->sharpness.isBlurry;
        row.isTooDark = row.analysis->exposure.isTooDark;
        row.isTooBright = row.analysis->exposure.isTooBright;
        row.hasLookingAway = flags.hasLookingAway;
        row.hasProfile = flags.hasProfile;
        row.hasCroppedFace = flags.hasCroppedFace;
        row.isTilted = flags.isTilted;
    }
    setItems(std::move(rows));
}
