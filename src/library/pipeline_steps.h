#pragma once

// The per-photo steps the staged run calls on its lanes: cache lookup,
// first-stage analysis, enrichment and cache write. The analysis run holds one
// set; tests put in their own (for instance a step that throws) through
// AnalysisRun::setSteps(). Every step runs on a lane thread, several at once;
// the analysis steps may stop at a checkpoint (analysis_cancel.h).

#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/analysis_records.h"

struct PhotoWork;

struct PipelineSteps {
    // What `analyze` gives for one photo: its first-stage analysis and, when
    // the step kept the image it decoded, the enrichment's work on that image,
    // for the lane to run once the analysis is delivered. That work stores the
    // prints and returns the horizon in degrees, as `enrich` would, so that the
    // enrichment stage need not decode the file again; it may stop at a
    // checkpoint. A step that keeps no image gives the analysis alone.
    struct Analysed {
        Analysed(ImageAnalysis first) : analysis(std::move(first)) {}  // NOLINT(google-explicit-constructor)
        ImageAnalysis analysis;
        std::function<std::optional<double>()> enrichAhead;
    };

    std::function<std::optional<ImageAnalysis>(const QUrl&, const QUuid&)> cacheLoad;
    std::function<Analysed(const PhotoWork&)> analyze;
    std::function<ImageAnalysis(const ImageAnalysis&)> enrich;
    std::function<void(const QUrl&, const QUuid&, const ImageAnalysis&)> cacheSave;
    // Jobs that build the models `analyze` and `enrich` use, run side by side
    // once per process when a stage first has a photo to analyse (none: the
    // steps build nothing ahead).
    std::function<std::vector<std::function<void()>>()> modelPreparations;
    // Makes ready the memory the first decodes of a photo take, ahead of them; run off the main
    // thread on the first photo of each run, beside the run's start (none: nothing is prepared).
    std::function<void(const QUrl&)> prepareDecodeMemory;

    // The analysis cache and the photo analyzer.
    static PipelineSteps standard();
};
