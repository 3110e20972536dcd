// The staged analysis run: capture dates and saved marks, rows, stage 1
// (cache or analysis), enrichment with the cache write, organizing, report.

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <exception>

#include "analysis/analysis_cache.h"
#include "analysis/background_priority.h"
#include "analysis/concurrent_map.h"
#include "analysis/photo_analyzer.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library/machine_capacity.h"
#include "library/photo_order.h"
#include "library/pipeline_steps.h"
#include "library/session_store.h"

namespace {

Q_LOGGING_CATEGORY(lcPipeline, "vantelio.library.pipeline")

QString enrichmentFailureText() {
    return QStringLiteral("Erro inesperado ao medir o horizonte e a semelhança da foto.");
}

// The photo's cached analysis; nothing when there is none or it cannot be read.
std::optional<ImageAnalysis> loadCached(const PipelineSteps& steps, const PhotoWork& item) {
    try {
        return steps.cacheLoad(item.url, item.id);
    } catch (const std::exception& error) {
        qCWarning(lcPipeline) << "analysis cache not read:" << error.what();
    } catch (...) {
        qCWarning(lcPipeline) << "analysis cache not read";
    }
    return std::nullopt;
}

// Writes the enriched analysis to the cache; when it cannot be written the
// analysis stands without its record.
void saveCached(const PipelineSteps& steps, const ImageAnalysis& enriched) {
    try {
        steps.cacheSave(enriched.url, enriched.id, enriched);
    } catch (const std::exception& error) {
        qCWarning(lcPipeline) << "analysis cache not written:" << error.what();
    } catch (...) {
        qCWarning(lcPipeline) << "analysis cache not written";
    }
}

}  // namespace

PipelineSteps PipelineSteps::standard() {
    PipelineSteps steps;
    steps.cacheLoad = [](const QUrl& url, const QUuid& id) { return AnalysisCache::load(url, id); };
    steps.analyze = [](const PhotoWork& work) { return PhotoAnalyzer::analyze(work); };
    steps.enrich = [](const ImageAnalysis& analysis) { return PhotoAnalyzer::enrich(analysis); };
    steps.cacheSave = [](const QUrl& url, const QUuid& id, const ImageAnalysis& analysis) {
        AnalysisCache::save(url, id, analysis);
    };
    return steps;
}

struct LibraryModel::Run {
    QUuid token;
    QElapsedTimer clock;  // started when the run begins
    std::optional<qint64> stage1EndMs;
    std::int64_t photoCount = 0;
    std::int64_t pairCount = 0;
    // What the two background reads of the start deliver.
    std::optional<std::vector<std::pair<QUrl, std::optional<QDateTime>>>> dated;
    std::optional<QHash<QString, PhotoMarks>> saved;
    std::optional<SessionStore::Damage> damage;  // of the folder's session file
};

std::vector<std::pair<QUrl, std::optional<QDateTime>>> LibraryModel::readCaptureDates(
    const std::vector<QUrl>& urls, const std::atomic<bool>* cancelled) {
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
    std::vector<std::pair<QUrl, std::optional<QDateTime>>> out;
    if (dates.size() != urls.size()) return out;
    out.reserve(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) out.emplace_back(urls[i], dates[i]);
    return out;
}

void LibraryModel::startAnalysis(std::vector<QUrl> urls, QUuid runToken, std::int64_t pairCount) {
    auto run = std::make_shared<Run>();
    run->token = runToken;
    run->clock.start();
    run->pairCount = pairCount;
    // The capture dates and the saved marks are read at the same time, off
    // the main thread; the rows are built when both have arrived.
    auto arrived = [this, run] {
        if (!isCurrent(run->token) || !run->dated || !run->saved) return;
        beginRun(run, std::move(*run->dated), *run->saved);
    };
    if (m_sessionFolder) {
        QPointer<LibraryModel> self(this);
        m_sessionWriter.enqueueLoad(*m_sessionFolder, urls,
                                    [self, run, arrived](SessionStore::LoadResult loaded) {
                                        // Writer thread: the model outlives it (shutdown joins it).
                                        QMetaObject::invokeMethod(
                                            self.data(),
                                            [run, arrived, loaded = std::move(loaded)]() mutable {
                                                run->saved = std::move(loaded.marks);
                                                run->damage = loaded.damage;
                                                arrived();
                                            },
                                            Qt::QueuedConnection);
                                    });
    } else {
        run->saved.emplace();
    }
    const auto cancelled = m_openCancelled;
    m_tasks.run(
        this, [urls = std::move(urls), cancelled] { return readCaptureDates(urls, cancelled.get()); },
        [run, arrived](std::optional<std::vector<std::pair<QUrl, std::optional<QDateTime>>>> dated) {
            if (!dated) return;
            run->dated = std::move(*dated);
            arrived();
        });
}

