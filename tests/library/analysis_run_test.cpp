// The analysis run on its own, with a host of its own and fake steps: the
// sequence of a whole run as the host sees it, the batches it hands over (one per flush, tagged with the
// token, stale deliveries dropped), the list the enrichment stage takes and what it takes from the first
// lanes' work ahead, and cancelling inside a photo: every lane stops at its next checkpoint, delivers
// nothing, writes no cache record, and shutdown() joins them. Waits follow the run's pools and the event
// loop, never the clock.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "analysis/analysis_cancel.h"
#include "analysis/photo_analyzer.h"
#include "analysis_run_test_access.h"
#include "library/analysis_run.h"
#include "library/machine_capacity.h"
#include "library/pipeline_steps.h"
#include "library/session_store.h"
#include "support/thread_gate.h"
#include "support/wait_until.h"

namespace {

using Access = AnalysisRunTestAccess;

ImageAnalysis bareAnalysis(const PhotoWork& work) {
    ImageAnalysis a;
    a.id = work.id;
    a.url = work.url;
    a.fileName = work.url.fileName();
    return a;
}

std::vector<PhotoWork> works(int count) {
    std::vector<PhotoWork> out;
    for (int i = 0; i < count; ++i)
        out.push_back(PhotoWork{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/f/p%1.jpg").arg(i)),
                                std::nullopt});
    return out;
}

// Counts what the lanes did; shared with the steps, which outlive no test.
struct Counters {
    std::atomic<int> analysed{0};
    std::atomic<int> enriched{0};
    std::atomic<int> saved{0};
};

PipelineSteps fakeSteps(const std::shared_ptr<Counters>& counters) {
    PipelineSteps steps;
    steps.cacheLoad = [](const QUrl&, const QUuid&) { return std::optional<ImageAnalysis>(); };
    steps.analyze = [counters](const PhotoWork& work) {
        ++counters->analysed;
        return bareAnalysis(work);
    };
    steps.enrich = [counters](const ImageAnalysis& a) {
        ++counters->enriched;
        ImageAnalysis e = a;
        e.horizonDegrees = 1.0;
        return e;
    };
    steps.cacheSave = [counters](const QUrl&, const QUuid&, const ImageAnalysis&) { ++counters->saved; };
    return steps;
}

// A step that runs until its lane's run is cancelled: it sleeps on the lane's
// cancel flag, then stops at the checkpoint as the analysis does between its
// steps. `entered` counts the calls.
void runUntilCancelled(std::atomic<int>& entered) {
    ++entered;
    if (const std::atomic<bool>* flag = AnalysisCancel::current()) flag->wait(false);
    AnalysisCancel::checkpoint();
    ADD_FAILURE() << "a step ran on without a cancel flag";
}

class AnalysisRunTest : public ::testing::Test {
  protected:
    AnalysisRunTest() : run(host()) { Access::setSteps(run, fakeSteps(counters)); }

    // Records what the run tells, in order; organizing is done at once.
    AnalysisRun::Host host() {
        AnalysisRun::Host h;
        h.isCurrent = [this](const QUuid& t) { return t == token; };
        h.apply = [this](AnalysisBatch batch) { batches.push_back(std::move(batch)); };
        h.loadMarks = [this](std::vector<QUrl>, std::function<void(SessionStore::LoadResult)> done) {
            told.push_back(QStringLiteral("marks"));
            done(saved);
        };
        h.begin = [this](AnalysisStart s) {
            told.push_back(QStringLiteral("begin"));
            started = std::move(s);
            if (onBegin) onBegin();
        };
        h.enrich = [this](qint64 total) { told.push_back(QStringLiteral("enrich %1").arg(total)); };
        h.organize = [this](std::function<void()> done) {
            told.push_back(QStringLiteral("organize"));
            done();
        };
        h.finish = [this](std::optional<QString> report) {
            told.push_back(report ? QStringLiteral("finish with report") : QStringLiteral("finish"));
        };
        return h;
    }

