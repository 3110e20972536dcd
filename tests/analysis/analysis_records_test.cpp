/*
 * Checks the JSON form of ImageAnalysis, the texts of its enumerations, the errors' user texts,
 * and PersonCluster equality and hashing. fullAnalysis fills nearly every field; the right eye
 * without pupil offsets and the face without pitch show that unset optionals leave their keys out.
 * decodeEdited encodes that analysis, lets a case alter the JSON and decodes it again, so each
 * case changes one thing in an otherwise valid record.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "analysis/analysis_records.h"
#include "analysis_test_support.h"

namespace {

ImageAnalysis fullAnalysis() {
    ImageAnalysis a;
    // Written in lower case here, while the encoded id is upper case.
    a.id = QUuid::fromString(QStringLiteral("6f1c2d3e-4b5a-4c6d-8e7f-90a1b2c3d4e5"));
    a.url = QUrl::fromLocalFile(QStringLiteral("/Fotos/Casamento Ana/IMG_0412.JPG"));
    a.fileName = QStringLiteral("IMG_0412.JPG");
    // 250 ms past a whole second, encoded as the seconds value 1700000000.25.
    a.capturedAt = QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);
    FaceMeasurement f;
    f.id = QUuid::createUuid();
    EyeMeasurement left;
    left.id = QUuid::createUuid();
    left.side = EyeSide::left;
    left.ear = 0.27;
    left.pupilVisible = true;
    left.pupilOffsetX = 0.1;
    left.pupilOffsetY = -0.05;
    // A copy of the left eye with its own id and side. Resetting both offsets makes the encoder
    // leave them out.
    EyeMeasurement right = left;
    right.id = QUuid::createUuid();
    right.side = EyeSide::right;
    right.pupilOffsetX.reset();
    right.pupilOffsetY.reset();
    f.eyes = {left, right};
    f.pixelBounds = QRectF(10, 20, 30, 40);
    f.confidence = 0.9f;
    f.expression = FaceExpression::talking;
    f.usedCloseUp = true;
    f.wearingGlasses = true;
    f.captureQuality = 0.7f;
    f.yaw = 0.1;
    f.roll = -0.2;
    a.faces = {f};
    // A positional aggregate. The round trip checks captureQuality 0.7 and landmarksReliable true
    // from it.
    a.sharpness = {123.5, 0.7f, false, true, true};
    // The round trip checks meanLuma 101.25 and measuredOnFace true from it.
    a.exposure = {101.25, 0.1, 0.02, false, false, true};
    a.expression = PhotoExpression::mixed;
    a.imageSize = QSizeF(1600, 1067);
    a.horizonDegrees = -2.5;
    return a;
}

QJsonObject encoded(const ImageAnalysis& a) {
    // encode gives nullopt for a non-finite number. The empty fallback lets a test go on after the
    // failed expectation instead of throwing.
    const auto json = a.encode();
    EXPECT_TRUE(json.has_value());
    return json.value_or(QJsonObject{});
}

// Applies `edit` to the JSON of fullAnalysis() and decodes the result.
std::optional<ImageAnalysis> decodeEdited(const std::function<void(QJsonObject&)>& edit) {
    QJsonObject json = encoded(fullAnalysis());
    edit(json);
    return ImageAnalysis::decode(json);
}

QJsonObject firstFace(const QJsonObject& analysis) {
    // Takes the first face without a size check; fullAnalysis always has exactly one.
    return analysis[QStringLiteral("faces")].toArray()[0].toObject();
}

void setFirstFace(QJsonObject& analysis, const QJsonObject& faceJson) {
    // The JSON values are copies, so the changed array must be stored back in the object.
    QJsonArray faces = analysis[QStringLiteral("faces")].toArray();
    faces[0] = faceJson;
    analysis[QStringLiteral("faces")] = faces;
}

}  // namespace

TEST(AnalysisRecordsJson, WritesTheDocumentedForms) {
    const QJsonObject json = encoded(fullAnalysis());
    // The id is upper case without braces, and the url is percent-encoded; %20 is the space in the
    // folder name.
    EXPECT_EQ(json[QStringLiteral("id")].toString(), QStringLiteral("6F1C2D3E-4B5A-4C6D-8E7F-90A1B2C3D4E5"));
    EXPECT_EQ(json[QStringLiteral("url")].toString(),
              QStringLiteral("file:///Fotos/Casamento%20Ana/IMG_0412.JPG"));
    EXPECT_DOUBLE_EQ(json[QStringLiteral("capturedAt")].toDouble(), 1700000000.25);
    // A size is the array [width, height]. A rectangle is nested as [[x, y], [width, height]].
    EXPECT_EQ(json[QStringLiteral("imageSize")].toArray(), (QJsonArray{1600, 1067}));
    EXPECT_EQ(json[QStringLiteral("expression")].toString(), QStringLiteral("mixed"));
    const QJsonObject f = firstFace(json);
    EXPECT_EQ(f[QStringLiteral("pixelBounds")].toArray(),
              (QJsonArray{QJsonArray{10, 20}, QJsonArray{30, 40}}));
    EXPECT_EQ(f[QStringLiteral("expression")].toString(), QStringLiteral("talking"));
    // The 32-bit value, not the decimal text that produced it.
    EXPECT_EQ(f[QStringLiteral("confidence")].toDouble(), static_cast<double>(0.9f));
    // Unset optionals such as pitch leave out their key entirely instead of writing null.
    EXPECT_FALSE(f.contains(QStringLiteral("pitch")));
    const QJsonArray eyes = f[QStringLiteral("eyes")].toArray();
    ASSERT_EQ(eyes.size(), 2);
    EXPECT_EQ(eyes[0].toObject()[QStringLiteral("side")].toString(), QStringLiteral("left"));
    EXPECT_FALSE(eyes[1].toObject().contains(QStringLiteral("pupilOffsetX")));
}

TEST(AnalysisRecordsJson, RoundTripKeepsEveryField) {
    const ImageAnalysis original = fullAnalysis();
    // Through text, as the cache stores it.
    const QByteArray text = QJsonDocument(encoded(original)).toJson();
    const auto back = ImageAnalysis::decode(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->id, original.id);
    EXPECT_EQ(back->url, original.url);
    EXPECT_EQ(back->fileName, original.fileName);
    EXPECT_EQ(back->capturedAt, original.capturedAt);
    ASSERT_EQ(back->faces.size(), 1u);
    const FaceMeasurement& f = back->faces[0];
    EXPECT_EQ(f.id, original.faces[0].id);
    EXPECT_EQ(f.pixelBounds, QRectF(10, 20, 30, 40));
    EXPECT_EQ(f.confidence, 0.9f);
    EXPECT_EQ(f.captureQuality, std::optional<float>(0.7f));
    EXPECT_EQ(f.yaw, std::optional<double>(0.1));
    EXPECT_FALSE(f.pitch.has_value());
    EXPECT_EQ(f.roll, std::optional<double>(-0.2));
    EXPECT_TRUE(f.usedCloseUp);
    EXPECT_TRUE(f.wearingGlasses);
    ASSERT_EQ(f.eyes.size(), 2u);
    EXPECT_EQ(f.eyes[1].side, EyeSide::right);
    EXPECT_EQ(f.eyes[0].pupilOffsetY, std::optional<double>(-0.05));
    EXPECT_FALSE(f.eyes[1].pupilOffsetX.has_value());
    EXPECT_EQ(back->sharpness.captureQuality, std::optional<float>(0.7f));
    EXPECT_TRUE(back->sharpness.landmarksReliable);
    EXPECT_DOUBLE_EQ(back->exposure.meanLuma, 101.25);
    EXPECT_TRUE(back->exposure.measuredOnFace);
    EXPECT_EQ(back->imageSize, QSizeF(1600, 1067));
    EXPECT_EQ(back->horizonDegrees, std::optional<double>(-2.5));
    // Re-encoding gives the very same object.
    EXPECT_EQ(encoded(*back), encoded(original));

    // The accented letters and the # must come back in the local path. The # is not taken as a
    // fragment.
    ImageAnalysis accented = original;
    accented.url = QUrl::fromLocalFile(QStringLiteral("/Fotos/São João/Ação #1.jpg"));
    const auto again = ImageAnalysis::decode(encoded(accented));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->url.toLocalFile(), QStringLiteral("/Fotos/São João/Ação #1.jpg"));
}

TEST(AnalysisRecordsJson, OptionalKeysAreLeftOutAndReadBackAsNone) {
    ImageAnalysis a = fullAnalysis();
    a.capturedAt.reset();
    a.horizonDegrees.reset();
    a.faces.clear();
    const QJsonObject json = encoded(a);
    EXPECT_FALSE(json.contains(QStringLiteral("capturedAt")));
    EXPECT_FALSE(json.contains(QStringLiteral("horizonDegrees")));
    // faces is kept as an empty array, since a record without the key fails to decode.
    EXPECT_EQ(json[QStringLiteral("faces")].toArray(), QJsonArray{});
    const auto back = ImageAnalysis::decode(json);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->capturedAt);
    EXPECT_FALSE(back->horizonDegrees);
    EXPECT_TRUE(back->faces.empty());

    // An explicit null on an optional key reads as none, while null on a required key fails the
    // whole record.
    const auto withNull =
        decodeEdited([](QJsonObject& j) { j[QStringLiteral("horizonDegrees")] = QJsonValue::Null; });
    ASSERT_TRUE(withNull);
    EXPECT_FALSE(withNull->horizonDegrees);

    // A nested optional, the sharpness captureQuality, also reads as none when its key is absent.
    const auto noQuality = decodeEdited([](QJsonObject& j) {
        QJsonObject s = j[QStringLiteral("sharpness")].toObject();
        s.remove(QStringLiteral("captureQuality"));
        j[QStringLiteral("sharpness")] = s;
    });
    ASSERT_TRUE(noQuality);
    EXPECT_FALSE(noQuality->sharpness.captureQuality);
}

TEST(AnalysisRecordsJson, UnknownKeysAreIgnoredAndEitherUuidCaseIsAccepted) {
    // Unknown keys at the top and inside a face are ignored. A lower-case id decodes to the same
    // UUID as the upper-case one.
    const auto back = decodeEdited([](QJsonObject& j) {
        j[QStringLiteral("extra")] = 1;
        j[QStringLiteral("id")] = j[QStringLiteral("id")].toString().toLower();
        QJsonObject f = firstFace(j);
        f[QStringLiteral("somethingNew")] = QStringLiteral("x");
        setFirstFace(j, f);
    });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, fullAnalysis().id);
}

TEST(AnalysisRecordsJson, StrictReadingFailsTheWholeRecord) {
    // Any single case fails the whole decode. Enumeration texts are case-sensitive, and
    // measuredOnFace is required. Types are never coerced, UUIDs may not have braces, rectangles
    // must be nested, and confidence must fit in a 32-bit float.
    const std::vector<std::pair<const char*, std::function<void(QJsonObject&)>>> cases = {
        {"missing faces", [](QJsonObject& j) { j.remove(QStringLiteral("faces")); }},
        {"missing id", [](QJsonObject& j) { j.remove(QStringLiteral("id")); }},
        {"null required key", [](QJsonObject& j) { j[QStringLiteral("fileName")] = QJsonValue::Null; }},
        {"unknown photo expression",
         [](QJsonObject& j) { j[QStringLiteral("expression")] = QStringLiteral("happy"); }},
        {"expression in other case",
         [](QJsonObject& j) { j[QStringLiteral("expression")] = QStringLiteral("Mixed"); }},
        {"eye side in other case",
         [](QJsonObject& j) {
             QJsonObject f = firstFace(j);
             QJsonArray eyes = f[QStringLiteral("eyes")].toArray();
             QJsonObject e = eyes[0].toObject();
             e[QStringLiteral("side")] = QStringLiteral("Left");
             eyes[0] = e;
             f[QStringLiteral("eyes")] = eyes;
             setFirstFace(j, f);
         }},
        {"exposure without measuredOnFace",
         [](QJsonObject& j) {
             QJsonObject e = j[QStringLiteral("exposure")].toObject();
             e.remove(QStringLiteral("measuredOnFace"));
             j[QStringLiteral("exposure")] = e;
         }},
        {"bool as number",
         [](QJsonObject& j) {
             QJsonObject s = j[QStringLiteral("sharpness")].toObject();
             s[QStringLiteral("isBlurry")] = 0;
             j[QStringLiteral("sharpness")] = s;
         }},
        {"number as text", [](QJsonObject& j) { j[QStringLiteral("horizonDegrees")] = QStringLiteral("2"); }},
        {"malformed uuid", [](QJsonObject& j) { j[QStringLiteral("id")] = QStringLiteral("not-a-uuid"); }},
        {"uuid with braces",
         [](QJsonObject& j) {
             j[QStringLiteral("id")] = QStringLiteral("{6F1C2D3E-4B5A-4C6D-8E7F-90A1B2C3D4E5}");
         }},
        {"malformed url",
         [](QJsonObject& j) { j[QStringLiteral("url")] = QStringLiteral("file:///a b%zz"); }},
        {"empty url", [](QJsonObject& j) { j[QStringLiteral("url")] = QString(); }},
        {"image size of one number",
         [](QJsonObject& j) { j[QStringLiteral("imageSize")] = QJsonArray{1600}; }},
        {"flat rectangle",
         [](QJsonObject& j) {
             QJsonObject f = firstFace(j);
             f[QStringLiteral("pixelBounds")] = QJsonArray{10, 20, 30, 40};
             setFirstFace(j, f);
         }},
        {"confidence beyond 32 bits",
         [](QJsonObject& j) {
             QJsonObject f = firstFace(j);
             f[QStringLiteral("confidence")] = 1e300;
             setFirstFace(j, f);
         }},
        {"face not an object", [](QJsonObject& j) { j[QStringLiteral("faces")] = QJsonArray{1}; }},
    };
    for (const auto& [name, edit] : cases) EXPECT_FALSE(decodeEdited(edit)) << name;
    // A value that is not an object is refused as well.
    EXPECT_FALSE(ImageAnalysis::decode(QJsonValue(QStringLiteral("text"))));
}

TEST(AnalysisRecordsJson, NonFiniteNumbersCannotBeEncoded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<const char*, std::function<void(ImageAnalysis&)>>> cases = {
        {"NaN sharpness", [&](ImageAnalysis& a) { a.sharpness.laplacianVariance = nan; }},
        {"infinite horizon", [&](ImageAnalysis& a) { a.horizonDegrees = inf; }},
        {"NaN eye ratio", [&](ImageAnalysis& a) { a.faces[0].eyes[0].ear = nan; }},
        {"NaN face box", [&](ImageAnalysis& a) { a.faces[0].pixelBounds.setWidth(nan); }},
        {"NaN capture quality", [&](ImageAnalysis& a) { a.faces[0].captureQuality = std::nanf(""); }},
        {"infinite image size", [&](ImageAnalysis& a) { a.imageSize.setWidth(inf); }},
    };
    // Every case stays non-finite in one field, nested ones and 32-bit floats included, and encode
    // must give nullopt.
    for (const auto& [name, edit] : cases) {
        ImageAnalysis a = fullAnalysis();
        edit(a);
        EXPECT_FALSE(a.encode()) << name;
    }
}

// rawValue gives the case name. fromRawValue matches it exactly, with no case folding, and gives
// nullopt for an empty string. allCases lists the cases in their declared order.
TEST(AnalysisRecords, EnumerationTextsAreCaseNames) {
    EXPECT_EQ(rawValue(PhotoEyeState::uncertain), QStringLiteral("uncertain"));
    EXPECT_EQ(rawValue(GazeState::atCamera), QStringLiteral("atCamera"));
    EXPECT_EQ(rawValue(HeadPose::lookingDown), QStringLiteral("lookingDown"));
    EXPECT_EQ(fromRawValue<PhotoGroupKind>(QStringLiteral("duplicate")), PhotoGroupKind::duplicate);
    EXPECT_EQ(fromRawValue<FaceExpression>(QStringLiteral("Smiling")), std::nullopt);
    EXPECT_EQ(fromRawValue<EyeSide>(QString()), std::nullopt);
    EXPECT_EQ(allCases<PhotoExpression>(),
              (std::vector<PhotoExpression>{PhotoExpression::smiling, PhotoExpression::mixed,
                                            PhotoExpression::neutral, PhotoExpression::unwanted,
                                            PhotoExpression::unknown}));
    // Every HeadPose survives the trip to text and back.
    for (const HeadPose pose : allCases<HeadPose>()) EXPECT_EQ(fromRawValue<HeadPose>(rawValue(pose)), pose);
}

TEST(AnalysisRecords, ErrorsCarryTheirUserText) {
    EXPECT_EQ(ImageAnalysisError::cannotDecodeImage().errorDescription(),
              QStringLiteral("Não foi possível decodificar a imagem (JPEG/RAW)."));
    EXPECT_EQ(ImageAnalysisError::cannotReadFile().errorDescription(),
              QStringLiteral("Não foi possível acessar o arquivo selecionado."));
    // what() gives the same description as UTF-8 bytes.
    EXPECT_EQ(QString::fromUtf8(ImageAnalysisError::cannotReadFile().what()),
              ImageAnalysisError::cannotReadFile().errorDescription());
    // Two errors of the same kind compare equal; different kinds do not.
    EXPECT_EQ(ImageAnalysisError::cannotReadFile(), ImageAnalysisError::cannotReadFile());
    EXPECT_FALSE(ImageAnalysisError::cannotReadFile() == ImageAnalysisError::cannotDecodeImage());
}

// Equality covers every field, and order matters within a list. A set holding a, its copy and a
// renamed cluster has two elements.
TEST(AnalysisRecords, PersonClusterEqualityAndHashCoverEveryField) {
    PersonCluster a;
    a.id = QUuid::createUuid();
    a.name = QStringLiteral("Pessoa principal");
    a.photoIDs = {QUuid::createUuid(), QUuid::createUuid()};
    a.faceIDs = {QUuid::createUuid()};
    a.faceCount = 1;
    a.avatarPhotoID = a.photoIDs[0];
    a.avatarFaceID = a.faceIDs[0];

    PersonCluster renamed = a;
    renamed.name = QStringLiteral("Pessoa 2");
    EXPECT_FALSE(a == renamed);
    PersonCluster reordered = a;
    std::swap(reordered.photoIDs[0], reordered.photoIDs[1]);
    EXPECT_FALSE(a == reordered);
    // Moving an id from one list to the other changes the value and the hash.
    PersonCluster moved = a;
    // The last photo id moves to the front of faceIDs, so the ids overall stay the same but both
    // lists differ.
    moved.faceIDs.insert(moved.faceIDs.begin(), moved.photoIDs.back());
    moved.photoIDs.pop_back();
    EXPECT_FALSE(a == moved);
    EXPECT_NE(qHash(a), qHash(moved));

    const PersonCluster copy = a;
    EXPECT_EQ(a, copy);
    EXPECT_EQ(qHash(a), qHash(copy));
    std::unordered_set<PersonCluster> set{a, copy, renamed};
    EXPECT_EQ(set.size(), 2u);
}
