// The model's side of an analysis run (analysis_run.h): it reads the saved
// marks the run asks for and applies what the run delivers (the rows, the
// stage, the report); the batches are applied in library_model_results.cpp.

#include <QPointer>
#include <cstdio>

#include "library/analysis_run.h"
#include "library/library_model.h"
#include "library/session_writer.h"

AnalysisRun* LibraryModel::makeRun() {
    AnalysisRun::Host host;
    host.isCurrent = [this](const QUuid& token) { return isCurrent(token); };
    host.apply = [this](AnalysisBatch batch) { applyBatch(std::move(batch)); };
    host.loadMarks = [this](std::vector<QUrl> urls, std::function<void(SessionStore::LoadResult)> done) {
        if (!m_sessionFolder) return done({});
        // On the session writer's thread, after the writes asked for before.
        QPointer<LibraryModel> self(this);
        m_sessionWriter->enqueueLoad(
            *m_sessionFolder, urls, [self, done = std::move(done)](SessionStore::LoadResult loaded) {
                // Writer thread: the model outlives it (shutdown joins it).
                QMetaObject::invokeMethod(
                    self.data(), [done, loaded = std::move(loaded)]() mutable { done(std::move(loaded)); },
                    Qt::QueuedConnection);
            });
    };
    host.begin = [this](AnalysisStart start) { beginAnalysis(std::move(start)); };
    host.enrich = [this](qint64 total) {
        setAnalysisStage(AnalysisStage::grouping);
        setEnrichTotal(total);
    };
    host.organize = [this](std::function<void()> done) { organize(std::move(done)); };
    host.finish = [this](std::optional<QString> report) { finishAnalysis(std::move(report)); };
    return new AnalysisRun(std::move(host), this);
}

void LibraryModel::beginAnalysis(AnalysisStart start) {
    setRestoredSessionCount(start.restoredCount);
    if (start.damage) {
        m_sessionNoticeTellsFailedSave = false;
        setSessionNotice(SessionStore::damageNotice(*start.damage));
    } else if (!m_sessionNoticeTellsFailedSave) {
        setSessionNotice(std::nullopt);  // a failed save stays told, whichever folder it was
    }
    if (start.pairCount >= 1) {
        setExportStatus(
            QString::number(start.pairCount) +
            QStringLiteral(" par(es) RAW+JPEG: analisando o JPEG, o RAW vai junto na exportação."));
    } else {
        setExportStatus(std::nullopt);
    }
    const auto count = static_cast<qint64>(start.rows.size());
    const std::optional<QUuid> first =
        start.rows.empty() ? std::nullopt : std::optional<QUuid>(start.rows.front().id);
    resetRows(std::move(start.rows));
    setIsSessionRestored(true);
    setSelection(first);
    setTotalCount(count);
    setProcessedCount(0);
    setIsProcessing(true);
    setEnrichedCount(0);
    setEnrichTotal(0);
    setAnalysisStage(AnalysisStage::faces);
}

void LibraryModel::finishAnalysis(std::optional<QString> report) {
    setAnalysisStage(AnalysisStage::idle);
    if (report) {
        if (m_exportStatus && !m_exportStatus->isEmpty())
            setExportStatus(*m_exportStatus + QLatin1Char(' ') + *report);
        else
            setExportStatus(*report);
        const QByteArray line = report->toUtf8() + '\n';
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr);
    }
    setIsProcessing(false);
}
