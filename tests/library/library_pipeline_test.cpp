// End-to-end runs of the real model on real files: opening, the staged run,
// stale runs dropped, session saves and restores, cache hits on reopening,
// isolation of a failing step, shutdown. Waits follow the model's signals and
// its pools, never the clock.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "analysis/photo_analyzer.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library/photo_order.h"
#include "library/pipeline_steps.h"
#include "library/session_store.h"
#include "library_test_support.h"
#include "model_test_access.h"
#include "platform/tasks/background_priority.h"
#include "platform/vision/model_locator.h"
#include "support/image_fixtures.h"

using library_test::scene;
using library_test::SignalCounter;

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

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isIdle(const LibraryModel& model) {
    return !model.isReadingFolder() && !model.isProcessing() && model.analysisStage() == AnalysisStage::idle;
}

bool idleWithRows(const LibraryModel& model) {
    return isIdle(model) && !model.items().empty();
}

// Runs the event loop until the run has ended with rows (or `ms` pass). The
// analysis runs at background priority: on a machine whose every core is busy
// it gets a small share of them, hence the bound (library_test::waitFor).
bool waitForIdleWithRows(LibraryModel& model, int ms = library_test::kRunBoundMs) {
    return library_test::waitFor(
        &model, &LibraryModel::isProcessingChanged, [&] { return idleWithRows(model); }, ms);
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
    const bool done = waitForIdleWithRows(model);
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
            const auto position = model.row(id);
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
            const PhotoItem& p = model.items()[static_cast<std::size_t>(*model.row(id))];
            EXPECT_NE(std::find(p.personIDs.begin(), p.personIDs.end(), first.id), p.personIDs.end());
        }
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
            ASSERT_TRUE(library_test::waitFor(&model, &LibraryModel::analysisStageChanged,
                                              [&] { return model.analysisStage() == AnalysisStage::faces; }));
        }
        const QUuid aToken = model.importToken();
        model.openFolder(QUrl::fromLocalFile(b));
        EXPECT_NE(model.importToken(), aToken);
        ASSERT_TRUE(waitForIdleWithRows(model));
        // Every step of A still running finishes and delivers now: all of it
        // must be dropped.
        SignalCounter itemsChanged(&model, &LibraryModel::itemsChanged);
        LibraryModelTestAccess::drain(model);
        EXPECT_EQ(LibraryModelTestAccess::pendingCount(model), 0u);
        EXPECT_FALSE(LibraryModelTestAccess::isFlushScheduled(model));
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
    ASSERT_TRUE(waitForIdleWithRows(model));
    ASSERT_EQ(static_cast<int>(model.items().size()), photos);

    // Five mark changes in a row: one write, 0.4 s after the last, with the last marks.
    SignalCounter writes(&model, &LibraryModel::sessionWritten);
    for (int i = 0; i < 5; ++i) {
        model.toggleRating({model.items()[static_cast<std::size_t>(i % photos)].id}, i + 1);
        model.pick({model.items()[0].id});
    }
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(LibraryModelTestAccess::hasPendingSave(model));
    ASSERT_TRUE(library_test::waitFor(
        &model, &LibraryModel::sessionWritten, [&] { return writes.count() >= 1; }, 5000));
    LibraryModelTestAccess::drain(model);
    EXPECT_FALSE(LibraryModelTestAccess::hasPendingSave(model));  // nothing left that could write again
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
    ASSERT_TRUE(waitForIdleWithRows(model));

    auto reopenAndCheck = [&](const QString& path) {
        std::vector<AnalysisStage> stages;
        auto connection = QObject::connect(&model, &LibraryModel::analysisStageChanged,
                                           [&] { stages.push_back(model.analysisStage()); });
        model.openFolder(QUrl::fromLocalFile(path));
        ASSERT_TRUE(waitForIdleWithRows(model));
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
    ASSERT_TRUE(waitForIdleWithRows(model));
    ASSERT_TRUE(QDir().rename(original, renamed));
    reopenAndCheck(renamed);
}

