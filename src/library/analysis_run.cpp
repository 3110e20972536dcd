#include "library/analysis_run.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocale>
#include <QLoggingCategory>
#include <algorithm>
#include <exception>
#include <shared_mutex>

#include "analysis/analysis_cancel.h"
#include "analysis/concurrent_map.h"
#include "analysis/photo_analyzer.h"
#include "library/file_url.h"
#include "library/machine_capacity.h"
#include "library/photo_order.h"
#include "library/pipeline_steps.h"
#include "platform/tasks/background_priority.h"
#include "settings/pt_br_number.h"

namespace {

Q_LOGGING_CATEGORY(lcRun, "vantelio.library.pipeline")

QString enrichmentFailureText() {
    return QStringLiteral("Erro inesperado ao medir o horizonte e a semelhança da foto.");
}

// The photo's cached analysis; nothing when there is none or it cannot be read.
std::optional<ImageAnalysis> loadCached(const PipelineSteps& steps, const PhotoWork& item) {
    try {
        return steps.cacheLoad(item.url, item.id);
    } catch (const std::exception& error) {
        qCWarning(lcRun) << "analysis cache not read:" << error.what();
    } catch (...) {
        qCWarning(lcRun) << "analysis cache not read";
    }
    return std::nullopt;
}

// Writes the enriched analysis to the cache; when it cannot be written the
// analysis stands without its record.
void saveCached(const PipelineSteps& steps, const ImageAnalysis& enriched) {
    try {
        steps.cacheSave(enriched.url, enriched.id, enriched);
    } catch (const std::exception& error) {
        qCWarning(lcRun) << "analysis cache not written:" << error.what();
    } catch (...) {
        qCWarning(lcRun) << "analysis cache not written";
    }
}

}  // namespace

// What one run keeps from its start to its report.
struct AnalysisRun::Sequence {
    QUuid token;
    QElapsedTimer clock;  // started when the run begins
    std::int64_t pairCount = 0;
    std::vector<QUuid> order;  // the photos in library order, as the rows were built
    std::optional<double> stage1Seconds;
    // What the two reads of the start deliver.
    std::optional<DatedUrls> dated;
    std::optional<SessionStore::LoadResult> loaded;
};

struct AnalysisRun::WriteGate {
    std::shared_mutex mutex;
    bool closed = false;  // guarded by `mutex`
};

AnalysisRun::AnalysisRun(Host host, QObject* parent)
    : QObject(parent),
      m_host(std::move(host)),
      m_cancelled(std::make_shared<std::atomic<bool>>(false)),
      m_steps(std::make_shared<const PipelineSteps>(PipelineSteps::standard())),
      m_writes(std::make_shared<WriteGate>()),
      m_lanes(2),
      m_reads(1),
      m_models(4),
      m_memory(1) {
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    m_flushTimer.setInterval(200);
    connect(&m_flushTimer, &QTimer::timeout, this, &AnalysisRun::flush);
    m_lanes.setIdleExpiry(10000);
}

AnalysisRun::~AnalysisRun() {
    shutdown();
}

void AnalysisRun::cancel() {
    m_cancelled->store(true);
    m_cancelled->notify_all();  // for whatever waits on the flag rather than checking it
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_pending = AnalysisBatch{};
    m_needsEnrichment.clear();
    m_enrichedAhead.clear();
}

bool AnalysisRun::shutdown(std::optional<std::chrono::milliseconds> bound) {
    if (m_isShutDown) return m_isJoined;
    cancel();
    m_isShutDown = true;
    m_flushTimer.stop();
    {
        const std::unique_lock closing(m_writes->mutex);  // waits for a record being written
        m_writes->closed = true;
    }
    if (!bound) {
        m_reads.shutdown();
        m_models.shutdown();
        m_memory.shutdown();
        m_lanes.shutdown();
        return m_isJoined = true;
    }
    const QDeadlineTimer deadline(*bound);
    const auto left = [&deadline] { return std::chrono::milliseconds(deadline.remainingTime()); };
    // Every pool is closed whatever the others answer: nothing queued starts.
    const bool reads = m_reads.shutdown(left());
    const bool models = m_models.shutdown(left());
    const bool memory = m_memory.shutdown(left());
    const bool lanes = m_lanes.shutdown(left());
    return m_isJoined = reads && models && memory && lanes;
}