void LibraryModel::beginRun(std::shared_ptr<Run> run,
                            std::vector<std::pair<QUrl, std::optional<QDateTime>>> dated,
                            const QHash<QString, PhotoMarks>& saved) {
    std::vector<PhotoItem> rows;
    rows.reserve(dated.size());
    qint64 restored = 0;
    for (auto& [url, date] : dated) {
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
                ++restored;
            }
        }
        rows.push_back(std::move(item));
    }
    std::stable_sort(rows.begin(), rows.end(), byCaptureDateThenName);
    std::vector<PhotoWork> work;
    work.reserve(rows.size());
    for (const PhotoItem& row : rows) work.push_back(PhotoWork{row.id, row.url, row.capturedAt});
    run->photoCount = static_cast<std::int64_t>(work.size());

    setRestoredSessionCount(restored);
    if (run->damage) {
        m_sessionNoticeTellsFailedSave = false;
        setSessionNotice(damageNotice(*run->damage));
    } else if (!m_sessionNoticeTellsFailedSave) {
        setSessionNotice(std::nullopt);  // a failed save stays told, whichever folder it was
    }
    if (run->pairCount >= 1) {
        setExportStatus(
            QString::number(run->pairCount) +
            QStringLiteral(" par(es) RAW+JPEG: analisando o JPEG, o RAW vai junto na exportação."));
    } else {
        setExportStatus(std::nullopt);
    }
    const std::optional<QUuid> first = rows.empty() ? std::nullopt : std::optional<QUuid>(rows.front().id);
    resetRows(std::move(rows));
    setIsSessionRestored(true);
    setSelection(first);
    setTotalCount(static_cast<qint64>(work.size()));
    setProcessedCount(0);
    setIsProcessing(true);
    m_needsEnrichment.clear();
    setEnrichedCount(0);
    setEnrichTotal(0);
    setAnalysisStage(AnalysisStage::faces);
    runFacePass(run, std::move(work));
}

void LibraryModel::runSlidingWindow(std::size_t count, const std::shared_ptr<std::atomic<bool>>& cancelled,
                                    std::function<void(std::size_t)> child, std::function<void()> finished) {
    if (m_lanes.isShutDown()) return;
    const int lanes = std::max(1, MachineCapacity::probe());
    const int width = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(lanes), count));
    if (width == 0) {
        QMetaObject::invokeMethod(this, std::move(finished), Qt::QueuedConnection);
        return;
    }
    // Lanes of an older, cancelled stage may still be finishing their photo;
    // they are not counted against this stage's width.
    QThreadPool& pool = m_lanes.threads();
    pool.setMaxThreadCount(std::max(lanes, pool.activeThreadCount() + width));

    struct Window {
        std::atomic<std::size_t> next{0};
        std::atomic<int> running{0};
    };
    auto window = std::make_shared<Window>();
    window->running = width;
    auto sharedChild = std::make_shared<std::function<void(std::size_t)>>(std::move(child));
    auto sharedFinished = std::make_shared<std::function<void()>>(std::move(finished));
    for (int lane = 0; lane < width; ++lane) {
        pool.start([this, window, cancelled, count, sharedChild, sharedFinished] {
            // The lanes' threads do nothing but analysis: the work a user
            // waits for (thumbnails, previews, the main thread) goes first.
            BackgroundPriority::lowerCurrentThread();
            for (;;) {
                if (cancelled->load()) break;
                const std::size_t i = window->next.fetch_add(1);
                if (i >= count) break;
                (*sharedChild)(i);  // never throws: each child delivers its own failure
            }
            // The last lane out reports the end; every delivery of the lanes
            // was queued before it, so it reaches the model after them.
            if (window->running.fetch_sub(1) == 1)
                QMetaObject::invokeMethod(this, *sharedFinished, Qt::QueuedConnection);
        });
    }
}

