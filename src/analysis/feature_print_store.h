#pragma once

// The feature prints of the opened folder: one scene print per photo and one
// print per face crop, shared by every background task of the process.
//
// Thread safety: every operation may be called from any thread. One mutex
// guards the two maps; it is held only for map accesses (never while encoding,
// decoding or comparing prints) and never together with another lock. Prints
// are immutable and shared by pointer, so a fetched print may be read without
// the lock while the store changes.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUuid>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/vision/feature_print.h"

// Persisted form of the prints of one photo. JSON:
//   {"scene": "<base64>", "faces": {"<UUID>": "<base64>", …}}
// "scene" is present only when there is a scene print; "faces" is always
// written and required when read; other members are ignored. Each Base64
// string holds FeaturePrint::toBytes().
struct PrintArchive {
    std::optional<QByteArray> scene;
    std::map<QString, QByteArray> faces;  // upper-case UUID text → print bytes

    QByteArray encode() const;
    // Nothing when the bytes are not a JSON object, "faces" is missing or not
    // an object, or a print value is not a Base64 string.
    static std::optional<PrintArchive> decode(const QByteArray& json);
};

class FeaturePrintStore final {
  public:
    // The one store of the process, created empty on first use.
    static FeaturePrintStore& shared();

    FeaturePrintStore(const FeaturePrintStore&) = delete;
    FeaturePrintStore& operator=(const FeaturePrintStore&) = delete;

    // Replaces an earlier print under the same id. A null print is ignored.
    void setScenePrint(FeaturePrintPtr print, const QUuid& photoId);
    void setFacePrint(FeaturePrintPtr print, const QUuid& faceId);

    // Null when there is none.
    FeaturePrintPtr scenePrint(const QUuid& photoId) const;
    FeaturePrintPtr facePrint(const QUuid& faceId) const;

    // Empties both maps in one locked section.
    void removeAll();

    // The PrintArchive JSON of the photo's scene print and of the prints of the
    // given faces (faces without a print are left out). A photo without any
    // print gives {"faces":{}}. Nothing only when encoding fails.
    std::optional<QByteArray> exportArchive(const QUuid& photoId, const std::vector<QUuid>& faceIds) const;

    // Files the archived scene print under photoId and each face print under
    // its archived face id. Undecodable JSON changes nothing; an entry whose key
    // is not a UUID, or whose bytes are not a valid print of the right kind, is
    // dropped alone.
    void importArchive(const QByteArray& json, const QUuid& photoId);

  private:
    FeaturePrintStore() = default;

    mutable std::mutex m_lock;
    QHash<QUuid, FeaturePrintPtr> m_scenePrints;
    QHash<QUuid, FeaturePrintPtr> m_facePrints;
};
