/*
 * Exercises the on-disk analysis records: naming, saving only enriched photos, hits that restore
 * analysis and feature prints under a new id, and the time and size window of validity. It also
 * covers moved or renamed photos, legacy records, broken records, the settings digest and pruning
 * by age. Each test starts and ends with default settings, an empty print store and no cache
 * directory. Each test also gets one fresh 812-byte photo whose modification time is kPhotoTime,
 * so validity depends only on what a test changes.
 */
#include "analysis/analysis_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "analysis/feature_print_store.h"
#include "settings/analysis_store.h"
#include "support/fake_prints.h"

namespace {

// Sets a file's modification time to `seconds` since 1970 (with fraction).
void setModified(const QString& path, double seconds) {
    // times[0] is the access time and UTIME_OMIT leaves it alone. times[1] is the modification
    // time, split into whole seconds and nanoseconds; for example 1700000002.5 gives tv_sec
    // 1700000002 and tv_nsec 500000000.
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(std::floor(seconds));
    times[1].tv_nsec = long(std::llround((seconds - std::floor(seconds)) * 1e9));
    // A failing ASSERT here only returns from this helper, so the calling test keeps running with
    // the failure recorded.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

double modifiedOf(const QString& path) {
    // Qt reports milliseconds, so the result is seconds with a fraction, precise to a millisecond.
    return double(QFileInfo(path).lastModified().toMSecsSinceEpoch()) / 1000.0;
}

// A whole value keeps each case's shift an exact offset; 2.5 s later is then exactly 1700000002.5.
constexpr double kPhotoTime = 1'700'000'000.0;  // whole seconds

class AnalysisCacheTest : public ::testing::Test {
  protected:
    // The record's validity follows the applied settings, as DigestFollowsOnlyAnalysisSettings
    // shows, so defaults are applied before anything is saved or loaded.
    void SetUp() override {
        AnalysisStore::apply(AnalysisSettings::defaults());
        FeaturePrintStore::shared().removeAll();
        QDir(AnalysisCache::directory()).removeRecursively();
        ASSERT_TRUE(folder.isValid());
        // 812 bytes is the size used as the identity in RecordNameFromLowerCaseNameAndSize.
        photoPath = writePhoto(QStringLiteral("event/IMG_0042.JPG"), 812);
    }
    void TearDown() override {
        FeaturePrintStore::shared().removeAll();
        QDir(AnalysisCache::directory()).removeRecursively();
        AnalysisStore::apply(AnalysisSettings::defaults());
    }

    // Creates any missing parent folders, fills the file with size bytes, then pins its
    // modification time. Writing alone would stamp the current time and move the photo out of its
    // record's window.
    QString writePhoto(const QString& relative, int size) {
        const QString path = folder.path() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        file.close();
        setModified(path, kPhotoTime);
        return path;
    }

    // The file name here differs from the photo's, so the hit test can show that load takes the
    // name from the URL, not from the record.
    static ImageAnalysis analysisWithFace() {
        ImageAnalysis analysis;
        analysis.id = QUuid::createUuid();
        analysis.fileName = QStringLiteral("whatever.jpg");
        analysis.capturedAt = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
        analysis.imageSize = QSizeF(1600, 1067);
        analysis.horizonDegrees = 1.5;
        FaceMeasurement face;
        face.id = QUuid::createUuid();
        face.pixelBounds = QRectF(10, 20, 30, 40);
        face.confidence = 0.9f;
        analysis.faces.push_back(face);
        return analysis;
    }

    // Saves an enriched photo: its scene print and face print are in the store.
    ImageAnalysis saveEnriched(const QString& path, const QUuid& id) {
        ImageAnalysis analysis = analysisWithFace();
        FeaturePrintStore::shared().setScenePrint(fake_prints::scene(0, 0.25), id);
        FeaturePrintStore::shared().setFacePrint(fake_prints::face(1, 0.5), analysis.faces[0].id);
        AnalysisCache::save(QUrl::fromLocalFile(path), id, analysis);
        // Emptying the store after the save means any print a later load finds must have come from
        // the record.
        FeaturePrintStore::shared().removeAll();
        return analysis;
    }

    // A fresh id on every call, so prints restored by one load never satisfy a check on another.
    std::optional<ImageAnalysis> load(const QString& path, const QUuid& id = QUuid::createUuid()) {
        return AnalysisCache::load(QUrl::fromLocalFile(path), id);
    }

    QString recordPath(const QString& path) {
        const QUrl url = QUrl::fromLocalFile(path);
        // The photo must exist: its identity is taken unchecked.
        return AnalysisCache::fileURL(url, *AnalysisCache::fileIdentity(url)).toLocalFile();
    }

    QTemporaryDir folder;
    QString photoPath;
};

TEST_F(AnalysisCacheTest, RecordNameFromLowerCaseNameAndSize) {
    // The folder /any/where plays no part in the expected name, which matches the record still
    // being found after a folder move.
    const AnalysisCache::FileIdentity identity{812, 0};
    EXPECT_EQ(AnalysisCache::fileURL(QUrl::fromLocalFile(QStringLiteral("/any/where/IMG_7.JPG")), identity),
              QUrl::fromLocalFile(
                  AnalysisCache::directory() +
                  QStringLiteral("/339c63f7488d4cc2abe48e4ef731f18346d7716b834f9b7445ee484ec010dcef.json")));
}

TEST_F(AnalysisCacheTest, HitRestoresAnalysisAndPrintsUnderTheNewIds) {
    const QUuid firstId = QUuid::createUuid();
    const ImageAnalysis saved = saveEnriched(photoPath, firstId);
    ASSERT_TRUE(QFile::exists(recordPath(photoPath)));

    const QUuid newId = QUuid::createUuid();
    const std::optional<ImageAnalysis> hit = load(photoPath, newId);
    ASSERT_TRUE(hit);
    // The id comes from the load call and the url from the loaded path. The file name is that of
    // the path, not the saved whatever.jpg, while capturedAt, the horizon and face ids are the
    // saved ones.
    EXPECT_EQ(hit->id, newId);
    EXPECT_EQ(hit->url, QUrl::fromLocalFile(photoPath));
    EXPECT_EQ(hit->fileName, QStringLiteral("IMG_0042.JPG"));
    EXPECT_EQ(hit->capturedAt, saved.capturedAt);
    EXPECT_EQ(hit->horizonDegrees, saved.horizonDegrees);
    ASSERT_EQ(hit->faces.size(), 1u);
    EXPECT_EQ(hit->faces[0].id, saved.faces[0].id);

    // The scene print is re-keyed to the new photo id and nothing remains under the old one. The
    // face print keeps its key, since face ids are restored as saved.
    ASSERT_NE(FeaturePrintStore::shared().scenePrint(newId), nullptr);
    EXPECT_EQ(FeaturePrintStore::shared().scenePrint(newId)->values(), fake_prints::scene(0, 0.25)->values());
    EXPECT_EQ(FeaturePrintStore::shared().scenePrint(firstId), nullptr);
    ASSERT_NE(FeaturePrintStore::shared().facePrint(saved.faces[0].id), nullptr);
}

TEST_F(AnalysisCacheTest, NoRecordWithoutEnrichment) {
    // Enrichment failed (no scene print): a record would make the next run skip
    // enrichment for good, so none is written.
    ImageAnalysis analysis = analysisWithFace();
    // Only a face print is stored, so the save has no scene print to write.
    FeaturePrintStore::shared().setFacePrint(fake_prints::face(1, 0.5), analysis.faces[0].id);
    AnalysisCache::save(QUrl::fromLocalFile(photoPath), QUuid::createUuid(), analysis);
    EXPECT_FALSE(QFile::exists(recordPath(photoPath)));
    EXPECT_FALSE(load(photoPath));
}

TEST_F(AnalysisCacheTest, ValidityByModificationTimeAndSize) {
    saveEnriched(photoPath, QUuid::createUuid());
    struct Case {
        const char* name;
        double shift;  // seconds added to the photo's modification time
        bool hit;
    };
    // Shifts of 2 s either way hit, while 2.5 s later and 3 s earlier miss. The window is
    // therefore at least 2 s and under 2.5 s later, and under 3 s earlier.
    const std::vector<Case> cases = {
        {"same time", 0, true},      {"2 s later", 2, true},     {"2 s earlier", -2, true},
        {"2.5 s later", 2.5, false}, {"3 s earlier", -3, false}, {"touched an hour later", 3600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setModified(photoPath, kPhotoTime + c.shift);
        EXPECT_EQ(load(photoPath).has_value(), c.hit);
    }

    // The time goes back to the saved one first. After appending a byte it is pinned again, so
    // only the size, 812 against 813, differs.
    setModified(photoPath, kPhotoTime);
    QFile file(photoPath);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("y");
    file.close();
    setModified(photoPath, kPhotoTime);
    EXPECT_FALSE(load(photoPath)) << "another size";
}

// A folder move and a change of letter case in the name still hit, but another name misses. This
// fits a record found by name and size rather than by path.
TEST_F(AnalysisCacheTest, FolderMoveAndRenames) {
    saveEnriched(photoPath, QUuid::createUuid());

    const QString movedFolder = folder.path() + QStringLiteral("/moved/elsewhere");
    QDir().mkpath(QFileInfo(movedFolder).absolutePath());
    // Renames event to moved/elsewhere, carrying the photo along with it.
    ASSERT_TRUE(QDir().rename(folder.path() + QStringLiteral("/event"), movedFolder));
    const QString moved = movedFolder + QStringLiteral("/IMG_0042.JPG");
    EXPECT_TRUE(load(moved)) << "moved folder";

    const QString caseOnly = movedFolder + QStringLiteral("/img_0042.jpg");
    ASSERT_TRUE(QFile::rename(moved, caseOnly));
    EXPECT_TRUE(load(caseOnly)) << "only the letter case changed";

    const QString renamed = movedFolder + QStringLiteral("/IMG_0043.JPG");
    ASSERT_TRUE(QFile::rename(caseOnly, renamed));
    EXPECT_FALSE(load(renamed)) << "renamed";
}

TEST_F(AnalysisCacheTest, LegacyRecordNeedsExactPathAndTimeWithinOneSecond) {
    saveEnriched(photoPath, QUuid::createUuid());
    const QString primary = recordPath(photoPath);
    const QString legacy = AnalysisCache::legacyFileURL(QUrl::fromLocalFile(photoPath)).toLocalFile();
    // Only the legacy name now exists, so every hit below must come from the legacy record.
    ASSERT_TRUE(QFile::rename(primary, legacy));

    struct Case {
        const char* name;
        double shift;
        bool hit;
    };
    for (const Case& c :
         std::vector<Case>{{"same time", 0, true}, {"0.5 s", 0.5, true}, {"exactly 1 s", 1, false}}) {
        SCOPED_TRACE(c.name);
        setModified(photoPath, kPhotoTime + c.shift);
        EXPECT_EQ(load(photoPath).has_value(), c.hit);
    }
    // Several hits later the current-name record still does not exist.
    EXPECT_FALSE(QFile::exists(primary)) << "a legacy hit is not rewritten under the current name";
}

TEST_F(AnalysisCacheTest, BrokenRecordsAreMisses) {
    saveEnriched(photoPath, QUuid::createUuid());
    const QString record = recordPath(photoPath);
    QFile in(record);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The valid record is kept so that each case breaks one thing in a copy of it.
    const QJsonObject good = QJsonDocument::fromJson(in.readAll()).object();
    in.close();

    // Each case alone must turn the record into a miss. In "other digest", "none" is what
    // settingsDigest gives for unusable settings, so it never matches the defaults' digest.
    const std::vector<std::pair<const char*, std::function<QByteArray()>>> cases = {
        {"not JSON", [] { return QByteArray("{"); }},
        {"no analysis",
         [&] {
             QJsonObject o = good;
             o.remove(QStringLiteral("analysis"));
             return QJsonDocument(o).toJson();
         }},
        {"fileSize not whole",
         [&] {
             QJsonObject o = good;
             o.insert(QStringLiteral("fileSize"), 812.5);
             return QJsonDocument(o).toJson();
         }},
        {"digest not text",
         [&] {
             QJsonObject o = good;
             o.insert(QStringLiteral("settingsDigest"), 1);
             return QJsonDocument(o).toJson();
         }},
        {"prints not Base64",
         [&] {
             QJsonObject o = good;
             o.insert(QStringLiteral("prints"), QStringLiteral("%%"));
             return QJsonDocument(o).toJson();
         }},
        {"other digest",
         [&] {
             QJsonObject o = good;
             o.insert(QStringLiteral("settingsDigest"), QStringLiteral("none"));
             return QJsonDocument(o).toJson();
         }},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        QFile out(record);
        // Truncate replaces the whole record, so no bytes of the previous case remain.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes());
        out.close();
        EXPECT_FALSE(load(photoPath));
    }

    // Without the prints key the analysis is still a hit, but no scene print is stored for the new
    // id.
    QJsonObject withoutPrints = good;
    withoutPrints.remove(QStringLiteral("prints"));
    QFile out(record);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(withoutPrints).toJson());
    out.close();
    const QUuid id = QUuid::createUuid();
    EXPECT_TRUE(load(photoPath, id)) << "a record without prints still yields the analysis";
    EXPECT_EQ(FeaturePrintStore::shared().scenePrint(id), nullptr);
}

TEST_F(AnalysisCacheTest, HitRenewsTheRecordsModificationTime) {
    saveEnriched(photoPath, QUuid::createUuid());
    const QString record = recordPath(photoPath);
    // The record is first made old, here kPhotoTime, so a renewed time near the present can only
    // come from the hit.
    setModified(record, kPhotoTime);
    ASSERT_TRUE(load(photoPath));
    // Within 5 s of the present. A record that is used stays young for prune, which goes by
    // modification time.
    EXPECT_NEAR(modifiedOf(record), double(QDateTime::currentSecsSinceEpoch()), 5.0);
}

TEST_F(AnalysisCacheTest, DigestFollowsOnlyAnalysisSettings) {
    using Change = std::function<void(AnalysisSettings&)>;
    struct Case {
        const char* name;
        Change change;
        bool invalidates;
    };
    // The flag marks the settings that enter the digest. The false cases are settings that leave
    // records valid, from learned lessons and overrides to grouping, scoring, interface and
    // export.
    const std::vector<Case> cases = {
        {"focus.blurScore", [](AnalysisSettings& s) { s.focus.blurScore += 1; }, true},
        {"closedEyes.closedEAR", [](AnalysisSettings& s) { s.closedEyes.closedEAR += 0.01; }, true},
        {"closedEyes.useLearnedThreshold",
         [](AnalysisSettings& s) { s.closedEyes.useLearnedThreshold ^= true; }, true},
        {"closedEyes.minLessonsPerClass", [](AnalysisSettings& s) { s.closedEyes.minLessonsPerClass += 1; },
         true},
        {"closedEyes.verticalSamples",
         [](AnalysisSettings& s) { s.closedEyes.verticalSamples.push_back(0.9); }, true},
        {"exposure.darkPixelLevel", [](AnalysisSettings& s) { s.exposure.darkPixelLevel += 1; }, true},
        {"expression.smileLift", [](AnalysisSettings& s) { s.expression.smileLift += 0.001; }, true},
        {"face.minConfidence", [](AnalysisSettings& s) { s.face.minConfidence += 0.01; }, true},
        {"processing.analysisMaxDimension",
         [](AnalysisSettings& s) { s.processing.analysisMaxDimension += 1; }, true},
        {"processing.rawScaleFactor", [](AnalysisSettings& s) { s.processing.rawScaleFactor += 0.01; }, true},
        {"processing.useEmbeddedRawPreview",
         [](AnalysisSettings& s) { s.processing.useEmbeddedRawPreview ^= true; }, true},
        {"processing.minFaceDimension", [](AnalysisSettings& s) { s.processing.minFaceDimension += 1; },
         true},
        {"processing.faceRecropSize", [](AnalysisSettings& s) { s.processing.faceRecropSize += 1; }, true},
        {"closedEyes.lessons",
         [](AnalysisSettings& s) {
             s.closedEyes.lessons.push_back(
                 {QUuid::createUuid(), QStringLiteral("/a.jpg"), QStringLiteral("a.jpg"), 0.1, true});
         },
         false},
        {"closedEyes.overrides",
         [](AnalysisSettings& s) { s.closedEyes.overrides[QStringLiteral("/a.jpg")] = true; }, false},
        {"closedEyes.learnedClosedEAR", [](AnalysisSettings& s) { s.closedEyes.learnedClosedEAR = 0.17; },
         false},
        {"processing.previewMaxPixel", [](AnalysisSettings& s) { s.processing.previewMaxPixel += 1; }, false},
        {"processing.thumbnailScale", [](AnalysisSettings& s) { s.processing.thumbnailScale += 1; }, false},
        {"processing.spreadVisionAcrossDevices",
         [](AnalysisSettings& s) { s.processing.spreadVisionAcrossDevices ^= true; }, false},
        {"duplicate.sceneDistance", [](AnalysisSettings& s) { s.duplicate.sceneDistance += 0.01; }, false},
        {"burst.window", [](AnalysisSettings& s) { s.burst.window += 1; }, false},
        {"people.faceDistance", [](AnalysisSettings& s) { s.people.faceDistance += 0.01; }, false},
        {"score.smileWeight", [](AnalysisSettings& s) { s.score.smileWeight += 0.01; }, false},
        {"ui.windowWidth", [](AnalysisSettings& s) { s.ui.windowWidth += 1; }, false},
        {"export.mode", [](AnalysisSettings& s) { s.export_.mode = ExportMode::move; }, false},
        {"note", [](AnalysisSettings& s) { s.note = QStringLiteral("outra"); }, false},
    };

    // The digest is 64 characters long and the same for equal settings.
    const QString base = AnalysisCache::settingsDigest(AnalysisSettings::defaults());
    EXPECT_EQ(base.size(), 64);
    EXPECT_EQ(AnalysisCache::settingsDigest(AnalysisSettings::defaults()), base) << "stable";
    // Saved once under the defaults. Every case below loads this same record.
    saveEnriched(photoPath, QUuid::createUuid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisSettings changed = AnalysisSettings::defaults();
        c.change(changed);
        EXPECT_EQ(AnalysisCache::settingsDigest(changed) != base, c.invalidates);
        // The changed settings are applied, so load checks the record against the current digest.
        // It hits exactly when the digest did not change.
        AnalysisStore::apply(changed);
        EXPECT_EQ(load(photoPath).has_value(), !c.invalidates);
        // After the defaults come back the same record hits again, so a mismatch leaves the record
        // in place.
        AnalysisStore::apply(AnalysisSettings::defaults());
        EXPECT_TRUE(load(photoPath)) << "valid again once the settings are back";
    }

    AnalysisSettings broken = AnalysisSettings::defaults();
    // A NaN anywhere that enters the digest gives the digest "none" instead of a digest.
    broken.focus.blurScore = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(AnalysisCache::settingsDigest(broken), QStringLiteral("none"));
}

TEST_F(AnalysisCacheTest, PruneDeletesOnlyOldJsonRecords) {
    QDir().mkpath(AnalysisCache::directory());
    const double now = double(QDateTime::currentSecsSinceEpoch());
    struct Case {
        QString name;
        double ageDays;
        bool kept;
    };
    // With a limit of 120 days, 121 days is deleted and 119 is kept. Files that are not .json,
    // hidden ones and the upper-case .JSON are kept at any age.
    const std::vector<Case> cases = {
        {QStringLiteral("old.json"), 121, false}, {QStringLiteral("recent.json"), 119, true},
        {QStringLiteral("old.txt"), 400, true},   {QStringLiteral(".hidden.json"), 400, true},
        {QStringLiteral("old.JSON"), 400, true},
    };
    for (const Case& c : cases) {
        const QString path = AnalysisCache::directory() + u'/' + c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // The age is set through the modification time, ageDays times 86400 seconds back from now.
        setModified(path, now - c.ageDays * 86400);
    }
    // The argument is the age in days beyond which a record goes.
    AnalysisCache::prune(120);
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(AnalysisCache::directory() + u'/' + c.name), c.kept) << c.name.toStdString();
}

}  // namespace
