// The stages of an analysis run as the model sees them: capture dates and
// saved marks, rows, stage 1 (cache or analysis), enrichment, organizing,
// report. The lanes, their buffered results and the flush are the run's
// (analysis_run.h).

#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>

#include "analysis/photo_analyzer.h"
#include "library/analysis_run.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library/photo_order.h"
#include "library/session_writer.h"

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
        m_sessionWriter->enqueueLoad(*m_sessionFolder, urls,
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
    m_run->readCaptureDates(std::move(urls), [run, arrived](AnalysisRun::DatedUrls dated) {
        run->dated = std::move(dated);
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
        setSessionNotice(SessionStore::damageNotice(*run->damage));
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
    setEnrichedCount(0);
    setEnrichTotal(0);
    setAnalysisStage(AnalysisStage::faces);
    m_run->runFacePass(run->token, std::move(work), [this, run](std::vector<ImageAnalysis> toEnrich) {
        afterFacePass(run, std::move(toEnrich));
    });
}

void LibraryModel::afterFacePass(std::shared_ptr<Run> run, std::vector<ImageAnalysis> list) {
    // The run has flushed every stage-1 result into the rows.
    if (!isCurrent(run->token)) return;
    run->stage1EndMs = run->clock.elapsed();

    std::stable_sort(list.begin(), list.end(), [this](const ImageAnalysis& a, const ImageAnalysis& b) {
        return row(a.id).value_or(0) < row(b.id).value_or(0);
    });
    if (list.empty()) {
        organize([this, run] { finishRun(run); });
        return;
    }
    setAnalysisStage(AnalysisStage::grouping);
    setEnrichTotal(static_cast<qint64>(list.size()));
    m_run->runEnrichment(run->token, std::move(list), [this, run] {
        // Every enrichment result is in the rows.
        if (!isCurrent(run->token)) return;
        organize([this, run] { finishRun(run); });
    });
}

void LibraryModel::finishRun(std::shared_ptr<Run> run) {
    if (!isCurrent(run->token)) return;
    setAnalysisStage(AnalysisStage::idle);
    reportAnalysisDone(run->photoCount, static_cast<double>(run->clock.nsecsElapsed()) / 1e9,
                       run->stage1EndMs);
    setIsProcessing(false);
}