    std::size_t appliedAnalyses() const {
        std::size_t n = 0;
        for (const AnalysisBatch& b : batches) n += b.analyses.size() + b.failures.size();
        return n;
    }
    std::size_t appliedEnriched() const {
        std::size_t n = 0;
        for (const AnalysisBatch& b : batches) n += b.enriched.size() + b.enrichFailures.size();
        return n;
    }
    // Lets the lanes' queued deliveries reach the run.
    void settle() {
        Access::waitForDone(run);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QUuid token = QUuid::createUuid();
    std::vector<AnalysisBatch> batches;
    SessionStore::LoadResult saved;
    QStringList told;
    std::optional<AnalysisStart> started;
    std::function<void()> onBegin;
    std::shared_ptr<Counters> counters = std::make_shared<Counters>();
    AnalysisRun run;
};

}  // namespace

TEST_F(AnalysisRunTest, AWholeRunTellsItsHostEachStepInOrder) {
    // a.jpg is in the cache; b.jpg and c.jpg are analysed and then enriched.
    PipelineSteps steps = fakeSteps(counters);
    steps.cacheLoad = [](const QUrl& url, const QUuid& id) {
        if (url.fileName() != QStringLiteral("a.jpg")) return std::optional<ImageAnalysis>();
        return std::optional<ImageAnalysis>(bareAnalysis(PhotoWork{id, url, std::nullopt}));
    };
    Access::setSteps(run, steps);
    PhotoMarks marks;
    marks.isPicked = true;
    marks.rating = 7;
    saved.marks.insert(QStringLiteral("/f/b.jpg"), marks);
    const auto url = [](const char* name) { return QUrl::fromLocalFile(QStringLiteral("/f/") + name); };
    run.start({url("c.jpg"), url("b.jpg"), url("a.jpg")}, token, 2);
    ASSERT_TRUE(test_support::waitUntil([&] { return told.size() == 5; }, 240000))
        << told.join(", ").toStdString();
    EXPECT_EQ(told, (QStringList{"marks", "begin", "enrich 2", "organize", "finish"}));

    ASSERT_TRUE(started);
    EXPECT_EQ(started->token, token);
    EXPECT_EQ(started->pairCount, 2);
    EXPECT_EQ(started->restoredCount, 1);
    ASSERT_EQ(started->rows.size(), 3u);
    QStringList names;
    for (const PhotoItem& row : started->rows) {
        names << row.url.fileName();
        EXPECT_TRUE(row.isAnalyzing);
    }
    EXPECT_EQ(names, (QStringList{"a.jpg", "b.jpg", "c.jpg"}));  // undated: by name
    EXPECT_TRUE(started->rows[1].isPicked);
    EXPECT_EQ(started->rows[1].rating, 5);
    EXPECT_FALSE(started->rows[0].isPicked);
    EXPECT_EQ(appliedAnalyses(), 3u);
    EXPECT_EQ(appliedEnriched(), 2u);
    EXPECT_EQ(counters->analysed.load(), 2);
}

TEST_F(AnalysisRunTest, ARunWhoseFolderWasReplacedStopsWithoutAWord) {
    struct Case {
        const char* name;
        const char* replacedAt;  // what the host told last before its token changed
        QStringList told;
    };
    const Case cases[] = {
        {"while the marks are read", "marks", {"marks"}},
        {"while stage 1 runs", "begin", {"marks", "begin"}},
        {"while organizing", "organize", {"marks", "begin", "enrich 2", "organize"}},
    };
    for (const Case& c : cases) {
        told.clear();
        batches.clear();
        token = QUuid::createUuid();
        const QUuid runToken = token;
        AnalysisRun::Host h = host();
        const auto replace = [this, &c] {
            if (told.last() == QString::fromUtf8(c.replacedAt)) token = QUuid::createUuid();
        };
        const auto loadMarks = h.loadMarks;
        h.loadMarks = [loadMarks, replace](std::vector<QUrl> urls,
                                           std::function<void(SessionStore::LoadResult)> done) {
            loadMarks(std::move(urls), [done, replace](SessionStore::LoadResult loaded) {
                replace();
                done(std::move(loaded));
            });
        };
        const auto begin = h.begin;
        h.begin = [begin, replace](AnalysisStart s) {
            begin(std::move(s));
            replace();
        };
        const auto organize = h.organize;
        h.organize = [organize, replace](std::function<void()> done) {
            organize([done, replace] {
                replace();
                done();
            });
        };
        AnalysisRun replaced(h);
        Access::setSteps(replaced, fakeSteps(counters));
        replaced.start({QUrl::fromLocalFile(QStringLiteral("/f/a.jpg")),
                        QUrl::fromLocalFile(QStringLiteral("/f/b.jpg"))},
                       runToken, 0);
        ASSERT_TRUE(test_support::waitUntil([&] { return told.size() >= c.told.size(); }, 240000)) << c.name;
        // Whatever the run still had under way ends and is delivered.
        for (int round = 0; round < 2; ++round) {
            Access::waitForDone(replaced);
            test_support::drainEvents();
        }
        EXPECT_EQ(told, c.told) << c.name;
        if (QString::fromUtf8(c.replacedAt) != QStringLiteral("organize")) {
            EXPECT_TRUE(batches.empty()) << c.name;
        }
        replaced.shutdown();
    }
}

TEST_F(AnalysisRunTest, BothStagesHandOverTaggedBatchesAndTheFreshPhotosToEnrich) {
    const std::vector<PhotoWork> list = works(9);
    std::optional<std::vector<ImageAnalysis>> toEnrich;
    Access::runFacePass(run, token, list,
                        [&](std::vector<ImageAnalysis> fresh) { toEnrich = std::move(fresh); });
    ASSERT_TRUE(test_support::waitUntil([&] { return toEnrich.has_value(); }, 240000));
    // The stage's last flush came before `done`: every result is applied.
    EXPECT_EQ(appliedAnalyses(), 9u);
    EXPECT_EQ(Access::pendingCount(run), 0u);
    EXPECT_FALSE(Access::isFlushScheduled(run));
    for (const AnalysisBatch& b : batches) {
        EXPECT_EQ(b.token, token);
        EXPECT_FALSE(b.empty());
    }
    ASSERT_EQ(toEnrich->size(), 9u);
    for (const PhotoWork& w : list)
        EXPECT_EQ(std::count_if(toEnrich->begin(), toEnrich->end(),
                                [&](const ImageAnalysis& a) { return a.id == w.id; }),
                  1);

    batches.clear();
    bool enrichedAll = false;
    Access::runEnrichment(run, token, *toEnrich, [&] { enrichedAll = true; });
    ASSERT_TRUE(test_support::waitUntil([&] { return enrichedAll; }, 240000));
    EXPECT_EQ(appliedEnriched(), 9u);
    EXPECT_EQ(counters->saved.load(), 9);

    // A delivery of another token is dropped; one of this token waits for the flush.
    const ImageAnalysis a = bareAnalysis(list[0]);
    Access::deliverAnalysis(run, QUuid::createUuid(), a.id, a, true);
    EXPECT_EQ(Access::pendingCount(run), 0u);
    EXPECT_FALSE(Access::isFlushScheduled(run));
    Access::deliverFailure(run, token, a.id, QStringLiteral("x"));
    EXPECT_EQ(Access::pendingCount(run), 1u);
    EXPECT_TRUE(Access::isFlushScheduled(run));
    batches.clear();
    ASSERT_TRUE(test_support::waitUntil([&] { return !Access::isFlushScheduled(run); }));
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].failures.size(), 1u);

    // A batch whose token went stale while it waited is not applied.
    Access::deliverFailure(run, token, a.id, QStringLiteral("y"));
    token = QUuid::createUuid();
    Access::flush(run);
    EXPECT_EQ(batches.size(), 1u);
    EXPECT_EQ(Access::pendingCount(run), 0u);
}