void AnalysisRun::setSteps(PipelineSteps steps) {
    m_steps = std::make_shared<const PipelineSteps>(std::move(steps));
}

void AnalysisRun::waitForDone() {
    m_models.waitForDone();
    m_memory.waitForDone();
    m_reads.waitForDone();
    m_lanes.waitForDone();
}

// ---- capture dates ----

AnalysisRun::DatedUrls AnalysisRun::captureDates(const std::vector<QUrl>& urls,
                                                 const std::atomic<bool>* cancelled) {
    const auto dates = concurrentMap(
        urls,
        [](const QUrl& url) -> std::optional<QDateTime> {
            try {
                return PhotoAnalyzer::captureDate(url);
            } catch (...) {
                return std::nullopt;  // an unreadable date is no date
            }
        },
        cancelled);
    DatedUrls out;
    if (dates.size() != urls.size()) return out;
    out.reserve(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) out.emplace_back(urls[i], dates[i]);
    return out;
}

void AnalysisRun::readCaptureDates(std::vector<QUrl> urls, std::function<void(DatedUrls)> done) {
    const auto cancelled = m_cancelled;
    const bool wanted = !urls.empty();
    m_reads.run(
        this, [urls = std::move(urls), cancelled] { return captureDates(urls, cancelled.get()); },
        [cancelled, wanted, done = std::move(done)](std::optional<DatedUrls> dated) {
            // An empty list for photos means the reading was cancelled midway.
            if (!dated || cancelled->load() || (wanted && dated->empty())) return;
            done(std::move(*dated));
        });
}

// ---- the sequence ----

void AnalysisRun::start(std::vector<QUrl> urls, const QUuid& token, std::int64_t pairCount) {
    if (m_isShutDown) return;
    auto run = std::make_shared<Sequence>();
    run->token = token;
    run->clock.start();
    run->pairCount = pairCount;
    if (!urls.empty() && m_steps->prepareDecodeMemory)
        m_memory.start([steps = m_steps, first = urls.front()] { steps->prepareDecodeMemory(first); });
    // The capture dates and the saved marks are read at the same time, off
    // the main thread; the rows are built when both have arrived.
    auto arrived = [this, run] {
        if (m_isShutDown || !m_host.isCurrent(run->token) || !run->dated || !run->loaded) return;
        begin(run);
    };
    m_host.loadMarks(urls, [run, arrived](SessionStore::LoadResult loaded) {
        run->loaded = std::move(loaded);
        arrived();
    });
    readCaptureDates(std::move(urls), [run, arrived](DatedUrls dated) {
        run->dated = std::move(dated);
        arrived();
    });
}

void AnalysisRun::begin(const std::shared_ptr<Sequence>& run) {
    const QHash<QString, PhotoMarks>& saved = run->loaded->marks;
    AnalysisStart start{run->token, {}, 0, run->loaded->damage, run->pairCount};
    start.rows.reserve(run->dated->size());
    for (auto& [url, date] : *run->dated) {
        PhotoItem item;
        item.id = QUuid::createUuid();
        item.url = url;
        item.capturedAt = date;
        item.isAnalyzing = true;
        if (!saved.isEmpty()) {
            const auto it =
                saved.constFind(FileUrl::standardizedPath(url).normalized(QString::NormalizationForm_C));
            if (it != saved.cend()) {
                it.value().applyTo(item);
                ++start.restoredCount;
            }
        }
        start.rows.push_back(std::move(item));
    }
    run->dated.reset();
    run->loaded.reset();
    std::stable_sort(start.rows.begin(), start.rows.end(), byCaptureDateThenName);
    std::vector<PhotoWork> work;
    work.reserve(start.rows.size());
    for (const PhotoItem& row : start.rows) {
        work.push_back(PhotoWork{row.id, row.url, row.capturedAt});
        run->order.push_back(row.id);
    }
    m_host.begin(std::move(start));
    runFacePass(run->token, std::move(work), [this, run](std::vector<ImageAnalysis> toEnrich) {
        afterFacePass(run, std::move(toEnrich));
    });
}

