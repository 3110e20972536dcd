/*
 * Exercises the shared FeaturePrintStore's archive round trip. An export holds the photo's scene
 * print and the prints of the listed faces that have one; an import stores them under the photo ID
 * it is given. An archive that is not valid JSON, or has the wrong shape, leaves the store
 * unchanged, while an otherwise valid archive keeps only the entries that pass validation. The
 * store is one shared instance, so the fixture empties it before and after each test.
 */
#include "analysis/feature_print_store.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

#include "support/fake_prints.h"

namespace {

using fake_prints::face;
using fake_prints::scene;

// Face keys in an export are braceless upper-case UUID strings, the form the key check in the
// export test expects.
QString text(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

QString b64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

class FeaturePrintStoreTest : public ::testing::Test {
  protected:
    // Emptying the store on both sides keeps one test's prints out of the next.
    void SetUp() override { store().removeAll(); }
    void TearDown() override { store().removeAll(); }
    static FeaturePrintStore& store() { return FeaturePrintStore::shared(); }
};

TEST_F(FeaturePrintStoreTest, ExportOfPhotoWithoutPrintsHasOnlyEmptyFaces) {
    const std::optional<QByteArray> json = store().exportArchive(QUuid::createUuid(), {QUuid::createUuid()});
    ASSERT_TRUE(json);
    // With no scene print and no face prints, the export is exactly an empty faces object, with no
    // scene member.
    EXPECT_EQ(*json, QByteArray(R"({"faces":{}})"));
}

TEST_F(FeaturePrintStoreTest, ExportLeavesOutFacesWithoutPrintAndRoundTripsUnderAnotherPhoto) {
    const QUuid photo = QUuid::createUuid();
    const QUuid withPrint = QUuid::createUuid();
    const QUuid withoutPrint = QUuid::createUuid();
    const FeaturePrintPtr scenePrint = scene(0, 0.3);
    const FeaturePrintPtr facePrint = face(1, 0.7);
    store().setScenePrint(scenePrint, photo);
    store().setFacePrint(facePrint, withPrint);

    const std::optional<QByteArray> json = store().exportArchive(photo, {withoutPrint, withPrint});
    ASSERT_TRUE(json);
    const QJsonObject root = parse(*json);
    EXPECT_TRUE(root.contains(QStringLiteral("scene")));
    const QJsonObject faces = root.value(QStringLiteral("faces")).toObject();
    // The face without a print is left out rather than written as an empty entry.
    EXPECT_EQ(faces.keys(), QStringList{text(withPrint)});

    store().removeAll();
    const QUuid otherPhoto = QUuid::createUuid();
    // The archive has no photo ID of its own. The scene is stored under otherPhoto, so the
    // original photo key stays empty.
    store().importArchive(*json, otherPhoto);
    EXPECT_EQ(store().scenePrint(photo), nullptr);
    ASSERT_NE(store().scenePrint(otherPhoto), nullptr);
    EXPECT_EQ(store().scenePrint(otherPhoto)->values(), scenePrint->values());
    ASSERT_NE(store().facePrint(withPrint), nullptr);
    EXPECT_EQ(store().facePrint(withPrint)->values(), facePrint->values());
    EXPECT_EQ(store().facePrint(withoutPrint), nullptr);
    // The round trip keeps the values exactly, so the distance to the original is 0.
    EXPECT_EQ(printDistance(*store().facePrint(withPrint), *facePrint), 0.0f);
}

TEST_F(FeaturePrintStoreTest, UndecodableArchiveChangesNothing) {
    const QUuid photo = QUuid::createUuid();
    const QUuid faceId = QUuid::createUuid();
    const FeaturePrintPtr before = scene(0, 0.1);
    store().setScenePrint(before, photo);
    const QString sceneB64 = b64(scene(2, 0.5)->toBytes());
    const QString faceB64 = b64(face(0, 0.5)->toBytes());
    const QString faceKey = text(faceId);

    // Each archive is rejected as a whole. The Base64 case carries a valid face entry, and the
    // non-string case carries a valid scene, yet neither is stored.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"not JSON", QByteArray("scene=abc")},
        {"JSON array", QByteArray("[]")},
        {"no faces member", (QStringLiteral(R"({"scene":")") + sceneB64 + QStringLiteral(R"("})")).toUtf8()},
        {"faces not an object",
         (QStringLiteral(R"({"scene":")") + sceneB64 + QStringLiteral(R"(","faces":[]})")).toUtf8()},
        {"scene not Base64", (QStringLiteral(R"({"scene":"%%%","faces":{")") + faceKey +
                              QStringLiteral(R"(":")") + faceB64 + QStringLiteral(R"("}})"))
                                 .toUtf8()},
        {"face value not a string", (QStringLiteral(R"({"scene":")") + sceneB64 +
                                     QStringLiteral(R"(","faces":{")") + faceKey + QStringLiteral(R"(":7}})"))
                                        .toUtf8()},
    };
    for (const auto& [name, json] : cases) {
        SCOPED_TRACE(name);
        store().importArchive(json, photo);
        // The pointer is compared, so the very same scene print object must remain.
        EXPECT_EQ(store().scenePrint(photo), before);
        EXPECT_EQ(store().facePrint(faceId), nullptr);
    }
}

