// End-to-end runs of the real model on real files: opening, the staged run,
// stale runs dropped, session saves and restores, cache hits on reopening.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "library/file_url.h"
#include "library/library_model.h"
#include "library/session_store.h"
#include "library_test_support.h"
#include "platform/vision/model_locator.h"
#include "support/image_fixtures.h"

using library_test::scene;
using library_test::SignalCounter;
using library_test::spin;
using library_test::waitUntil;

namespace {

bool modelsPresent() {
    return ModelLocator::locate(QStringLiteral("fr_detect.onnx")).has_value() &&
           ModelLocator::locate(QStringLiteral("resnet34_1000_imagenet_classifier.dnn")).has_value();
}

QString fixturesDir() {
    const QString dir = qEnvironmentVariable("VANTELIO_FIXTURES_DIR");
    return !dir.isEmpty() && QFileInfo::exists(dir + QStringLiteral("/sample1.jpg")) ? dir : QString();
}

void writeScene(const QString& path, int seed, int shift, const QString& date) {
    test_support::ExifFields exif;
    exif.dateTimeOriginal = date;
    ASSERT_TRUE(test_support::writeImage(path, scene(seed, shift), exif)) << path.toStdString();
}

// A folder of photos: a three-frame burst (two frames at the same second,
// named IMG_9 and IMG_10), another scene, a damaged JPEG and, when present,
// the fixture photos plus a copy of one of them. `seed` keeps files of
// different tests apart in the analysis cache.
int makeEventFolder(const QString& path, int seed, bool withFixtures) {
    QDir().mkpath(path + QStringLiteral("/cerimonia"));
    writeScene(path + QStringLiteral("/IMG_10.JPG"), seed, 6, QStringLiteral("2024:05:01 10:00:01"));
    writeScene(path + QStringLiteral("/IMG_9.JPG"), seed, 0, QStringLiteral("2024:05:01 10:00:01"));
    writeScene(path + QStringLiteral("/cerimonia/IMG_11.JPG"), seed, 12,
               QStringLiteral("2024:05:01 10:00:02"));
    writeScene(path + QStringLiteral("/DSC_100.jpg"), seed + 1000, 0, QStringLiteral("2024:05:01 09:00:00"));
    test_support::writeBytes(path + QStringLiteral("/quebrada.jpg"), QByteArray("\xFF\xD8\xFF garbage", 12));
    int count = 5;
    const QString fixtures = fixturesDir();
    if (withFixtures && !fixtures.isEmpty()) {
        for (int i = 1; i <= 6; ++i) {
            const QString name = QStringLiteral("sample%1.jpg").arg(i);
            QFile::copy(fixtures + QLatin1Char('/') + name, path + QLatin1Char('/') + name);
            ++count;
        }
        QFile::copy(fixtures + QStringLiteral("/sample1.jpg"),
                    path + QStringLiteral("/cerimonia/sample1 copia.jpg"));
        ++count;
    }
    return count;
}

bool isIdle(const LibraryModel& model) {
    return !model.isReadingFolder() && !model.isProcessing() && model.analysisStage() == AnalysisStage::idle;
}

bool idleWithRows(const LibraryModel& model) {
    return isIdle(model) && !model.items().empty();
}

}  // namespace

class LibraryPipelineTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString folder(const QString& name) const { return root.path() + QLatin1Char('/') + name; }
    QTemporaryDir root;
};