TEST_F(AnalysisRunTest, TheEnrichmentTakesWhatTheFirstLaneMeasuredAheadAndDecodesTheRest) {
    // What each photo's stage-1 step left for the enrichment, by photo number.
    enum class Ahead { none, horizon, noHorizon, fails };
    const struct {
        Ahead ahead;
        bool decoded;  // the enrichment step ran
        std::optional<double> horizon;
    } cases[] = {
        {Ahead::none, true, 1.0},       // a step that kept no image
        {Ahead::horizon, false, 5.0},   // measured ahead: taken as it is
        {Ahead::noHorizon, false, {}},  // measured ahead, no horizon found
        {Ahead::fails, true, 1.0},      // the work ahead failed: done again from the file
    };
    const std::vector<PhotoWork> list = works(std::size(cases));
    auto measuredAhead = std::make_shared<std::atomic<int>>(0);
    PipelineSteps steps = fakeSteps(counters);
    steps.analyze = [&cases, &list, measuredAhead](const PhotoWork& work) {
        const auto index =
            std::find_if(list.begin(), list.end(), [&](const PhotoWork& w) { return w.id == work.id; });
        const Ahead ahead = cases[index - list.begin()].ahead;
        PipelineSteps::Analysed analysed(bareAnalysis(work));
        analysed.analysis.horizonDegrees = 9.0;  // the stage-1 value never survives the enrichment
        if (ahead != Ahead::none)
            analysed.enrichAhead = [ahead, measuredAhead]() -> std::optional<double> {
                ++*measuredAhead;
                if (ahead == Ahead::fails) throw std::bad_alloc();
                return ahead == Ahead::horizon ? std::optional<double>(5.0) : std::nullopt;
            };
        return analysed;
    };
    std::vector<ImageAnalysis> saved;
    std::mutex savedMutex;
    steps.cacheSave = [&](const QUrl&, const QUuid&, const ImageAnalysis& a) {
        const std::lock_guard lock(savedMutex);
        saved.push_back(a);
    };
    Access::setSteps(run, steps);

    std::optional<std::vector<ImageAnalysis>> toEnrich;
    Access::runFacePass(run, token, list,
                        [&](std::vector<ImageAnalysis> fresh) { toEnrich = std::move(fresh); });
    ASSERT_TRUE(test_support::waitUntil([&] { return toEnrich.has_value(); }, 240000));
    EXPECT_EQ(measuredAhead->load(), 3);
    bool enrichedAll = false;
    Access::runEnrichment(run, token, *toEnrich, [&] { enrichedAll = true; });
    ASSERT_TRUE(test_support::waitUntil([&] { return enrichedAll; }, 240000));

    std::vector<ImageAnalysis> enriched;
    for (const AnalysisBatch& b : batches)
        enriched.insert(enriched.end(), b.enriched.begin(), b.enriched.end());
    ASSERT_EQ(enriched.size(), list.size());
    ASSERT_EQ(saved.size(), list.size());
    int decoded = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        decoded += cases[i].decoded;
        for (const auto* results : {&enriched, &saved}) {
            const auto found = std::find_if(results->begin(), results->end(),
                                            [&](const ImageAnalysis& a) { return a.id == list[i].id; });
            ASSERT_NE(found, results->end());
            EXPECT_EQ(found->horizonDegrees, cases[i].horizon);
            EXPECT_EQ(found->url, list[i].url);
        }
    }
    EXPECT_EQ(counters->enriched.load(), decoded);

    // A new stage 1 forgets what an earlier one measured: its photos are decoded again.
    toEnrich.reset();
    Access::runFacePass(run, token, {},
                        [&](std::vector<ImageAnalysis> fresh) { toEnrich = std::move(fresh); });
    ASSERT_TRUE(test_support::waitUntil([&] { return toEnrich.has_value(); }, 240000));
    enrichedAll = false;
    const int before = counters->enriched.load();
    Access::runEnrichment(run, token, {bareAnalysis(list[1])}, [&] { enrichedAll = true; });
    ASSERT_TRUE(test_support::waitUntil([&] { return enrichedAll; }, 240000));
    EXPECT_EQ(counters->enriched.load(), before + 1);
}