void LibraryModel::runFacePass(std::shared_ptr<Run> run, std::vector<PhotoWork> work) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelAnalysisTask();
    m_analysisTask = cancelled;
    auto list = std::make_shared<const std::vector<PhotoWork>>(std::move(work));
    const QUuid token = run->token;
    const std::shared_ptr<const PipelineSteps> steps = m_steps;
    runSlidingWindow(
        list->size(), cancelled,
        [this, list, token, cancelled, steps](std::size_t i) {
            // Off the main thread: one photo, then a queued delivery. A cache
            // record that cannot be read is a miss; whatever escapes the
            // analysis or a copy becomes this photo's failure.
            if (cancelled->load()) return;
            const PhotoWork& item = (*list)[i];
            enum class Kind { result, fresh, failure } kind = Kind::failure;
            ImageAnalysis analysis;
            QString failure;
            try {
                if (auto cached = loadCached(*steps, item)) {
                    analysis = std::move(*cached);
                    analysis.id = item.id;
                    kind = Kind::result;
                } else {
                    analysis = steps->analyze(item);
                    kind = Kind::fresh;
                }
            } catch (const std::exception& error) {
                failure = PhotoAnalyzer::failureText(error);
            } catch (...) {
                failure = PhotoAnalyzer::unexpectedFailureText();
            }
            if (kind == Kind::failure) analysis = ImageAnalysis{};
            QMetaObject::invokeMethod(
                this,
                [this, token, id = item.id, kind, analysis = std::move(analysis), failure] {
                    if (!isCurrent(token)) return;
                    if (kind == Kind::failure) {
                        m_pendingFailures.emplace_back(id, failure);
                    } else {
                        m_pendingAnalyses.emplace_back(id, analysis);
                        if (kind == Kind::fresh) m_needsEnrichment.insert(id, analysis);
                    }
                    scheduleFlush();
                },
                Qt::QueuedConnection);
        },
        [this, run] { afterFacePass(run); });
}

void LibraryModel::afterFacePass(std::shared_ptr<Run> run) {
    if (!isCurrent(run->token)) return;
    flushPending();
    run->stage1EndMs = run->clock.elapsed();

    std::vector<ImageAnalysis> list;
    list.reserve(static_cast<std::size_t>(m_needsEnrichment.size()));
    for (const ImageAnalysis& a : std::as_const(m_needsEnrichment)) list.push_back(a);
    m_needsEnrichment.clear();
    std::stable_sort(list.begin(), list.end(), [this](const ImageAnalysis& a, const ImageAnalysis& b) {
        return row(a.id).value_or(0) < row(b.id).value_or(0);
    });
    if (list.empty()) {
        organize([this, run] { finishRun(run); });
        return;
    }
    setAnalysisStage(AnalysisStage::grouping);
    setEnrichTotal(static_cast<qint64>(list.size()));
    runEnrichment(run, std::move(list));
}

void LibraryModel::runEnrichment(std::shared_ptr<Run> run, std::vector<ImageAnalysis> analyses) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelAnalysisTask();
    m_analysisTask = cancelled;
    auto list = std::make_shared<const std::vector<ImageAnalysis>>(std::move(analyses));
    const QUuid token = run->token;
    const std::shared_ptr<const PipelineSteps> steps = m_steps;
    runSlidingWindow(
        list->size(), cancelled,
        [this, list, token, cancelled, steps](std::size_t i) {
            if (cancelled->load()) return;
            const ImageAnalysis& source = (*list)[i];
            std::optional<ImageAnalysis> enriched;
            try {
                enriched = steps->enrich(source);
            } catch (...) {
                enriched.reset();
            }
            // Written before the token check: the record is valid whatever
            // folder is open by now.
            if (enriched) saveCached(*steps, *enriched);
            QMetaObject::invokeMethod(
                this,
                [this, token, id = source.id, enriched = std::move(enriched)] {
                    if (!isCurrent(token)) return;
                    if (enriched)
                        m_pendingEnriched.push_back(*enriched);
                    else
                        m_pendingEnrichFailures.emplace_back(id, enrichmentFailureText());
                    scheduleFlush();
                },
                Qt::QueuedConnection);
        },
        [this, run] {
            if (!isCurrent(run->token)) return;
            flushPending();
            organize([this, run] { finishRun(run); });
        });
}

void LibraryModel::finishRun(std::shared_ptr<Run> run) {
    if (!isCurrent(run->token)) return;
    m_analysisTask.reset();
    setAnalysisStage(AnalysisStage::idle);
    reportAnalysisDone(run->photoCount, run->clock, run->stage1EndMs);
    setIsProcessing(false);
}