TEST_F(LibraryPipelineTest, OpensAFolderAndRunsEveryStageToIdle) {
    const bool models = modelsPresent();
    const int photos = makeEventFolder(folder(QStringLiteral("Casamento")), 11, true);
    LibraryModel model;
    std::vector<AnalysisStage> stages;
    QObject::connect(&model, &LibraryModel::analysisStageChanged,
                     [&] { stages.push_back(model.analysisStage()); });

    testing::internal::CaptureStderr();
    model.openFolder(QUrl::fromLocalFile(folder(QStringLiteral("Casamento"))));
    EXPECT_TRUE(model.isReadingFolder());
    const bool done = waitUntil([&] { return idleWithRows(model); }, 240000);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);

    EXPECT_EQ(model.folderName(), QStringLiteral("Casamento"));
    ASSERT_EQ(static_cast<int>(model.items().size()), photos);
    EXPECT_EQ(model.totalCount(), photos);
    EXPECT_EQ(model.processedCount(), photos);
    EXPECT_TRUE(model.isSessionRestored());
    EXPECT_EQ(model.selection(), model.items().front().id);
    EXPECT_TRUE(std::is_sorted(model.items().begin(), model.items().end(), byCaptureDateThenName));
    // Same second: IMG_9 before IMG_10.
    QStringList names;
    for (const PhotoItem& p : model.items()) names << FileUrl::lastPathComponent(p.url);
    EXPECT_LT(names.indexOf(QStringLiteral("IMG_9.JPG")), names.indexOf(QStringLiteral("IMG_10.JPG")));
    for (const PhotoItem& p : model.items()) EXPECT_FALSE(p.isAnalyzing) << names.join(' ').toStdString();

    // The damaged file fails with its own text, shown as the notice.
    const auto broken = std::find_if(model.items().begin(), model.items().end(), [](const PhotoItem& p) {
        return FileUrl::lastPathComponent(p.url) == QStringLiteral("quebrada.jpg");
    });
    ASSERT_NE(broken, model.items().end());
    ASSERT_TRUE(broken->analysisError.has_value());
    EXPECT_FALSE(broken->analysisError->isEmpty());
    EXPECT_FALSE(broken->groupID.has_value());

    if (!models) {
        // Without the vision models every photo fails with a pt-BR text and the run still ends.
        for (const PhotoItem& p : model.items()) EXPECT_TRUE(p.analysisError.has_value());
        GTEST_SKIP() << "vision models not found: grouping, people and scores not checked";
    }
    int scored = 0;
    for (const PhotoItem& p : model.items()) {
        if (p.analysisError) continue;
        ASSERT_TRUE(p.analysis.has_value());
        if (p.combinedScore > 0) ++scored;
    }
    EXPECT_GE(scored, photos - 2);
    EXPECT_EQ(model.enrichTotal(), photos - 1);
    EXPECT_EQ(model.enrichedCount(), photos - 1);
    EXPECT_EQ(stages, (std::vector<AnalysisStage>{AnalysisStage::faces, AnalysisStage::grouping,
                                                  AnalysisStage::idle}));

    // Groups and people reached the rows.
    ASSERT_FALSE(model.groups().empty());
    for (const PhotoGroup& group : model.groups()) {
        for (const QUuid& id : group.photoIDs) {
            const auto position = model.indexOf(id);
            ASSERT_TRUE(position);
            const PhotoItem& p = model.items()[static_cast<std::size_t>(*position)];
            EXPECT_EQ(p.groupID, group.id);
            EXPECT_EQ(p.isKeyPhoto, group.keyPhotoID == id);
        }
    }
    const auto frame = model.items()[static_cast<std::size_t>(names.indexOf(QStringLiteral("IMG_9.JPG")))];
    EXPECT_TRUE(frame.groupID.has_value()) << "the burst frames form a group";
    if (!fixturesDir().isEmpty()) {
        ASSERT_FALSE(model.people().empty());
        const PersonCluster& first = model.people().front();
        for (const QUuid& id : first.photoIDs) {
            const PhotoItem& p = model.items()[static_cast<std::size_t>(*model.indexOf(id))];
            EXPECT_NE(std::find(p.personIDs.begin(), p.personIDs.end(), first.id), p.personIDs.end());
        }
        EXPECT_TRUE(waitUntil([&] { return !model.personAvatars().isEmpty(); }, 20000));
    }

    // The report: on the status line and on standard error.
    ASSERT_TRUE(model.exportStatus().has_value());
    EXPECT_TRUE(model.exportStatus()->startsWith(QStringLiteral("Análise pronta: %1 fotos em ").arg(photos)))
        << model.exportStatus()->toStdString();
    EXPECT_NE(err.find("Análise pronta: " + std::to_string(photos) + " fotos em "), std::string::npos) << err;
}