TEST_F(AnalysisRunTest, CancelStopsEveryLaneInsideItsPhotoAndDeliversNothing) {
    // Stage 1 and the enrichment, each stopped while every lane is inside a photo.
    for (const bool enrichment : {false, true}) {
        SCOPED_TRACE(enrichment ? "enrichment" : "stage 1");
        batches.clear();
        token = QUuid::createUuid();
        auto entered = std::make_shared<std::atomic<int>>(0);
        PipelineSteps steps = fakeSteps(counters);
        if (enrichment)
            steps.enrich = [entered](const ImageAnalysis&) -> ImageAnalysis {
                runUntilCancelled(*entered);
                return {};
            };
        else
            steps.analyze = [entered](const PhotoWork&) -> ImageAnalysis {
                runUntilCancelled(*entered);
                return {};
            };
        Access::setSteps(run, steps);
        const int savedBefore = counters->saved.load();

        const int photos = 40;  // more than lanes on any machine
        const int width = std::min(photos, std::max(1, MachineCapacity::probe()));
        bool done = false;
        if (enrichment) {
            std::vector<ImageAnalysis> list;
            for (const PhotoWork& w : works(photos)) list.push_back(bareAnalysis(w));
            Access::runEnrichment(run, token, list, [&] { done = true; });
        } else {
            Access::runFacePass(run, token, works(photos), [&](std::vector<ImageAnalysis>) { done = true; });
        }
        ASSERT_TRUE(test_support::waitUntil([&] { return entered->load() == width; }, 240000));

        run.cancel();
        Access::waitForDone(run);  // returns only because every lane stopped inside its photo
        settle();
        EXPECT_EQ(entered->load(), width);  // no photo was started after the cancel
        EXPECT_TRUE(batches.empty());
        EXPECT_EQ(Access::pendingCount(run), 0u);
        EXPECT_FALSE(done);
        EXPECT_EQ(counters->saved.load(), savedBefore);  // no record for a photo stopped midway
    }

    // Work started after the cancel runs under a fresh flag.
    Access::setSteps(run, fakeSteps(counters));
    bool done = false;
    Access::runFacePass(run, token, works(3), [&](std::vector<ImageAnalysis> fresh) {
        done = true;
        EXPECT_EQ(fresh.size(), 3u);
    });
    ASSERT_TRUE(test_support::waitUntil([&] { return done; }, 240000));
    EXPECT_EQ(appliedAnalyses(), 3u);
}