void AnalysisRun::afterFacePass(const std::shared_ptr<Sequence>& run, std::vector<ImageAnalysis> list) {
    // Every stage-1 result is in the rows (the stage flushed, its token current).
    run->stage1Seconds = static_cast<double>(run->clock.elapsed()) / 1000.0;
    if (list.empty()) {
        // Nothing to enrich: organizing while the stage still reads stage 1.
        m_host.organize([this, run] { finish(run); });
        return;
    }
    // In library order: the rows' order has not changed since they were built
    // (only organizing reorders them, and it comes after this stage).
    QHash<QUuid, std::size_t> position;
    position.reserve(static_cast<qsizetype>(run->order.size()));
    for (std::size_t i = 0; i < run->order.size(); ++i) position.insert(run->order[i], i);
    std::stable_sort(list.begin(), list.end(), [&position](const ImageAnalysis& a, const ImageAnalysis& b) {
        return position.value(a.id) < position.value(b.id);
    });
    m_host.enrich(static_cast<qint64>(list.size()));
    runEnrichment(run->token, std::move(list), [this, run] {
        // Every enrichment result is in the rows.
        m_host.organize([this, run] { finish(run); });
    });
}

void AnalysisRun::finish(const std::shared_ptr<Sequence>& run) {
    if (m_isShutDown || !m_host.isCurrent(run->token)) return;
    const auto photoCount = static_cast<std::int64_t>(run->order.size());
    const double elapsed = static_cast<double>(run->clock.nsecsElapsed()) / 1e9;
    std::optional<QString> report;
    if (photoCount >= 1 && elapsed > 0.5)
        report = reportText(photoCount, elapsed, run->stage1Seconds, MachineCapacity::probe());
    m_host.finish(std::move(report));
}

// ---- the stages ----

void AnalysisRun::runSlidingWindow(std::size_t count, const std::shared_ptr<std::atomic<bool>>& cancelled,
                                   std::function<void(std::size_t)> child, std::function<void()> finished) {
    if (m_isShutDown) return;
    const int lanes = std::max(1, MachineCapacity::probe());
    const int width = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(lanes), count));
    if (width == 0) {
        QMetaObject::invokeMethod(this, std::move(finished), Qt::QueuedConnection);
        return;
    }
    // Lanes of an older, cancelled stage may still be finishing their step;
    // they are not counted against this stage's width.
    m_lanes.setMaxThreads(std::max(lanes, m_lanes.activeCount() + width));

    struct Window {
        std::atomic<std::size_t> next{0};
        std::atomic<int> running{0};
    };
    auto window = std::make_shared<Window>();
    window->running = width;
    auto sharedChild = std::make_shared<std::function<void(std::size_t)>>(std::move(child));
    auto sharedFinished = std::make_shared<std::function<void()>>(std::move(finished));
    for (int lane = 0; lane < width; ++lane) {
        m_lanes.start([this, window, cancelled, count, sharedChild, sharedFinished] {
            // The lanes' threads do nothing but analysis: the work a user
            // waits for (thumbnails, previews, the main thread) goes first.
            BackgroundPriority::lowerCurrentThread();
            {
                const AnalysisCancel::Scope scope(cancelled.get());
                for (;;) {
                    if (cancelled->load()) break;
                    const std::size_t i = window->next.fetch_add(1);
                    if (i >= count) break;
                    (*sharedChild)(i);  // never throws: each child delivers its own failure
                }
            }
            // The last lane out reports the end; every delivery of the lanes
            // was queued before it, so it reaches the run after them.
            if (window->running.fetch_sub(1) == 1)
                QMetaObject::invokeMethod(this, *sharedFinished, Qt::QueuedConnection);
        });
    }
}