TEST_F(LibraryPipelineTest, AMistypedValueCostsOnlyItsPhotoAndTheNoticeSaysWhereTheFileWent) {
    const QString path = folder(QStringLiteral("Festa"));
    const int photos = makeEventFolder(path, 31, false);
    const QUrl url = QUrl::fromLocalFile(path);
    LibraryModel model;
    model.openFolder(url);
    ASSERT_TRUE(waitForIdleWithRows(model));
    QSet<QUuid> all;
    for (const PhotoItem& p : model.items()) all.insert(p.id);
    model.pick(all);
    model.shutdown();  // the quit write
    const QString file = SessionStore::fileURL(url);
    QByteArray damaged = readBytes(file);
    const qsizetype at = damaged.indexOf("\"isPicked\":true");
    ASSERT_GE(at, 0);
    damaged.replace(at, 15, "\"isPicked\":\"sim\"");  // one value's type changed by hand
    test_support::writeBytes(file, damaged);

    LibraryModel reopened;
    reopened.openFolder(url);
    ASSERT_TRUE(waitForIdleWithRows(reopened));
    EXPECT_EQ(reopened.restoredSessionCount(), photos - 1);
    ASSERT_TRUE(reopened.sessionNotice().has_value());
    const QString notice = *reopened.sessionNotice();
    EXPECT_TRUE(
        notice.startsWith(QStringLiteral("1 valor(es) do arquivo de marcas desta pasta não puderam ser "
                                         "lidos e ficaram de fora; as outras marcas foram restauradas. O "
                                         "arquivo original foi guardado como ") +
                          file + QStringLiteral(".danificado-")))
        << notice.toStdString();
    const QString kept = notice.mid(notice.indexOf(file)).chopped(1);
    EXPECT_EQ(readBytes(kept), damaged);

    // One new mark (the photo whose mark was lost) and quit: every mark is in the file.
    QSet<QUuid> unmarked;
    for (const PhotoItem& p : reopened.items())
        if (!p.isPicked) unmarked.insert(p.id);
    ASSERT_EQ(unmarked.size(), 1u);
    reopened.pick(unmarked);
    reopened.shutdown();
    const auto saved = SessionStore::load(url, {});
    EXPECT_EQ(saved.size(), photos);
    for (const PhotoMarks& m : saved) EXPECT_TRUE(m.isPicked);
    EXPECT_EQ(readBytes(kept), damaged);  // the kept copy is never written again
}

TEST_F(LibraryPipelineTest, EmptyFolderAndUnsupportedDropsSayWhy) {
    LibraryModel model;
    QDir().mkpath(folder(QStringLiteral("Vazia")));
    model.openFolder(QUrl::fromLocalFile(folder(QStringLiteral("Vazia"))));
    ASSERT_TRUE(library_test::waitFor(&model, &LibraryModel::isReadingFolderChanged,
                                      [&] { return !model.isReadingFolder(); }));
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
    ASSERT_TRUE(waitForIdleWithRows(model));
    ASSERT_EQ(model.items().size(), 1u);
    EXPECT_EQ(FileUrl::lastPathComponent(model.items()[0].url), QStringLiteral("a.jpg"));
}

namespace {

// Files the scan accepts (by extension); their contents do not matter to the
// fake steps below.
QStringList touchPhotos(const QString& dir, std::initializer_list<const char*> names) {
    QDir().mkpath(dir);
    QStringList paths;
    for (const char* name : names) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name);
        test_support::writeBytes(path, "not decoded by the fake steps");
        paths << path;
    }
    return paths;
}

// An analysis as the analyzer would return it for `work`, without faces.
ImageAnalysis fakeAnalysis(const PhotoWork& work) {
    ImageAnalysis a;
    a.id = work.id;
    a.url = work.url;
    a.fileName = FileUrl::lastPathComponent(work.url);
    a.imageSize = QSizeF(640, 480);
    return a;
}

// Steps without the cache and the vision models: every photo analyses at once.
PipelineSteps fakeSteps() {
    PipelineSteps steps;
    steps.cacheLoad = [](const QUrl&, const QUuid&) { return std::optional<ImageAnalysis>(); };
    steps.analyze = [](const PhotoWork& work) { return fakeAnalysis(work); };
    steps.enrich = [](const ImageAnalysis& a) {
        ImageAnalysis enriched = a;
        enriched.horizonDegrees = 0.5;
        return enriched;
    };
    steps.cacheSave = [](const QUrl&, const QUuid&, const ImageAnalysis&) {};
    return steps;
}

const PhotoItem* rowNamed(const LibraryModel& model, const QString& name) {
    for (const PhotoItem& p : model.items())
        if (FileUrl::lastPathComponent(p.url) == name) return &p;
    return nullptr;
}

}  // namespace

