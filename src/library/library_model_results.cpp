// Applying batched results to the rows, and the end-of-run report.

#include <QDateTime>
#include <QLocale>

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
    m_processedCount += processed;
    Q_EMIT processedCountChanged();
    m_enrichedCount += enrichedCount;
    Q_EMIT enrichedCountChanged();
    if (notice) setLastError(notice);
}

QString LibraryModel::reportText(std::int64_t photoCount, double elapsed, std::optional<double> stage1,
                                 int lanes) {
    // Durations with a decimal point, the rate with a decimal comma, whatever
    // the process locale (Qt sets it from the desktop's language).
    const QLocale point = QLocale::c();
    QLocale comma(QLocale::Portuguese, QLocale::Brazil);
    comma.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto duration = [&point](double seconds) {
        return seconds < 90 ? point.toString(seconds, 'f', 0) + QStringLiteral(" s")
                            : point.toString(seconds / 60.0, 'f', 1) + QStringLiteral(" min");
    };
    QString report = QStringLiteral("Análise pronta: ") + QString::number(photoCount) +
                     QStringLiteral(" fotos em ") + duration(elapsed) + QStringLiteral(" (") +
                     comma.toString(static_cast<double>(photoCount) / elapsed, 'f', 1) +
                     QStringLiteral(" fotos/s, ") + QString::number(lanes) + QStringLiteral(" em paralelo).");
    if (stage1) report += QStringLiteral(" Olhos e foco prontos em ") + duration(*stage1) + QLatin1Char('.');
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