void AnalysisRun::runFacePass(const QUuid& token, std::vector<PhotoWork> work,
                              std::function<void(std::vector<ImageAnalysis>)> done) {
    m_needsEnrichment.clear();
    m_enrichedAhead.clear();
    const auto cancelled = m_cancelled;
    auto list = std::make_shared<const std::vector<PhotoWork>>(std::move(work));
    const std::shared_ptr<const PipelineSteps> steps = m_steps;
    runSlidingWindow(
        list->size(), cancelled,
        [this, list, token, steps](std::size_t i) {
            // Off the main thread: one photo, then a queued delivery. A cache
            // record that cannot be read is a miss; whatever escapes the
            // analysis or a copy becomes this photo's failure; a cancelled
            // photo delivers nothing.
            const PhotoWork& item = (*list)[i];
            enum class Kind { result, fresh, failure } kind = Kind::failure;
            ImageAnalysis analysis;
            std::function<std::optional<double>()> enrichAhead;
            QString failure;
            try {
                if (auto cached = loadCached(*steps, item)) {
                    analysis = std::move(*cached);
                    analysis.id = item.id;
                    kind = Kind::result;
                } else {
                    requestModels(steps);
                    AnalysisCancel::checkpoint();
                    PipelineSteps::Analysed analysed = steps->analyze(item);
                    analysis = std::move(analysed.analysis);
                    enrichAhead = std::move(analysed.enrichAhead);
                    kind = Kind::fresh;
                }
            } catch (const AnalysisCancel::Stopped&) {
                return;
            } catch (const std::exception& error) {
                failure = PhotoAnalyzer::failureText(error);
            } catch (...) {
                failure = PhotoAnalyzer::unexpectedFailureText();
            }
            if (kind == Kind::failure) analysis = ImageAnalysis{};
            QMetaObject::invokeMethod(
                this,
                [this, token, id = item.id, kind, analysis = std::move(analysis), failure]() mutable {
                    if (kind == Kind::failure)
                        deliverFailure(token, id, failure);
                    else
                        deliverAnalysis(token, id, std::move(analysis), kind == Kind::fresh);
                },
                Qt::QueuedConnection);
            if (kind != Kind::fresh || !enrichAhead) return;

            // The row is out; the enrichment's work on the image still in
            // hand spares the enrichment stage a second decode of the file.
            // Stopped or failed, it is left to that stage.
            std::optional<double> horizon;
            try {
                horizon = enrichAhead();
            } catch (...) {
                return;
            }
            enrichAhead = nullptr;  // lets go of the image
            QMetaObject::invokeMethod(
                this, [this, token, id = item.id, horizon] { deliverEnrichedAhead(token, id, horizon); },
                Qt::QueuedConnection);
        },
        [this, token, cancelled, done = std::move(done)] {
            if (cancelled->load() || !m_host.isCurrent(token)) return;
            flush();
            done(std::exchange(m_needsEnrichment, {}));
        });
}

void AnalysisRun::runEnrichment(const QUuid& token, std::vector<ImageAnalysis> analyses,
                                std::function<void()> done) {
    // A photo whose stage-1 lane did the enrichment's work only takes the
    // horizon it found: its prints are in the store already.
    struct Item {
        ImageAnalysis analysis;
        std::optional<std::optional<double>> horizonAhead;
    };
    std::vector<Item> items;
    items.reserve(analyses.size());
    for (ImageAnalysis& analysis : analyses) {
        const auto ahead = m_enrichedAhead.find(analysis.id);
        std::optional<std::optional<double>> horizon;
        if (ahead != m_enrichedAhead.end()) {
            horizon = ahead.value();
            m_enrichedAhead.erase(ahead);
        }
        items.push_back(Item{std::move(analysis), horizon});
    }
    const auto cancelled = m_cancelled;
    auto list = std::make_shared<const std::vector<Item>>(std::move(items));
    const std::shared_ptr<const PipelineSteps> steps = m_steps;
    runSlidingWindow(
        list->size(), cancelled,
        [this, list, token, steps, writes = m_writes](std::size_t i) {
            const Item& item = (*list)[i];
            const ImageAnalysis& source = item.analysis;
            std::optional<ImageAnalysis> enriched;
            try {
                if (item.horizonAhead) {
                    enriched = source;
                    enriched->horizonDegrees = *item.horizonAhead;
                } else {
                    enriched = steps->enrich(source);
                }
            } catch (const AnalysisCancel::Stopped&) {
                return;  // no record for a photo stopped midway
            } catch (...) {
                enriched.reset();
            }
            // Written before the token check: the record is valid whatever
            // folder is open by now.
            if (enriched) {
                const std::shared_lock writing(writes->mutex);
                if (!writes->closed) saveCached(*steps, *enriched);
            }
            QMetaObject::invokeMethod(
                this,
                [this, token, id = source.id, enriched = std::move(enriched)]() mutable {
                    if (enriched)
                        deliverEnriched(token, std::move(*enriched));
                    else
                        deliverEnrichFailure(token, id, enrichmentFailureText());
                },
                Qt::QueuedConnection);
        },
        [this, token, cancelled, done = std::move(done)] {
            if (cancelled->load() || !m_host.isCurrent(token)) return;
            flush();
            done();
        });
}

