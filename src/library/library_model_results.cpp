// Applying the run's batches to the rows.

#include "library/analysis_run.h"
#include "library/file_url.h"
#include "library/library_model.h"

// Batches from an earlier import, or empty ones, are dropped. Analyses and failures advance the
// processed count, enrichments and enrichment failures the enriched count, each only when the id
// still has a row; the last failure applied becomes the error shown.
void LibraryModel::applyBatch(AnalysisBatch batch) {
    if (!isCurrent(batch.token) || batch.empty()) return;
    const auto& analyses = batch.analyses;
    const auto& failures = batch.failures;
    const auto& enriched = batch.enriched;
    const auto& enrichFailures = batch.enrichFailures;

    // The rows change in place, one by one; observers are told once, with the
    // rows that were filled.
    std::vector<int> filled;
    filled.reserve(analyses.size() + failures.size() + enriched.size() + enrichFailures.size());
    qint64 processed = 0;
    qint64 enrichedCount = 0;
    std::optional<QString> notice;
    // Returns false for an id without a row, so the caller does not count it.
    auto fail = [&](const QUuid& id, const QString& text) {
        const auto r = m_table.row(id);
        if (!r) return false;
        m_table.update(*r, [&](PhotoItem& row) {
            row.isAnalyzing = false;
            row.analysisError = text;
            notice = FileUrl::lastPathComponent(row.url) + QStringLiteral(": ") + text;
        });
        // A row that both got an analysis and failed in the same batch appears twice in filled.
        filled.push_back(*r);
        return true;
    };
    for (const auto& result : analyses) {
        const ImageAnalysis& analysis = result.second;  // a plain reference: lambdas may capture it
        const auto r = m_table.row(result.first);
        if (!r) continue;
        m_table.update(*r, [&](PhotoItem& row) { row.applyAnalysis(analysis); });
        filled.push_back(*r);
        ++processed;
    }
    for (const ImageAnalysis& analysis : enriched) {
        const auto r = m_table.row(analysis.id);
        if (!r) continue;
        m_table.update(*r, [&](PhotoItem& row) { row.applyAnalysis(analysis); });
        filled.push_back(*r);
        ++enrichedCount;
    }
    for (const auto& [id, text] : enrichFailures)
        if (fail(id, text)) ++enrichedCount;
    for (const auto& [id, text] : failures)
        if (fail(id, text)) ++processed;
    rowsDidChange(std::move(filled), RowChange::analysis);
    setProcessedCount(m_processedCount + processed);
    setEnrichedCount(m_enrichedCount + enrichedCount);
    if (notice) setLastError(notice);
}