TEST_F(LibraryPipelineTest, OpeningAnotherFolderDropsTheRunningOne) {
    // B opened while A is still being scanned, and while A's first stage runs.
    for (const bool duringStage : {false, true}) {
        SCOPED_TRACE(duringStage ? "during stage 1" : "during the scan");
        const QString a = folder(QStringLiteral("A%1").arg(duringStage));
        const QString b = folder(QStringLiteral("B%1").arg(duringStage));
        QDir().mkpath(a);
        QDir().mkpath(b);
        for (int i = 0; i < 24; ++i)
            writeScene(a + QStringLiteral("/a_%1.jpg").arg(i), 300 + i + (duringStage ? 50 : 0), 0,
                       QStringLiteral("2024:05:01 10:%1:00").arg(i, 2, 10, QLatin1Char('0')));
        writeScene(b + QStringLiteral("/b_1.jpg"), 500 + duringStage, 0,
                   QStringLiteral("2024:06:01 10:00:00"));
        writeScene(b + QStringLiteral("/b_2.jpg"), 600 + duringStage, 0,
                   QStringLiteral("2024:06:01 10:00:05"));

        LibraryModel model;
        testing::internal::CaptureStderr();
        model.openFolder(QUrl::fromLocalFile(a));
        if (duringStage) {
            ASSERT_TRUE(waitUntil([&] { return model.analysisStage() == AnalysisStage::faces; }));
        }
        const QUuid aToken = model.importToken();
        model.openFolder(QUrl::fromLocalFile(b));
        EXPECT_NE(model.importToken(), aToken);
        ASSERT_TRUE(waitUntil([&] { return idleWithRows(model); }, 240000));
        // Late deliveries of A would land in the next second or so.
        SignalCounter itemsChanged(&model, &LibraryModel::itemsChanged);
        spin(1500);
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(model.folderName(), QStringLiteral("B%1").arg(duringStage));
        ASSERT_EQ(model.items().size(), 2u);
        for (const PhotoItem& p : model.items()) {
            EXPECT_TRUE(FileUrl::path(p.url).startsWith(b));
            EXPECT_FALSE(p.isAnalyzing);
        }
        EXPECT_EQ(model.totalCount(), 2);
        EXPECT_EQ(model.processedCount(), 2);
        EXPECT_EQ(itemsChanged.count(), 0);
        EXPECT_EQ(err.find("Análise pronta: 24 fotos"), std::string::npos) << err;
    }
}