// ---- building the models ahead ----

void AnalysisRun::requestModels(const std::shared_ptr<const PipelineSteps>& steps) {
    if (!steps->modelPreparations || m_modelsRequested.load(std::memory_order_relaxed)) return;
    QMetaObject::invokeMethod(
        this, [this, steps] { buildModels(steps); }, Qt::QueuedConnection);
}

void AnalysisRun::buildModels(const std::shared_ptr<const PipelineSteps>& steps) {
    if (m_isShutDown || m_modelsRequested.exchange(true)) return;
    std::vector<std::function<void()>> jobs = steps->modelPreparations();
    m_models.setMaxThreads(static_cast<int>(std::max<std::size_t>(1, jobs.size())));
    for (auto& job : jobs) {
        m_models.start([job = std::move(job)] {
            // Analysis work: what the user waits for on screen goes first.
            BackgroundPriority::lowerCurrentThread();
            job();
        });
    }
}

// ---- deliveries and the flush ----

void AnalysisRun::deliverAnalysis(const QUuid& token, const QUuid& id, ImageAnalysis analysis, bool fresh) {
    if (m_isShutDown || !m_host.isCurrent(token)) return;
    m_pending.token = token;
    if (fresh) m_needsEnrichment.push_back(analysis);
    m_pending.analyses.emplace_back(id, std::move(analysis));
    scheduleFlush();
}

void AnalysisRun::deliverFailure(const QUuid& token, const QUuid& id, QString text) {
    if (m_isShutDown || !m_host.isCurrent(token)) return;
    m_pending.token = token;
    m_pending.failures.emplace_back(id, std::move(text));
    scheduleFlush();
}

void AnalysisRun::deliverEnrichedAhead(const QUuid& token, const QUuid& id, std::optional<double> horizon) {
    if (m_isShutDown || !m_host.isCurrent(token)) return;
    m_enrichedAhead.insert(id, horizon);
}

void AnalysisRun::deliverEnriched(const QUuid& token, ImageAnalysis enriched) {
    if (m_isShutDown || !m_host.isCurrent(token)) return;
    m_pending.token = token;
    m_pending.enriched.push_back(std::move(enriched));
    scheduleFlush();
}

void AnalysisRun::deliverEnrichFailure(const QUuid& token, const QUuid& id, QString text) {
    if (m_isShutDown || !m_host.isCurrent(token)) return;
    m_pending.token = token;
    m_pending.enrichFailures.emplace_back(id, std::move(text));
    scheduleFlush();
}

void AnalysisRun::scheduleFlush() {
    if (m_isFlushScheduled) return;
    m_isFlushScheduled = true;
    m_flushTimer.start();
}

void AnalysisRun::flush() {
    m_isFlushScheduled = false;
    if (m_pending.empty()) return;
    AnalysisBatch batch = std::exchange(m_pending, AnalysisBatch{});
    if (!m_isShutDown && m_host.isCurrent(batch.token)) m_host.apply(std::move(batch));
}

// ---- the report ----

QString AnalysisRun::reportText(std::int64_t photoCount, double elapsed, std::optional<double> stage1,
                                int lanes) {
    // Durations with a decimal point, the rate with a decimal comma, whatever
    // the process locale (Qt sets it from the desktop's language).
    const QLocale point = QLocale::c();
    const auto duration = [&point](double seconds) {
        return seconds < 90 ? point.toString(seconds, 'f', 0) + QStringLiteral(" s")
                            : point.toString(seconds / 60.0, 'f', 1) + QStringLiteral(" min");
    };
    QString report = QStringLiteral("Análise pronta: ") + QString::number(photoCount) +
                     QStringLiteral(" fotos em ") + duration(elapsed) + QStringLiteral(" (") +
                     PtBrNumber::fixed(static_cast<double>(photoCount) / elapsed, 1) +
                     QStringLiteral(" fotos/s, ") + QString::number(lanes) + QStringLiteral(" em paralelo).");
    if (stage1) report += QStringLiteral(" Olhos e foco prontos em ") + duration(*stage1) + QLatin1Char('.');
    return report;
}
