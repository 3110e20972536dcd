#pragma once

// Test access to an AnalysisRun below its start: the stages one by one, the
// deliveries and the flush by hand, the per-photo steps, deterministic waits
// and the report text. Every call on the main thread, as the run's own.

#include <QString>
#include <QUrl>
#include <QUuid>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/photo_analyzer.h"
#include "library/analysis_run.h"
#include "library/pipeline_steps.h"

struct AnalysisRunTestAccess {
    static void readCaptureDates(AnalysisRun& run, std::vector<QUrl> urls,
                                 std::function<void(AnalysisRun::DatedUrls)> done) {
        run.readCaptureDates(std::move(urls), std::move(done));
    }
    static void runFacePass(AnalysisRun& run, const QUuid& token, std::vector<PhotoWork> work,
                            std::function<void(std::vector<ImageAnalysis>)> done) {
        run.runFacePass(token, std::move(work), std::move(done));
    }
    static void runEnrichment(AnalysisRun& run, const QUuid& token, std::vector<ImageAnalysis> analyses,
                              std::function<void()> done) {
        run.runEnrichment(token, std::move(analyses), std::move(done));
    }

    static void deliverAnalysis(AnalysisRun& run, const QUuid& token, const QUuid& id, ImageAnalysis analysis,
                                bool fresh) {
        run.deliverAnalysis(token, id, std::move(analysis), fresh);
    }
    static void deliverFailure(AnalysisRun& run, const QUuid& token, const QUuid& id, QString text) {
        run.deliverFailure(token, id, std::move(text));
    }
    static void deliverEnriched(AnalysisRun& run, const QUuid& token, ImageAnalysis enriched) {
        run.deliverEnriched(token, std::move(enriched));
    }
    static void deliverEnrichFailure(AnalysisRun& run, const QUuid& token, const QUuid& id, QString text) {
        run.deliverEnrichFailure(token, id, std::move(text));
    }
    static void flush(AnalysisRun& run) { run.flush(); }
    static bool isFlushScheduled(const AnalysisRun& run) { return run.m_isFlushScheduled; }
    static std::size_t pendingCount(const AnalysisRun& run) { return run.m_pending.size(); }

    // The per-photo steps of the next stages (a running stage keeps its own).
    static void setSteps(AnalysisRun& run, PipelineSteps steps) { run.setSteps(std::move(steps)); }
    // Waits until no lane and no reading runs, without closing.
    static void waitForDone(AnalysisRun& run) { run.waitForDone(); }
    static bool isIdle(const AnalysisRun& run) { return run.isIdle(); }

    static QString reportText(std::int64_t photoCount, double elapsedSeconds,
                              std::optional<double> stage1Seconds, int lanes) {
        return AnalysisRun::reportText(photoCount, elapsedSeconds, stage1Seconds, lanes);
    }
};
