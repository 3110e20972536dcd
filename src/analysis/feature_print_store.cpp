/*
 * Keeps the scene print of each photo and the print of each face in two mutex-guarded hashes of
 * one process-wide store, and converts them to and from a JSON archive of Base64 print bytes.
 * Export copies the print pointers under the lock and serializes them after releasing it. Import
 * decodes the JSON, parses the face keys and checks each print's kind before taking the lock, then
 * only inserts under it. PrintArchive's encode and decode form the single serialization path that
 * both use.
 */
#include "analysis/feature_print_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <utility>

namespace {

QString uuidText(const QUuid& id) {
    // Upper case without braces gives the 36-character form that parseUuid accepts back.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The 36-character form only (either case); braces or other shapes are refused.
std::optional<QUuid> parseUuid(const QString& text) {
    if (text.size() != 36) return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString gives a null id on failure, so a null result is accepted only when the text
    // spells the null id itself.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    return id;
}

std::optional<QByteArray> base64Value(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    // Invalid Base64 fails outright rather than having its bad characters skipped.
    auto decoded =
        QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

FeaturePrintPtr printOfKind(const QByteArray& bytes, FeaturePrint::Kind kind) {
    FeaturePrintPtr print = FeaturePrint::fromBytes(bytes);
    // A print that cannot be rebuilt, or is of the other kind, gives null.
    if (!print || print->kind() != kind) return nullptr;
    return print;
}

}  // namespace

QByteArray PrintArchive::encode() const {
    QJsonObject faceObject;
    for (const auto& [key, bytes] : faces) faceObject.insert(key, QString::fromLatin1(bytes.toBase64()));
    QJsonObject root;
    // The scene member is written only when there is a scene print.
    if (scene) root.insert(QStringLiteral("scene"), QString::fromLatin1(scene->toBase64()));
    root.insert(QStringLiteral("faces"), faceObject);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<PrintArchive> PrintArchive::decode(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject root = doc.object();

    const QJsonValue faceValue = root.value(QStringLiteral("faces"));
    if (!faceValue.isObject()) return std::nullopt;

    PrintArchive archive;
    const QJsonValue sceneValue = root.value(QStringLiteral("scene"));
    // A missing or null scene means no scene print; any other value that is not valid Base64 text
    // fails the whole decode.
    if (!sceneValue.isUndefined() && !sceneValue.isNull()) {
        auto bytes = base64Value(sceneValue);
        if (!bytes) return std::nullopt;
        archive.scene = std::move(*bytes);
    }
    const QJsonObject faceObject = faceValue.toObject();
    for (auto it = faceObject.begin(); it != faceObject.end(); ++it) {
        auto bytes = base64Value(it.value());
        // One bad face value fails the whole archive, unlike a bad key, which importArchive drops
        // alone.
        if (!bytes) return std::nullopt;
        archive.faces.emplace(it.key(), std::move(*bytes));
    }
    return archive;
}

FeaturePrintStore& FeaturePrintStore::shared() {
    // Allocated once and never deleted, so it is still alive during static destruction; the
    // initialization of a function-local static runs once even across threads.
    static FeaturePrintStore* store = new FeaturePrintStore();  // never released
    return *store;
}

void FeaturePrintStore::setScenePrint(FeaturePrintPtr print, const QUuid& photoId) {
    if (!print) return;
    std::lock_guard<std::mutex> lock(m_lock);
    // QHash::insert replaces any print already under this id.
    m_scenePrints.insert(photoId, std::move(print));
}

void FeaturePrintStore::setFacePrint(FeaturePrintPtr print, const QUuid& faceId) {
    if (!print) return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_facePrints.insert(faceId, std::move(print));
}

FeaturePrintPtr FeaturePrintStore::scenePrint(const QUuid& photoId) const {
    std::lock_guard<std::mutex> lock(m_lock);
    // value() gives a default-constructed, null pointer for an unknown id.
    return m_scenePrints.value(photoId);
}

FeaturePrintPtr FeaturePrintStore::facePrint(const QUuid& faceId) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_facePrints.value(faceId);
}

void FeaturePrintStore::removeAll() {
    QHash<QUuid, FeaturePrintPtr> scenes;
    QHash<QUuid, FeaturePrintPtr> faces;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Swapping empties the maps under the lock; the locals destroy the old prints when the
        // function returns, after the lock is released.
        scenes.swap(m_scenePrints);
        faces.swap(m_facePrints);
    }
    // The old prints are released here, outside the lock.
}

std::optional<QByteArray> FeaturePrintStore::exportArchive(const QUuid& photoId,
                                                           const std::vector<QUuid>& faceIds) const {
    FeaturePrintPtr scene;
    std::vector<std::pair<QUuid, FeaturePrintPtr>> faces;
    faces.reserve(faceIds.size());
    {
        std::lock_guard<std::mutex> lock(m_lock);
        scene = m_scenePrints.value(photoId);
        for (const QUuid& faceId : faceIds) {
            FeaturePrintPtr print = m_facePrints.value(faceId);
            // Ids with no stored print are skipped, so they are missing from the archive.
            if (print) faces.emplace_back(faceId, std::move(print));
        }
    }
    PrintArchive archive;
    // Converting to bytes and encoding happen outside the lock.
    if (scene) archive.scene = scene->toBytes();
    for (const auto& [faceId, print] : faces)
        archive.faces.insert_or_assign(uuidText(faceId), print->toBytes());
    return archive.encode();
}

void FeaturePrintStore::importArchive(const QByteArray& json, const QUuid& photoId) {
    const std::optional<PrintArchive> archive = PrintArchive::decode(json);
    // JSON that cannot be decoded leaves both maps unchanged.
    if (!archive) return;

    // Prints are decoded and checked before the lock is taken; only the
    // stores happen under it.
    FeaturePrintPtr scene;
    // A scene print of the wrong kind is dropped, but the face prints are still imported.
    if (archive->scene) scene = printOfKind(*archive->scene, FeaturePrint::Kind::scene);
    std::vector<std::pair<QUuid, FeaturePrintPtr>> faces;
    faces.reserve(archive->faces.size());
    for (const auto& [key, bytes] : archive->faces) {
        const std::optional<QUuid> faceId = parseUuid(key);
        if (!faceId) continue;
        FeaturePrintPtr print = printOfKind(bytes, FeaturePrint::Kind::face);
        if (print) faces.emplace_back(*faceId, std::move(print));
    }

    std::lock_guard<std::mutex> lock(m_lock);
    // Without an archived scene print, any existing print under photoId stays.
    if (scene) m_scenePrints.insert(photoId, std::move(scene));
    for (auto& [faceId, print] : faces) m_facePrints.insert(faceId, std::move(print));
}