TEST_F(LibraryPipelineTest, AnExceptionInAStepFailsOnlyItsPhotoAndTheCacheFailsNone) {
    const QString dir = folder(QStringLiteral("Falhas"));
    touchPhotos(dir, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg"});
    LibraryModel model;
    PipelineSteps steps = fakeSteps();
    // A cache that cannot be read is a miss, one that cannot be written is left alone.
    steps.cacheLoad = [](const QUrl& url, const QUuid&) -> std::optional<ImageAnalysis> {
        if (url.fileName() == QLatin1String("e.jpg")) throw std::bad_alloc();
        return std::nullopt;
    };
    steps.cacheSave = [](const QUrl& url, const QUuid&, const ImageAnalysis&) {
        if (url.fileName() == QLatin1String("f.jpg")) throw std::runtime_error("disk full");
        if (url.fileName() == QLatin1String("g.jpg")) throw 42;
    };
    steps.analyze = [](const PhotoWork& work) {
        if (work.url.fileName() == QLatin1String("b.jpg")) throw std::runtime_error("no user text");
        if (work.url.fileName() == QLatin1String("c.jpg")) throw 42;
        return fakeAnalysis(work);
    };
    const auto enrich = steps.enrich;
    steps.enrich = [enrich](const ImageAnalysis& a) {
        if (a.url.fileName() == QLatin1String("d.jpg")) throw std::runtime_error("enrichment");
        return enrich(a);
    };
    LibraryModelTestAccess::setSteps(model, steps);

    testing::internal::CaptureStderr();
    model.openFolder(QUrl::fromLocalFile(dir));
    ASSERT_TRUE(waitForIdleWithRows(model));
    testing::internal::GetCapturedStderr();

    ASSERT_EQ(model.items().size(), 7u);
    EXPECT_EQ(model.processedCount(), 7);
    EXPECT_EQ(model.enrichTotal(), 5);  // all but b and c: the failures of stage 1 are not enriched
    EXPECT_EQ(model.enrichedCount(), 5);
    const QString unexpected = PhotoAnalyzer::unexpectedFailureText();
    struct Case {
        const char* name;
        std::optional<QString> error;
        bool analysed;
        bool enriched;
    };
    const Case cases[] = {
        {"a.jpg", std::nullopt, true, true},
        {"b.jpg", unexpected, false, false},
        {"c.jpg", unexpected, false, false},
        {"d.jpg", QStringLiteral("Erro inesperado ao medir o horizonte e a semelhança da foto."), true,
         false},
        {"e.jpg", std::nullopt, true, true},
        {"f.jpg", std::nullopt, true, true},
        {"g.jpg", std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PhotoItem* p = rowNamed(model, QLatin1String(c.name));
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->isAnalyzing);
        EXPECT_EQ(p->analysisError, c.error);
        EXPECT_EQ(p->analysis.has_value(), c.analysed);
        EXPECT_EQ(p->analysis && p->analysis->horizonDegrees.has_value(), c.enriched);
    }
    // The notice shows the last failure applied: d's, in the enrichment stage.
    EXPECT_EQ(model.lastError(),
              QStringLiteral("d.jpg: Erro inesperado ao medir o horizonte e a semelhança da foto."));
}

TEST_F(LibraryPipelineTest, AnalysisRunsAtBackgroundPriorityAndTheRestKeepsItsOwn) {
    const QString dir = folder(QStringLiteral("Prioridade"));
    touchPhotos(dir, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    const int normal = BackgroundPriority::currentNiceness();
    const int background = std::max(normal, BackgroundPriority::kNiceness);
    LibraryModel model;
    std::mutex lock;
    std::vector<int> seen;  // the niceness each step ran at
    auto record = [&] {
        std::lock_guard guard(lock);
        seen.push_back(BackgroundPriority::currentNiceness());
    };
    PipelineSteps steps = fakeSteps();
    steps.analyze = [&](const PhotoWork& work) {
        record();
        return fakeAnalysis(work);
    };
    const auto enrich = steps.enrich;
    steps.enrich = [&, enrich](const ImageAnalysis& a) {
        record();
        return enrich(a);
    };
    LibraryModelTestAccess::setSteps(model, steps);

    model.openFolder(QUrl::fromLocalFile(dir));
    ASSERT_TRUE(waitForIdleWithRows(model));

    EXPECT_EQ(seen, std::vector<int>(8, background));  // 4 analyses, 4 enrichments
    EXPECT_EQ(BackgroundPriority::currentNiceness(), normal);
    // A thread the main thread starts afterwards (a thumbnail loader, say) is not lowered.
    int started = -1;
    std::thread([&] { started = BackgroundPriority::currentNiceness(); }).join();
    EXPECT_EQ(started, normal);
}

TEST_F(LibraryPipelineTest, TwoFoldersOpenedInARowKeepTheirRowsAndMarksApart) {
    const QString a = folder(QStringLiteral("A"));
    const QString b = folder(QStringLiteral("B"));
    touchPhotos(a, {"a1.jpg", "a2.jpg", "a3.jpg"});
    touchPhotos(b, {"b1.jpg", "b2.jpg"});
    LibraryModel model;
    // A's analyses wait until B is open, so they all finish after it.
    std::promise<void> bOpened;
    std::shared_future<void> released = bOpened.get_future().share();
    std::promise<void> aStarted;
    std::once_flag firstInA;
    std::atomic<int> analysedInA{0};
    PipelineSteps steps = fakeSteps();
    steps.analyze = [&, released](const PhotoWork& work) {
        if (FileUrl::path(work.url).startsWith(a)) {
            std::call_once(firstInA, [&] { aStarted.set_value(); });
            released.wait();
            ++analysedInA;
        }
        return fakeAnalysis(work);
    };
    LibraryModelTestAccess::setSteps(model, steps);

    model.openFolder(QUrl::fromLocalFile(a));
    ASSERT_TRUE(library_test::waitFor(&model, &LibraryModel::isSessionRestoredChanged,
                                      [&] { return model.isSessionRestored(); }));
    const QUuid a1 = rowNamed(model, QStringLiteral("a1.jpg"))->id;
    model.pick({a1});
    aStarted.get_future().wait();  // A's first stage is under way
    model.openFolder(QUrl::fromLocalFile(b));
    bOpened.set_value();
    ASSERT_TRUE(waitForIdleWithRows(model));
    LibraryModelTestAccess::drain(model);

    EXPECT_GT(analysedInA.load(), 0);  // A's lanes ran, their results went nowhere
    ASSERT_EQ(model.items().size(), 2u);
    for (const PhotoItem& p : model.items()) {
        EXPECT_TRUE(FileUrl::path(p.url).startsWith(b));
        EXPECT_FALSE(p.isPicked);
        ASSERT_TRUE(p.analysis.has_value());
        EXPECT_EQ(p.analysis->url, p.url);
    }
    EXPECT_EQ(model.processedCount(), 2);
    EXPECT_FALSE(model.canUndo());

    // A's mark was written when B was opened, and comes back with A.
    model.openFolder(QUrl::fromLocalFile(a));
    ASSERT_TRUE(waitForIdleWithRows(model));
    EXPECT_EQ(model.restoredSessionCount(), 1);
    EXPECT_TRUE(rowNamed(model, QStringLiteral("a1.jpg"))->isPicked);
    EXPECT_FALSE(rowNamed(model, QStringLiteral("a2.jpg"))->isPicked);
}

TEST_F(LibraryPipelineTest, ShutdownDuringTheRunJoinsEveryWorkerAndKeepsTheMarks) {
    const QString dir = folder(QStringLiteral("Saida"));
    QDir().mkpath(dir);
    for (int i = 0; i < 20; ++i)  // more photos than lanes on any machine
        test_support::writeBytes(dir + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "x");
    LibraryModel model;
    // Every analysis waits until shutdown() has cancelled the run and written
    // the marks, so the run is in stage 1 when it comes.
    std::promise<void> cancelled;
    std::shared_future<void> released = cancelled.get_future().share();
    std::promise<void> firstStarted;
    std::once_flag first;
    std::atomic<int> started{0};
    PipelineSteps steps = fakeSteps();
    steps.analyze = [&, released](const PhotoWork& work) {
        ++started;
        std::call_once(first, [&] { firstStarted.set_value(); });
        released.wait();
        return fakeAnalysis(work);
    };
    LibraryModelTestAccess::setSteps(model, steps);

    model.openFolder(QUrl::fromLocalFile(dir));
    ASSERT_TRUE(library_test::waitFor(&model, &LibraryModel::isSessionRestoredChanged,
                                      [&] { return model.isSessionRestored(); }));
    const PhotoItem marked = model.items().front();
    model.pick({marked.id});
    EXPECT_TRUE(LibraryModelTestAccess::hasPendingSave(model));
    SignalCounter itemsChanged(&model, &LibraryModel::itemsChanged);
    bool released_ = false;
    QObject::connect(&model, &LibraryModel::sessionWritten, [&] {
        released_ = true;
        cancelled.set_value();
    });

    firstStarted.get_future().wait();  // stage 1 is under way
    model.shutdown();
    ASSERT_TRUE(released_);
    const int analysed = started.load();
    EXPECT_GE(analysed, 1);
    EXPECT_LT(analysed, 20);  // the lanes stopped after the photo they had
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(started.load(), analysed);  // nothing ran after shutdown() returned
    EXPECT_EQ(itemsChanged.count(), 0);   // and nothing was delivered
    EXPECT_EQ(model.analysisStage(), AnalysisStage::faces);

    // The mark waiting for the debounced save was written by shutdown().
    const auto saved = SessionStore::load(QUrl::fromLocalFile(dir), {});
    EXPECT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.value(FileUrl::standardizedPath(marked.url)).isPicked);

    model.openFolder(QUrl::fromLocalFile(dir));  // a model that was shut down starts nothing
    EXPECT_FALSE(model.isReadingFolder());
}
