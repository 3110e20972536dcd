#pragma once

// AnalysisRun: an analysis run of the library model, from the photo list of
// an opening to the report.
//
// The sequence (start()): the capture dates and the folder's saved marks are
// read side by side; the rows are built from them (saved marks applied,
// library order) and handed to the host; stage 1 (each photo's cache record
// or its analysis); the enrichment stage over the photos analysed afresh;
// the host's organizing; the report. Each step after a wait first asks the
// host whether the run's token is still current: a run of a folder that was
// replaced ends there, silently, and writes nothing more.
//
// It owns the lanes (a pool fed one photo at a time, at most the machine's
// lane count per stage), the capture-date reading, the per-photo steps, the
// buffers that collect the lanes' deliveries and the flush that hands them to
// the host, 0.2 s after the first delivery, as one AnalysisBatch tagged with
// the import token of the run that made it. The host (the model) only applies
// what the run delivers; the run never touches the rows.
//
// Thread: every member is used on the main thread. The lanes run on the run's
// pool with values copied in; each photo's result comes back through a queued
// delivery that is dropped unless the host still calls its token current.
//
// Cancelling: cancel() sets the flag every lane and reading started so far
// checks between photos and between the steps of a photo (analysis_cancel.h):
// each lane stops within one step, delivers nothing for the photo it had, and
// writes no cache record for it. The buffered deliveries are dropped with it.
// shutdown() cancels, then joins the lanes, the model building and the reading;
// afterwards the run starts no work, delivers nothing and writes no file. The
// destructor calls it.
//
// Files: the only file a lane writes is a photo's cache record (atomically,
// through a temporary file renamed into place). shutdown() returns only when
// no record is being written and none will be; with a bound it may return
// while lanes are still inside a step that only reads and computes, so that
// the process can end without waiting for them (see shutdown()).
//
// Enrichment ahead: a stage-1 lane that analysed a photo delivers the row,
// then does the enrichment's work on the image it still holds (the prints go
// to the store, the horizon waits in the run). The enrichment stage still
// starts after the whole first stage; for such a photo it only takes the
// horizon and writes the record, and it decodes only the photos whose lane
// could not do the work (stopped, failed, or steps that keep no image).
//
// Memory: as a run starts, the memory the first decodes of its first photo
// take (a loupe preview at full size) is made ready on a thread of its own
// (PipelineSteps::prepareDecodeMemory), beside the reading of the dates.
//
// Models: when a stage first meets a photo that is not in the cache, the
// models the analysis uses start being built side by side on the run's own
// pool, once in the run's life, so the first photo waits for the slowest model
// rather than for all of them one after the other.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/photo_item.h"
#include "library/session_store.h"
#include "platform/tasks/task_pool.h"

struct PhotoWork;
struct PipelineSteps;

// What the lanes delivered between two flushes, for one change of rows.
struct AnalysisBatch {
    QUuid token;                                            // the import token of the deliveries
    std::vector<std::pair<QUuid, ImageAnalysis>> analyses;  // stage-1 results, by photo id
    std::vector<std::pair<QUuid, QString>> failures;        // stage-1 failures, by photo id
    std::vector<ImageAnalysis> enriched;                    // enrichment results
    std::vector<std::pair<QUuid, QString>> enrichFailures;  // counted as enriched
    std::size_t size() const {
        return analyses.size() + failures.size() + enriched.size() + enrichFailures.size();
    }
    bool empty() const { return size() == 0; }
};

// The start of a run: its rows, handed to the host once the capture dates and
// the saved marks are read.
struct AnalysisStart {
    QUuid token;
    std::vector<PhotoItem> rows;                 // library order, analysing, with their saved marks
    qint64 restoredCount = 0;                    // rows that received saved marks
    std::optional<SessionStore::Damage> damage;  // of the folder's session file
    std::int64_t pairCount = 0;                  // RAW files left out beside their JPEG
};

class AnalysisRun final : public QObject {
    Q_OBJECT
  public:
    // Capture dates in the order of the URLs they were read for.
    using DatedUrls = std::vector<std::pair<QUrl, std::optional<QDateTime>>>;

    // What the run asks of its model and tells it; every call on the main
    // thread, each (after isCurrent) only for a token the host calls current.
    struct Host {
        // The token still names the open folder (deliveries of other tokens are dropped).
        std::function<bool(const QUuid& token)> isCurrent;
        // Applies one non-empty batch to the rows.
        std::function<void(AnalysisBatch batch)> apply;
        // Reads the saved marks of the photos (empty when the folder keeps
        // none) and calls `done` with them on the main thread.
        std::function<void(std::vector<QUrl> urls, std::function<void(SessionStore::LoadResult)> done)>
            loadMarks;
        // The rows are built: stage 1 starts over them.
        std::function<void(AnalysisStart start)> begin;
        // Stage 1 has ended and its results are applied; the enrichment stage
        // starts over `total` photos (not called when none needs it).
        std::function<void(qint64 total)> enrich;
        // Groups and clusters the analysed rows; `done` once applied or dropped.
        std::function<void(std::function<void()> done)> organize;
        // The run has ended; `report` is its line, none for a run without
        // photos or one of 0.5 s or less.
        std::function<void(std::optional<QString> report)> finish;
    };

    explicit AnalysisRun(Host host, QObject* parent = nullptr);
    ~AnalysisRun() override;