TEST_F(LibraryPipelineTest, SessionSavesAreDebouncedRestoredAndFollowARenamedFolder) {
    const bool models = modelsPresent();
    const QString original = folder(QStringLiteral("Festa"));
    const int photos = makeEventFolder(original, 21, false);
    LibraryModel model;
    model.openFolder(QUrl::fromLocalFile(original));
    ASSERT_TRUE(waitUntil([&] { return idleWithRows(model); }, 240000));
    ASSERT_EQ(static_cast<int>(model.items().size()), photos);

    // Five mark changes, each 50 ms after the previous one: one write, with the last marks.
    SignalCounter writes(&model, &LibraryModel::sessionWritten);
    for (int i = 0; i < 5; ++i) {
        std::vector<PhotoItem> rows = model.items();
        rows[static_cast<std::size_t>(i % photos)].rating = i + 1;
        rows[0].isPicked = true;
        model.setItems(std::move(rows));
        model.scheduleSessionSave();
        spin(50);
    }
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(model.hasPendingSave());
    ASSERT_TRUE(waitUntil([&] { return writes.count() >= 1; }, 5000));
    spin(600);
    EXPECT_EQ(writes.count(), 1);
    QHash<QString, std::int64_t> expected;
    for (const PhotoItem& p : model.items())
        if (p.rating > 0) expected.insert(FileUrl::lastPathComponent(p.url), p.rating);
    const auto saved = SessionStore::load(QUrl::fromLocalFile(original), {});
    EXPECT_EQ(saved.size(), expected.size());

    // Reopening restores the marks; with the models every photo comes from the cache.
    const QString other = folder(QStringLiteral("Outra"));
    makeEventFolder(other, 22, false);
    model.openFolder(QUrl::fromLocalFile(other));
    ASSERT_TRUE(waitUntil([&] { return idleWithRows(model); }, 240000));

    auto reopenAndCheck = [&](const QString& path) {
        std::vector<AnalysisStage> stages;
        auto connection = QObject::connect(&model, &LibraryModel::analysisStageChanged,
                                           [&] { stages.push_back(model.analysisStage()); });
        model.openFolder(QUrl::fromLocalFile(path));
        ASSERT_TRUE(waitUntil([&] { return idleWithRows(model); }, 240000));
        QObject::disconnect(connection);
        EXPECT_EQ(model.restoredSessionCount(), expected.size());
        for (const PhotoItem& p : model.items())
            EXPECT_EQ(p.rating, expected.value(FileUrl::lastPathComponent(p.url), 0))
                << FileUrl::lastPathComponent(p.url).toStdString();
        if (models) {
            EXPECT_EQ(std::find(stages.begin(), stages.end(), AnalysisStage::grouping), stages.end());
            EXPECT_EQ(model.enrichTotal(), 0);
            for (const PhotoItem& p : model.items()) {
                if (FileUrl::lastPathComponent(p.url) != QStringLiteral("quebrada.jpg")) {
                    EXPECT_FALSE(p.analysisError.has_value());
                }
            }
        }
    };
    reopenAndCheck(original);

    // Renamed while closed: the session is found by relative names and sizes.
    const QString renamed = folder(QStringLiteral("Festa renomeada"));
    model.openFolder(QUrl::fromLocalFile(other));
    ASSERT_TRUE(waitUntil([&] { return idleWithRows(model); }, 240000));
    ASSERT_TRUE(QDir().rename(original, renamed));
    reopenAndCheck(renamed);
}

TEST_F(LibraryPipelineTest, EmptyFolderAndUnsupportedDropsSayWhy) {
    LibraryModel model;
    QDir().mkpath(folder(QStringLiteral("Vazia")));
    model.openFolder(QUrl::fromLocalFile(folder(QStringLiteral("Vazia"))));
    ASSERT_TRUE(waitUntil([&] { return !model.isReadingFolder(); }));
    EXPECT_EQ(model.lastError(), QStringLiteral("Nenhuma imagem JPEG/RAW encontrada em Vazia."));
    EXPECT_TRUE(model.items().empty());

    const QString notes = folder(QStringLiteral("Notas/notes.txt"));
    QDir().mkpath(folder(QStringLiteral("Notas")));
    test_support::writeBytes(notes, "x");
    model.openFiles({QUrl::fromLocalFile(notes)});
    EXPECT_EQ(model.lastError(), QStringLiteral("Nenhuma imagem suportada no envio."));
    EXPECT_EQ(model.folderName(), QStringLiteral("Notas"));

    const QString photo = folder(QStringLiteral("Notas/a.jpg"));
    writeScene(photo, 900, 0, QStringLiteral("2024:01:01 00:00:00"));
    model.openFiles({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(photo)});
    ASSERT_TRUE(waitUntil([&] { return idleWithRows(model); }, 120000));
    ASSERT_EQ(model.items().size(), 1u);
    EXPECT_EQ(FileUrl::lastPathComponent(model.items()[0].url), QStringLiteral("a.jpg"));
}
