#pragma once

// AnalysisCache: one JSON record per analysed photo, reused while the photo
// file and the analysis-relevant settings are unchanged.
//
// A record lives in <generic data location>/Vantelio/AnalysisCache/ under the
// SHA-256 of "v2|" + the lower-cased file name + "|" + the size, so it
// survives moving the folder. It is valid for a photo with the same name
// (ignoring case), the same size, a modification time within 2 s and the same
// settings digest. It carries the photo's feature prints (a PrintArchive),
// which a hit puts back into FeaturePrintStore::shared().
//
// A record is written only for a photo whose enrichment produced its scene
// print: a hit skips analysis and enrichment, so a record written after a
// failed enrichment would keep the photo without prints for good.
//
// Thread safety: load() and save() run on many threads at once; the only
// shared state is the digest memo, behind its own mutex (taken after the
// settings lock is released, never while hashing). Records are written
// atomically, so a reader sees the old or the new record. No operation
// throws or reports failure: a failure is a miss, or a record not written.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <optional>

#include "analysis/analysis_records.h"
#include "settings/analysis_settings.h"

namespace AnalysisCache {

// Size in bytes and content modification time (seconds since 1970).
struct FileIdentity {
    qint64 size = 0;
    double modified = 0;
};

// One record file.
struct Record {
    QString path;  // full path of the photo when written
    qint64 fileSize = 0;
    double modified = 0;     // seconds since 1970
    QString settingsDigest;  // 64 hex digits, or "none"
    ImageAnalysis analysis;
    std::optional<QByteArray> prints;  // PrintArchive JSON

    // Nothing when the analysis holds a number that is not finite.
    std::optional<QByteArray> encode() const;
    // Nothing when a required key is missing or of another type, or the bytes
    // are not a JSON object; "prints", when present, must be Base64 text.
    static std::optional<Record> decode(const QByteArray& json);
};

// The cache folder (created only when a record is written).
QString directory();
// Nothing when the file's size or modification time cannot be read.
std::optional<FileIdentity> fileIdentity(const QUrl& url);
// The record file of a photo with that identity.
QUrl fileURL(const QUrl& url, const FileIdentity& identity);
// The record file name of older versions (hash of the full path); read only.
QUrl legacyFileURL(const QUrl& url);
// Lower-case hexadecimal SHA-256.
QString sha256Hex(const QByteArray& bytes);

// Digest of the measuring code's revision and the settings the cached analysis
// depends on: focus, closedEyes (without the eye training: lessons, overrides,
// learned threshold), exposure, expression, face and five processing fields.
// "none" when they cannot be encoded.
QString settingsDigest(const AnalysisSettings& settings);
// settingsDigest of the settings in effect, memoized per settings value.
QString currentSettingsDigest();

// The cached analysis of the photo with id, url and fileName set from the
// arguments, or nothing. On a hit the record's prints are imported under `id`
// and the record file's modification time is set to now.
std::optional<ImageAnalysis> load(const QUrl& url, const QUuid& id);

// Writes the record of an enriched photo with the prints of the photo and of
// its faces from the print store. Nothing is written when the photo has no
// identity, no scene print in the store, or cannot be encoded.
void save(const QUrl& url, const QUuid& id, const ImageAnalysis& analysis);

// Deletes the ".json" record files not modified for `olderThanDays` days;
// other and hidden files stay. A set `cancelled` stops it between two files.
void prune(double olderThanDays, const std::atomic<bool>* cancelled = nullptr);

}  // namespace AnalysisCache