    // ---- main thread; each does nothing after shutdown() ----
    // The whole run over `urls` (scan order) under `token` (see The sequence);
    // returns at once. `pairCount` is told back in the start.
    void start(std::vector<QUrl> urls, const QUuid& token, std::int64_t pairCount);
    // Stops what was started so far (see Cancelling) and drops the buffered
    // deliveries; later work runs under a fresh flag.
    void cancel();
    // Cancels, stops the flush and the cache writes (waiting for a record
    // being written), then joins the lanes, the model building and the
    // reading. With a bound, waits at most that long for them and returns
    // whether they have finished: when not, threads of the run are still
    // inside a step that writes nothing, and the run must not be destroyed
    // before the process ends. Without one, always joins and returns true.
    // A later call does nothing and returns the first one's answer.
    bool shutdown(std::optional<std::chrono::milliseconds> bound = std::nullopt);

    // Off the main thread: the capture dates of `urls`. With `cancelled` set
    // midway the result is empty.
    static DatedUrls captureDates(const std::vector<QUrl>& urls,
                                  const std::atomic<bool>* cancelled = nullptr);

  private:
    // Tests run the stages one by one, deliver and flush by hand, and swap
    // the per-photo steps (tests/library/analysis_run_test_access.h).
    friend struct AnalysisRunTestAccess;

    // ---- the stages start() runs (main thread) ----
    // Reads the capture dates of `urls` off the main thread, at normal
    // priority, then calls `done` with them; not called when the reading was
    // cancelled or failed.
    void readCaptureDates(std::vector<QUrl> urls, std::function<void(DatedUrls)> done);
    // Stage 1 over `work` (in row order): each photo's cache record or its
    // analysis, delivered under `token`. When every lane has finished and the
    // token is still current: a flush, then `done` with the freshly analysed
    // photos (the ones the enrichment stage takes), in no particular order.
    void runFacePass(const QUuid& token, std::vector<PhotoWork> work,
                     std::function<void(std::vector<ImageAnalysis>)> done);
    // The enrichment stage over `analyses` (in the order given): horizon,
    // prints and the cache record of each. When every lane has finished and
    // the token is still current: a flush, then `done`.
    void runEnrichment(const QUuid& token, std::vector<ImageAnalysis> analyses, std::function<void()> done);

    // ---- deliveries and the flush (main thread) ----
    // A stage-1 result; `fresh` when it was analysed now (not taken from the
    // cache), so that the enrichment stage takes it.
    void deliverAnalysis(const QUuid& token, const QUuid& id, ImageAnalysis analysis, bool fresh);
    void deliverFailure(const QUuid& token, const QUuid& id, QString text);
    // The enrichment's work done by a stage-1 lane on the image it decoded
    // (PipelineSteps::Analysed): the prints are stored, `horizon` waits for
    // the enrichment stage, which then takes it instead of decoding the photo.
    void deliverEnrichedAhead(const QUuid& token, const QUuid& id, std::optional<double> horizon);
    void deliverEnriched(const QUuid& token, ImageAnalysis enriched);
    void deliverEnrichFailure(const QUuid& token, const QUuid& id, QString text);
    // Hands everything buffered to the host as one batch (nothing when empty).
    void flush();

    // The per-photo steps of the stages started from now on (a running stage
    // keeps its own).
    void setSteps(PipelineSteps steps);
    // Waits until no lane and no reading runs, without closing.
    void waitForDone();
    bool isIdle() const {
        return m_lanes.isIdle() && m_reads.isIdle() && m_models.isIdle() && m_memory.isIdle();
    }

    // The report text (without the trailing line feed) for the given figures.
    static QString reportText(std::int64_t photoCount, double elapsedSeconds,
                              std::optional<double> stage1Seconds, int lanes);

    struct Sequence;
    // The marks and the dates are in: the rows, then stage 1.
    void begin(const std::shared_ptr<Sequence>& run);
    void afterFacePass(const std::shared_ptr<Sequence>& run, std::vector<ImageAnalysis> toEnrich);
    void finish(const std::shared_ptr<Sequence>& run);

    // The cache writes of the lanes: each holds it shared while it writes a
    // record; shutdown() closes it, after which no record is written.
    struct WriteGate;

    void scheduleFlush();
    // Off the main thread: asks the main thread to start building the models
    // of `steps`, once per process.
    void requestModels(const std::shared_ptr<const PipelineSteps>& steps);
    void buildModels(const std::shared_ptr<const PipelineSteps>& steps);
    // Feeds `count` elements to at most the machine's lane count of threads,
    // one at a time, each lane under `cancelled` (checked between elements and
    // inside each); `finished` is queued to the main thread after the last
    // element has finished.
    void runSlidingWindow(std::size_t count, const std::shared_ptr<std::atomic<bool>>& cancelled,
                          std::function<void(std::size_t)> child, std::function<void()> finished);

    Host m_host;
    AnalysisBatch m_pending;
    std::vector<ImageAnalysis> m_needsEnrichment;  // fresh stage-1 results of the running stage
    // Horizons the stage-1 lanes measured ahead (their prints stored), by photo id.
    QHash<QUuid, std::optional<double>> m_enrichedAhead;
    bool m_isFlushScheduled = false;
    bool m_isShutDown = false;
    bool m_isJoined = true;                          // what shutdown() answered
    std::atomic<bool> m_modelsRequested{false};      // the models were asked for (lanes read it)
    std::shared_ptr<std::atomic<bool>> m_cancelled;  // the flag of the work started since the last cancel()
    std::shared_ptr<const PipelineSteps> m_steps;    // shared with the lanes of a running stage
    QTimer m_flushTimer;                             // 0.2 s after the first buffered delivery
    std::shared_ptr<WriteGate> m_writes;             // shared with the lanes
    TaskPool m_lanes;                                // the lanes of both stages
    TaskPool m_reads;                                // the capture-date reading
    TaskPool m_models;                               // building the models ahead
    TaskPool m_memory;                               // preparing the decode memory ahead
};
