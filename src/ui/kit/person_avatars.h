#pragma once

// The face picture of each person found in the opened folder: cut from the
// thumbnail of the person's representative photo, around the representative
// face, after each organizing result.
//
// When the model's people change, the pictures of the earlier result go and
// the new ones are made one person after another: the thumbnail off the main
// thread (on a pool of one thread this object owns), then, back on the main
// thread, the crop, kept only while the model's organizing generation and
// import token are still those of the result it was made for, so a picture of
// a replaced result or of another folder never lands.
//
// Ownership and threads: owned by the application, which calls shutdown()
// before the application object goes; every member is used on the main
// thread. The model must outlive it.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QUuid>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"
#include "platform/tasks/task_pool.h"

class LibraryModel;
class ThumbnailCache;
struct PhotoItem;

class PersonAvatars final : public QObject {
    Q_OBJECT
  public:
    PersonAvatars(LibraryModel& model, ThumbnailCache& thumbnailCache, QObject* parent = nullptr);
    ~PersonAvatars() override;  // shutdown()

    // The person's picture, or nothing (not made yet, or none can be made).
    std::optional<QImage> avatar(const QUuid& personID) const;
    const QHash<QUuid, QImage>& avatars() const { return m_avatars; }

    // The face of `person` in `item`'s analysis, cut from `thumbnail`: the
    // face box scaled to the thumbnail, grown by 0.18 of its shorter side on
    // every side, clipped to the thumbnail and made whole pixels; nothing when
    // the face is missing, the analysed size is empty or the crop is smaller
    // than 8 × 8 pixels.
    static std::optional<QImage> cropFace(const PersonCluster& person, const PhotoItem& item,
                                          const QImage& thumbnail);

    // Stops making pictures and waits for a thumbnail being made. Idempotent.
    void shutdown();
    // The same, waiting at most `bound` (0: not at all); returns whether no
    // thumbnail is being made any more. One still being made only reads its
    // file: this object and the thumbnail cache must outlive it, or the
    // process end first. May be called again to wait more.
    bool shutdown(std::chrono::milliseconds bound);
    // Waits until no thumbnail is being made (tests).
    void waitForDone();

  Q_SIGNALS:
    // The pictures were emptied or one was added.
    void avatarsChanged();

  private:
    struct Run {
        std::uint64_t generation = 0;
        QUuid token;
        std::vector<PersonCluster> people;
    };
    bool isCurrent(const Run& run) const;
    void restart();
    void loadNext(std::shared_ptr<Run> run, std::size_t index);

    LibraryModel& m_model;
    ThumbnailCache& m_thumbnailCache;
    QHash<QUuid, QImage> m_avatars;
    TaskPool m_pool;
};
