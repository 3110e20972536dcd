/*
 * Stores each photo's analysis as a JSON record in the data folder's AnalysisCache directory, so
 * the photo is not analysed again while it and the relevant settings stay the same. load() reads
 * the photo's size and modification time and finds the record by a hash of the lower-cased name
 * and the size. When that record does not match, it falls back to the file named by the hash of
 * the full path, then checks identity and the current settings digest. On a hit it imports the
 * stored prints and touches the record. save() writes only after the print store holds a scene
 * print. prune() deletes records by modification time, so the touch on a hit keeps records in use.
 */
#include "analysis/analysis_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "analysis/feature_print_store.h"
#include "settings/analysis_store.h"
#include "settings/atomic_file.h"
#include "settings/data_folder.h"
#include "settings/settings_json.h"

namespace AnalysisCache {

namespace {

// These key names are the on-disk format: renaming one makes every existing record fail
// Record::decode, which load treats as a miss.
const QString kPath = QStringLiteral("path");
const QString kFileSize = QStringLiteral("fileSize");
const QString kModified = QStringLiteral("modified");
const QString kDigest = QStringLiteral("settingsDigest");
const QString kAnalysis = QStringLiteral("analysis");
const QString kPrints = QStringLiteral("prints");

// The last component of a path text, ignoring trailing slashes.
QString lastComponent(QString path) {
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    // A text with no slash is returned whole; for "/a/b/" the trailing slash is chopped and "b" is
    // returned.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// A JSON number that is a whole number within the 64-bit range.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    // Rejects strings, fractions such as 3.5 and infinities; the ±9.2e18 bound stays below 2^63,
    // so the conversion to qint64 cannot overflow.
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return value.toInteger(qint64(d));
}

// Raised whenever a measure's meaning changes (focus, eyes, expression), so a
// record made by older measuring code is a miss and the photo is analysed again;
// the new record replaces the old one under the same file name.
constexpr int kMeasuresRevision = 5;

// Builds the object whose compact JSON is hashed into the settings digest; any change to a value
// here changes the digest and turns every record into a miss.
std::optional<QJsonObject> digestInput(const AnalysisSettings& settings) {
    ClosedEyesSettings closedEyes = settings.closedEyes;
    // Clearing the eye training on a copy keeps the digest, and so the existing records, unchanged
    // when only the training changes.
    closedEyes.learnedClosedEAR.reset();
    closedEyes.lessons.clear();
    closedEyes.overrides.clear();

    const auto focus = SettingsJson::encode(settings.focus);
    const auto eyes = SettingsJson::encode(closedEyes);
    const auto exposure = SettingsJson::encode(settings.exposure);
    const auto expression = SettingsJson::encode(settings.expression);
    const auto face = SettingsJson::encode(settings.face);
    // One group that fails to encode makes the whole input unavailable, and settingsDigest then
    // returns "none".
    if (!focus || !eyes || !exposure || !expression || !face) return std::nullopt;
    const ProcessingSettings& processing = settings.processing;
    for (double value : {processing.analysisMaxDimension, processing.rawScaleFactor,
                         processing.minFaceDimension, processing.faceRecropSize})
        if (!std::isfinite(value)) return std::nullopt;

    // QJsonObject keeps its keys sorted, at every level.
    QJsonObject input;
    input.insert(QStringLiteral("measures"), kMeasuresRevision);
    input.insert(QStringLiteral("focus"), *focus);
    input.insert(QStringLiteral("closedEyes"), *eyes);
    input.insert(QStringLiteral("exposure"), *exposure);
    input.insert(QStringLiteral("expression"), *expression);
    input.insert(QStringLiteral("face"), *face);
    input.insert(QStringLiteral("analysisMaxDimension"), processing.analysisMaxDimension);
    input.insert(QStringLiteral("rawScaleFactor"), processing.rawScaleFactor);
    input.insert(QStringLiteral("useEmbeddedRawPreview"), processing.useEmbeddedRawPreview);
    input.insert(QStringLiteral("minFaceDimension"), processing.minFaceDimension);
    input.insert(QStringLiteral("faceRecropSize"), processing.faceRecropSize);
    return input;
}

// Function-local statics give one lock and one memo for the process, created on first use from any
// thread.
std::mutex& digestMemoLock() {
    static std::mutex lock;
    return lock;
}

// Holds only the last settings value and its digest, so alternating between two settings
// recomputes the hash each time.
std::optional<std::pair<AnalysisSettings, QString>>& digestMemo() {
    static std::optional<std::pair<AnalysisSettings, QString>> memo;
    return memo;
}

// A missing or unreadable file, or bytes that Record::decode rejects, yield nothing, and load
// treats that as a miss.
std::optional<Record> readRecord(const QUrl& file) {
    QFile in(file.toLocalFile());
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    return Record::decode(in.readAll());
}

bool sameDigest(const Record& record, const QString& digest) {
    return record.settingsDigest == digest;
}

// Sets the file's access and modification times to now; failure is ignored.
void touch(const QUrl& file) {
    // A null times argument to utimensat sets both times to now, which moves the record past
    // prune's cutoff.
    const QByteArray path = QFile::encodeName(file.toLocalFile());
    (void)::utimensat(AT_FDCWD, path.constData(), nullptr, 0);
}

// The stored id, url and name may belong to the photo at an older path or under another id, so
// they are replaced with the caller's values.
ImageAnalysis restored(ImageAnalysis analysis, const QUrl& url, const QUuid& id) {
    analysis.id = id;
    analysis.url = url;
    analysis.fileName = lastComponent(url.toLocalFile());
    return analysis;
}

}  // namespace

std::optional<QByteArray> Record::encode() const {
    const std::optional<QJsonObject> analysisObject = analysis.encode();
    if (!analysisObject || !std::isfinite(modified)) return std::nullopt;
    QJsonObject root;
    root.insert(kPath, path);
    root.insert(kFileSize, fileSize);
    root.insert(kModified, modified);
    root.insert(kDigest, settingsDigest);
    root.insert(kAnalysis, *analysisObject);
    // Prints are raw bytes, so they are stored as Base64 text, and the key is left out when there
    // are none.
    if (prints) root.insert(kPrints, QString::fromLatin1(prints->toBase64()));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// An absent or null "prints" means no prints. "fileSize" must be a whole number, while "modified"
// only has to be a number.
std::optional<Record> Record::decode(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject root = doc.object();

    const QJsonValue path = root.value(kPath);
    const std::optional<qint64> fileSize = wholeNumber(root.value(kFileSize));
    const QJsonValue modified = root.value(kModified);
    const QJsonValue digest = root.value(kDigest);
    if (!path.isString() || !fileSize || !modified.isDouble() || !digest.isString()) return std::nullopt;
    std::optional<ImageAnalysis> analysis = ImageAnalysis::decode(root.value(kAnalysis));
    if (!analysis) return std::nullopt;

    Record record;
    record.path = path.toString();
    record.fileSize = *fileSize;
    record.modified = modified.toDouble();
    record.settingsDigest = digest.toString();
    record.analysis = std::move(*analysis);
    const QJsonValue prints = root.value(kPrints);
    if (!prints.isUndefined() && !prints.isNull()) {
        if (!prints.isString()) return std::nullopt;
        // AbortOnBase64DecodingErrors turns malformed Base64 into a rejected record instead of
        // partly decoded bytes.
        auto bytes = QByteArray::fromBase64Encoding(prints.toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes) return std::nullopt;
        record.prints = std::move(*bytes);
    }
    return record;
}

QString directory() {
    return DataFolder::path() + QStringLiteral("/AnalysisCache");
}

std::optional<FileIdentity> fileIdentity(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists()) return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid()) return std::nullopt;
    // The time is kept in seconds with a fraction; for example, 1500 ms after the epoch gives 1.5.
    return FileIdentity{info.size(), double(modified.toMSecsSinceEpoch()) / 1000.0};
}

