/*
 * Rebuilds the avatar map whenever the model reports new people. restart clears the map and starts
 * a Run that records the generation, the import token and the people list, and loadNext walks that
 * list one person at a time. For each person the thumbnail is fetched on the single-thread pool;
 * then, on the main thread, the run is checked, the face is cropped and stored, and the next index
 * is chained. A stale run simply stops, because every step checks isCurrent again.
 */
#include "ui/kit/person_avatars.h"

#include <QRect>
#include <algorithm>
#include <cmath>

#include "library/library_model.h"
#include "ui/kit/thumbnail_cache.h"

PersonAvatars::PersonAvatars(LibraryModel& model, ThumbnailCache& thumbnailCache, QObject* parent)
    : QObject(parent), m_model(model), m_thumbnailCache(thumbnailCache), m_pool(1) {
    connect(&m_model, &LibraryModel::peopleChanged, this, &PersonAvatars::restart);
}

PersonAvatars::~PersonAvatars() {
    shutdown();
}

std::optional<QImage> PersonAvatars::avatar(const QUuid& personID) const {
    const auto it = m_avatars.constFind(personID);
    if (it == m_avatars.cend()) return std::nullopt;
    return it.value();
}

// A run is stale once the pool has shut down, the organizing generation has moved on or the import
// token has changed.
bool PersonAvatars::isCurrent(const Run& run) const {
    return !m_pool.isShutDown() && m_model.organizationGeneration() == run.generation &&
           m_model.importToken() == run.token;
}

void PersonAvatars::restart() {
    // avatarsChanged is emitted only when there was something to clear.
    if (!m_avatars.isEmpty()) {
        m_avatars.clear();
        Q_EMIT avatarsChanged();
    }
    auto run = std::make_shared<Run>();
    run->generation = m_model.organizationGeneration();
    run->token = m_model.importToken();
    run->people = m_model.people();
    loadNext(std::move(run), 0);
}

void PersonAvatars::loadNext(std::shared_ptr<Run> run, std::size_t index) {
    // One person at a time: the thumbnail off the main thread, the checks,
    // crop and write on it.
    for (; index < run->people.size(); ++index) {
        // Checked before each person, so a run that was replaced mid-list stops here.
        if (!isCurrent(*run)) return;
        const auto r = m_model.row(run->people[index].avatarPhotoID);
        if (!r) continue;  // the representative photo left the library
        const PhotoItem item = m_model.at(*r);
        // The loop returns right after scheduling one fetch, and the callback continues with index
        // + 1, so people are handled strictly one after another.
        m_pool.run(
            this, [this, url = item.url] { return m_thumbnailCache.cachedThumbnail(url); },
            [this, run, index, item](std::optional<QImage> thumbnail) {
                if (!isCurrent(*run)) return;
                if (thumbnail && !thumbnail->isNull()) {
                    if (auto face = cropFace(run->people[index], item, *thumbnail)) {
                        m_avatars.insert(run->people[index].id, *face);
                        Q_EMIT avatarsChanged();
                    }
                }
                // Reached whether or not a face was made, so one failed person does not stall the
                // rest of the list.
                loadNext(run, index + 1);
            });
        return;
    }
}

std::optional<QImage> PersonAvatars::cropFace(const PersonCluster& person, const PhotoItem& item,
                                              const QImage& thumbnail) {
    if (!item.analysis) return std::nullopt;
    const auto& faces = item.analysis->faces;
    const auto face = std::find_if(faces.begin(), faces.end(),
                                   [&](const FaceMeasurement& f) { return f.id == person.avatarFaceID; });
    if (face == faces.end()) return std::nullopt;
    const double w = item.analysis->imageSize.width();
    const double h = item.analysis->imageSize.height();
    // The negated comparisons also reject NaN sizes.
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    if (thumbnail.isNull() || thumbnail.width() <= 0 || thumbnail.height() <= 0) return std::nullopt;
    // Scales from analysed-image pixels to thumbnail pixels; a 4000 × 3000 analysis with a 400 ×
    // 300 thumbnail gives 0.1 in each direction.
    const double sx = thumbnail.width() / w;
    const double sy = thumbnail.height() / h;
    const QRectF& box = face->pixelBounds;
    QRectF r(box.x() * sx, box.y() * sy, box.width() * sx, box.height() * sy);
    // For example, a 50 × 40 box grows by 7.2 on every side, to 64.4 × 54.4.
    const double grow = 0.18 * std::min(r.width(), r.height());
    r.adjust(-grow, -grow, grow, grow);
    r = r.intersected(QRectF(0, 0, thumbnail.width(), thumbnail.height()));
    if (r.isEmpty() || !std::isfinite(r.x()) || !std::isfinite(r.y())) return std::nullopt;
    // Flooring the start and ceiling the end keeps every partly covered pixel. QRect's corners are
    // inclusive, so the end corner is right - 1, bottom - 1.
    const int left = static_cast<int>(std::floor(r.left()));
    const int top = static_cast<int>(std::floor(r.top()));
    const int right = static_cast<int>(std::ceil(r.right()));
    const int bottom = static_cast<int>(std::ceil(r.bottom()));
    const QRect pixels(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (pixels.width() < 8 || pixels.height() < 8) return std::nullopt;
    return thumbnail.copy(pixels);
}

void PersonAvatars::shutdown() {
    m_pool.shutdown();
}

bool PersonAvatars::shutdown(std::chrono::milliseconds bound) {
    return m_pool.shutdown(bound);
}

void PersonAvatars::waitForDone() {
    m_pool.waitForDone();
}