// Bytes of a face print with one value replaced by `value` (stored form:
// 8-byte header, then float32 little-endian).
QByteArray withValue(const FeaturePrintPtr& print, float value) {
    // Copies the float's bits with memcpy and writes them little-endian at offset 8, the first
    // value after the 8-byte header.
    QByteArray bytes = print->toBytes();
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint32>(bits, bytes.data() + 8);
    return bytes;
}

TEST_F(FeaturePrintStoreTest, ImportDropsOnlyTheBadEntries) {
    const FeaturePrintPtr good = face(0, 0.2);
    QByteArray wrongVersion = good->toBytes();
    // Writes the face version plus one into byte 5, giving a version the importer does not accept.
    wrongVersion[5] = char(FeaturePrint::kFaceVersion + 1);

    struct Entry {
        const char* name;
        QString key;
        QByteArray bytes;
        bool stored;
    };
    const QUuid goodId = QUuid::createUuid();
    const QUuid lowerCaseId = QUuid::createUuid();
    // Only the valid entry and the lower-case key are stored. Braces, a non-UUID key, a truncated
    // 20-byte value, an unknown version, a non-finite value, a scene print, or empty bytes each
    // drop only that entry.
    const std::vector<Entry> entries = {
        {"valid", text(goodId), good->toBytes(), true},
        {"lower-case key", text(lowerCaseId).toLower(), good->toBytes(), true},
        {"key not a UUID", QStringLiteral("face-1"), good->toBytes(), false},
        {"key with braces", text(QUuid::createUuid()).prepend(u'{').append(u'}'), good->toBytes(), false},
        {"truncated", text(QUuid::createUuid()), good->toBytes().left(20), false},
        {"unknown version", text(QUuid::createUuid()), wrongVersion, false},
        {"NaN value", text(QUuid::createUuid()), withValue(good, std::numeric_limits<float>::quiet_NaN()),
         false},
        {"infinite value", text(QUuid::createUuid()), withValue(good, std::numeric_limits<float>::infinity()),
         false},
        {"scene print as face", text(QUuid::createUuid()), scene(0, 0.2)->toBytes(), false},
        {"empty bytes", text(QUuid::createUuid()), QByteArray(), false},
    };
    QJsonObject faces;
    for (const Entry& entry : entries) faces.insert(entry.key, b64(entry.bytes));
    QJsonObject root;
    root.insert(QStringLiteral("faces"), faces);
    // A face print given as the scene is refused, which the null scene check confirms.
    root.insert(QStringLiteral("scene"), b64(face(1, 0.0)->toBytes()));  // a face print is not a scene print
    // An unknown member does not make the archive rejected.
    root.insert(QStringLiteral("other"), 42);

    const QUuid photo = QUuid::createUuid();
    store().importArchive(QJsonDocument(root).toJson(QJsonDocument::Compact), photo);

    EXPECT_EQ(store().scenePrint(photo), nullptr);
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        const QUuid id = QUuid::fromString(entry.key);
        if (entry.stored) {
            ASSERT_NE(store().facePrint(id), nullptr);
            EXPECT_EQ(store().facePrint(id)->values(), good->values());
        } else if (!id.isNull()) {
            EXPECT_EQ(store().facePrint(id), nullptr);
        }
    }
}

TEST_F(FeaturePrintStoreTest, ImportReplacesSceneAndRemoveAllEmptiesBothMaps) {
    const QUuid photo = QUuid::createUuid();
    const QUuid faceId = QUuid::createUuid();
    store().setScenePrint(scene(0, 0.0), photo);
    store().setFacePrint(face(0, 0.0), faceId);

    PrintArchive archive;
    archive.scene = scene(3, 1.0)->toBytes();
    // The archive sets only a scene, which replaces the earlier scene print of the same photo.
    store().importArchive(archive.encode(), photo);
    ASSERT_NE(store().scenePrint(photo), nullptr);
    EXPECT_EQ(store().scenePrint(photo)->values(), scene(3, 1.0)->values());

    // removeAll clears the scene map and the face map alike.
    store().removeAll();
    EXPECT_EQ(store().scenePrint(photo), nullptr);
    EXPECT_EQ(store().facePrint(faceId), nullptr);
}

}  // namespace