QUrl fileURL(const QUrl& url, const FileIdentity& identity) {
    // Because the key ignores the folder and the letter case, a moved photo keeps its record. Two
    // photos with the same name and size share one file, and the later save replaces the earlier
    // one.
    const QString key = QStringLiteral("v2|") + lastComponent(url.toLocalFile()).toLower() + u'|' +
                        QString::number(identity.size);
    return QUrl::fromLocalFile(directory() + u'/' + sha256Hex(key.toUtf8()) + QStringLiteral(".json"));
}

QUrl legacyFileURL(const QUrl& url) {
    return QUrl::fromLocalFile(directory() + u'/' + sha256Hex(url.toLocalFile().toUtf8()) +
                               QStringLiteral(".json"));
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString settingsDigest(const AnalysisSettings& settings) {
    const std::optional<QJsonObject> input = digestInput(settings);
    // Every settings value that cannot be encoded shares this one text, so records written under
    // such settings match one another.
    if (!input) return QStringLiteral("none");
    return sha256Hex(QByteArrayLiteral("analysis-v3|") +
                     QJsonDocument(*input).toJson(QJsonDocument::Compact));
}

QString currentSettingsDigest() {
    // The settings are copied before the memo lock is taken, so the two locks are never held
    // together.
    const AnalysisSettings settings = AnalysisStore::currentSettingsCopy();
    {
        std::lock_guard<std::mutex> lock(digestMemoLock());
        const auto& memo = digestMemo();
        if (memo && memo->first == settings) return memo->second;
    }
    // Hashing runs outside the lock, so two threads may compute the same digest; for equal
    // settings both store the same pair.
    QString digest = settingsDigest(settings);
    std::lock_guard<std::mutex> lock(digestMemoLock());
    digestMemo() = std::make_pair(settings, digest);
    return digest;
}

std::optional<ImageAnalysis> load(const QUrl& url, const QUuid& id) {
    const std::optional<FileIdentity> identity = fileIdentity(url);
    if (!identity) return std::nullopt;
    const QString digest = currentSettingsDigest();
    const QString path = url.toLocalFile();

    QUrl source = fileURL(url, *identity);
    std::optional<Record> record = readRecord(source);
    // The new-style record needs the same name ignoring case, the same size, a time within 2 s (a
    // record at 100.0 and a file at 101.5 match) and the current digest.
    const bool primaryValid =
        record && lastComponent(record->path).toLower() == lastComponent(path).toLower() &&
        record->fileSize == identity->size && std::abs(record->modified - identity->modified) <= 2.0 &&
        sameDigest(*record, digest);
    if (!primaryValid) {
        source = legacyFileURL(url);
        record = readRecord(source);
        // A legacy record is stricter: the exact full path and a time difference under 1 s.
        const bool legacyValid = record && record->path == path && record->fileSize == identity->size &&
                                 std::abs(record->modified - identity->modified) < 1.0 &&
                                 sameDigest(*record, digest);
        if (!legacyValid) return std::nullopt;
    }

    // The prints go into the store under the caller's id, which matches the id set on the returned
    // analysis.
    if (record->prints) FeaturePrintStore::shared().importArchive(*record->prints, id);
    // The file actually read is touched, whether it is the new-style record or the legacy one.
    touch(source);
    return restored(std::move(record->analysis), url, id);
}

void save(const QUrl& url, const QUuid& id, const ImageAnalysis& analysis) {
    const std::optional<FileIdentity> identity = fileIdentity(url);
    if (!identity) return;
    // Enrichment leaves a scene print for every photo it could process; without
    // one the photo must be enriched again next time, so no record is kept.
    if (!FeaturePrintStore::shared().scenePrint(id)) return;

    // Face ids select the face prints that exportArchive adds next to the photo's own prints.
    std::vector<QUuid> faceIds;
    faceIds.reserve(analysis.faces.size());
    for (const FaceMeasurement& face : analysis.faces) faceIds.push_back(face.id);

    Record record;
    record.path = url.toLocalFile();
    record.fileSize = identity->size;
    record.modified = identity->modified;
    record.settingsDigest = currentSettingsDigest();
    record.analysis = restored(analysis, url, id);
    record.prints = FeaturePrintStore::shared().exportArchive(id, faceIds);
    const std::optional<QByteArray> bytes = record.encode();
    if (!bytes) return;

    // Only the new-style name is ever written; legacy files are read and touched but never
    // rewritten.
    QDir().mkpath(directory());
    (void)writeFileAtomically(fileURL(url, *identity).toLocalFile(), *bytes);  // a failure is a later miss
}

void prune(double olderThanDays, const std::atomic<bool>* cancelled) {
    if (!std::isfinite(olderThanDays)) return;
    // The clamp keeps days × 86400000 well within llround's range. A negative value puts the
    // cutoff in the future: with −1, the cutoff is tomorrow and every dated record is removed.
    const double days = std::clamp(olderThanDays, -1e6, 1e6);
    const QDateTime cutoff =
        QDateTime::currentDateTimeUtc().addMSecs(-qint64(std::llround(days * 86400000.0)));
    const QDir folder(directory());
    if (!folder.exists()) return;
    // QDir::Files without QDir::Hidden leaves hidden files out of the list.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (cancelled && cancelled->load()) return;
        if (entry.suffix() != QLatin1String("json")) continue;
        const QDateTime modified = entry.lastModified();
        // A file whose modification time cannot be read is kept.
        if (modified.isValid() && modified < cutoff) QFile::remove(entry.absoluteFilePath());
    }
}

}  // namespace AnalysisCache