TEST_F(AnalysisRunTest, ShutdownStopsTheLanesInsideTheirPhotoAndJoinsThem) {
    auto entered = std::make_shared<std::atomic<int>>(0);
    PipelineSteps steps = fakeSteps(counters);
    steps.analyze = [entered](const PhotoWork&) -> ImageAnalysis {
        runUntilCancelled(*entered);
        return {};
    };
    Access::setSteps(run, steps);
    const int width = std::min(20, std::max(1, MachineCapacity::probe()));
    bool done = false;
    Access::runFacePass(run, token, works(20), [&](std::vector<ImageAnalysis>) { done = true; });
    ASSERT_TRUE(test_support::waitUntil([&] { return entered->load() == width; }, 240000));

    run.shutdown();
    EXPECT_TRUE(Access::isIdle(run));
    EXPECT_EQ(entered->load(), width);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(batches.empty());
    EXPECT_FALSE(done);

    // A run that was shut down starts nothing.
    Access::setSteps(run, fakeSteps(counters));
    Access::runFacePass(run, token, works(2), [&](std::vector<ImageAnalysis>) { done = true; });
    bool read = false;
    Access::readCaptureDates(run, {QUrl::fromLocalFile(QStringLiteral("/f/a.jpg"))},
                             [&](AnalysisRun::DatedUrls) { read = true; });
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(counters->analysed.load(), 0);
    EXPECT_FALSE(done);
    EXPECT_FALSE(read);
}

TEST_F(AnalysisRunTest, TheModelsAreBuiltSideBySideOnceWhenAPhotoFirstNeedsAnalysing) {
    // Three jobs that only finish once all three have started: they finish
    // only when they run side by side (a bounded wait, reported if it ends).
    constexpr int kJobs = 3;
    auto allStarted = std::make_shared<test_support::Rendezvous>(kJobs);
    auto finished = std::make_shared<std::atomic<int>>(0);
    auto together = std::make_shared<std::atomic<int>>(0);
    auto asked = std::make_shared<std::atomic<int>>(0);
    PipelineSteps steps = fakeSteps(counters);
    steps.modelPreparations = [=] {
        ++*asked;
        std::vector<std::function<void()>> jobs;
        for (int i = 0; i < kJobs; ++i)
            jobs.emplace_back([=] {
                if (allStarted->arriveAndWait()) ++*together;
                ++*finished;
            });
        return jobs;
    };
    // Every photo from the cache: nothing is built.
    PipelineSteps cached = steps;
    cached.cacheLoad = [](const QUrl& url, const QUuid&) {
        ImageAnalysis a;
        a.url = url;
        return std::optional<ImageAnalysis>(a);
    };
    Access::setSteps(run, cached);
    bool done = false;
    Access::runFacePass(run, token, works(4), [&](std::vector<ImageAnalysis>) { done = true; });
    ASSERT_TRUE(test_support::waitUntil([&] { return done; }, 240000));
    settle();
    EXPECT_EQ(asked->load(), 0);

    // Photos to analyse, in two stages: the jobs run once, side by side.
    Access::setSteps(run, steps);
    for (int stage = 0; stage < 2; ++stage) {
        done = false;
        Access::runFacePass(run, token, works(6), [&](std::vector<ImageAnalysis>) { done = true; });
        ASSERT_TRUE(test_support::waitUntil([&] { return done; }, 240000));
    }
    ASSERT_TRUE(test_support::waitUntil([&] { return finished->load() == kJobs; }, 240000));
    settle();
    EXPECT_EQ(asked->load(), 1);
    EXPECT_EQ(together->load(), kJobs);
    EXPECT_EQ(counters->analysed.load(), 12);
}

