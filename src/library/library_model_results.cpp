// Applying batched results to the rows, and the end-of-run report.

#include <QDateTime>
#include <cstdio>

#include "library/file_url.h"
#include "library/library_model.h"
#include "library/machine_capacity.h"

void LibraryModel::scheduleFlush() {
    if (m_isFlushScheduled) return;
    setIsFlushScheduled(true);
    m_flushTimer.start();
}

void LibraryModel::flushPending() {
    setIsFlushScheduled(false);
    if (m_pendingAnalyses.empty() && m_pendingFailures.empty() && m_pendingEnriched.empty() &&
        m_pendingEnrichFailures.empty())
        return;
    const auto analyses = std::exchange(m_pendingAnalyses, {});
    const auto failures = std::exchange(m_pendingFailures, {});
    const auto enriched = std::exchange(m_pendingEnriched, {});
    const auto enrichFailures = std::exchange(m_pendingEnrichFailures, {});

    // The rows change in place, one by one; observers are told once, with the
    // rows that were filled.
    std::vector<int> filled;
    filled.reserve(analyses.size() + failures.size() + enriched.size() + enrichFailures.size());
    qint64 processed = 0;
    qint64 enrichedCount = 0;
    std::optional<QString> notice;
    auto fail = [&](const QUuid& id, const QString& text) {
        const auto r = m_table.row(id);
        if (!r) return false;
        m_table.update(*r, [&](PhotoItem& row) {
            row.isAnalyzing = false;
            row.analysisError = text;
            notice = FileUrl::lastPathComponent(row.url) + QStringLiteral(": ") + text;
        });
        filled.push_back(*r);
        return true;
    };
    for (const auto& [id, analysis] : analyses) {
        const auto r = m_table.row(id);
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
    m_processedCount += processed;
    Q_EMIT processedCountChanged();
    m_enrichedCount += enrichedCount;
    Q_EMIT enrichedCountChanged();
    if (notice) setLastError(notice);
}

QString LibraryModel::reportText(std::int64_t photoCount, double elapsed, std::optional<double> stage1,
                                 int lanes) {
    // C formatting without a locale: "%.0f" / "%.1f" with a decimal point.
    auto format = [](const char* pattern, double value) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, pattern, value);
        return QString::fromLatin1(buffer);
    };
    const QString duration = elapsed < 90 ? format("%.0f s", elapsed) : format("%.1f min", elapsed / 60.0);
    QString rate = format("%.1f", static_cast<double>(photoCount) / elapsed);
    rate.replace(QLatin1Char('.'), QLatin1Char(','));
    QString report = QStringLiteral("Análise pronta: ") + QString::number(photoCount) +
                     QStringLiteral(" fotos em ") + duration + QStringLiteral(" (") + rate +
                     QStringLiteral(" fotos/s, ") + QString::number(lanes) + QStringLiteral(" em paralelo).");
    if (stage1) {
        const double e1 = *stage1;
        report += e1 < 90 ? format(" Olhos e foco prontos em %.0f s.", e1)
                          : format(" Olhos e foco prontos em %.1f min.", e1 / 60.0);
    }
    return report;
}

void LibraryModel::reportAnalysisDone(std::int64_t photoCount, const QElapsedTimer& start,
                                      std::optional<qint64> stage1EndMs) {
    const double elapsed = static_cast<double>(start.nsecsElapsed()) / 1e9;
    if (photoCount < 1 || elapsed <= 0.5) return;
    std::optional<double> stage1;
    if (stage1EndMs) stage1 = static_cast<double>(*stage1EndMs) / 1000.0;
    const QString report = reportText(photoCount, elapsed, stage1, MachineCapacity::probe());
    if (m_exportStatus && !m_exportStatus->isEmpty())
        setExportStatus(*m_exportStatus + QLatin1Char(' ') + report);
    else
        setExportStatus(report);
    const QByteArray line = report.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}