// The decode memory of the run's first photo is prepared on a thread of its own as the run
// starts: the run goes on to its end while the preparation is still held up, and a run without
// photos prepares nothing.
TEST_F(AnalysisRunTest, TheFirstPhotosDecodeMemoryIsPreparedBesideTheRun) {
    struct Prepared {
        std::mutex mutex;
        std::vector<QUrl> urls;
        bool onMainThread = false;
    };
    auto prepared = std::make_shared<Prepared>();
    auto release = std::make_shared<test_support::Signal>();
    auto* mainThread = QThread::currentThread();
    PipelineSteps steps = fakeSteps(counters);
    steps.prepareDecodeMemory = [=](const QUrl& url) {
        {
            const std::lock_guard lock(prepared->mutex);
            prepared->urls.push_back(url);
            prepared->onMainThread = prepared->onMainThread || QThread::currentThread() == mainThread;
        }
        EXPECT_TRUE(release->waitFor());
    };
    Access::setSteps(run, steps);
    const auto url = [](const char* name) { return QUrl::fromLocalFile(QStringLiteral("/f/") + name); };
    run.start({url("b.jpg"), url("a.jpg")}, token, 0);
    ASSERT_TRUE(test_support::waitUntil([&] { return told.size() == 5; }, 240000))
        << told.join(", ").toStdString();
    EXPECT_EQ(told.last(), QStringLiteral("finish"));
    EXPECT_FALSE(Access::isIdle(run));  // the preparation is still held up
    release->set();
    settle();
    EXPECT_TRUE(Access::isIdle(run));

    told.clear();
    run.start({}, token, 0);
    ASSERT_TRUE(
        test_support::waitUntil([&] { return !told.isEmpty() && told.last().startsWith("finish"); }, 240000))
        << told.join(", ").toStdString();
    settle();
    const std::lock_guard lock(prepared->mutex);
    EXPECT_EQ(prepared->urls, std::vector<QUrl>{url("b.jpg")});
    EXPECT_FALSE(prepared->onMainThread);
}

TEST_F(AnalysisRunTest, ABoundedShutdownLeavesALaneInsideAStepThatWritesNothingAndNoRecordFollows) {
    // An enrichment that ignores the cancel until released, as a long
    // computation between two checkpoints.
    auto entered = std::make_shared<std::atomic<int>>(0);
    auto release = std::make_shared<test_support::Signal>();
    auto left = std::make_shared<std::atomic<int>>(0);
    PipelineSteps steps = fakeSteps(counters);
    steps.enrich = [=](const ImageAnalysis& a) {
        ++*entered;
        (void)release->waitFor();
        ++*left;
        return a;
    };
    Access::setSteps(run, steps);
    std::vector<ImageAnalysis> list;
    for (const PhotoWork& w : works(1)) list.push_back(bareAnalysis(w));
    Access::runEnrichment(run, token, list, [] {});
    ASSERT_TRUE(test_support::waitUntil([&] { return entered->load() == 1; }, 240000));

    // The lane cannot finish before it is released: the bound always passes.
    EXPECT_FALSE(run.shutdown(std::chrono::milliseconds(20)));
    EXPECT_FALSE(run.shutdown());  // the first answer
    EXPECT_EQ(left->load(), 0);

    // Released after the shutdown: its record is not written.
    release->set();
    Access::waitForDone(run);
    EXPECT_EQ(left->load(), 1);
    EXPECT_EQ(counters->saved.load(), 0);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(batches.empty());
}
