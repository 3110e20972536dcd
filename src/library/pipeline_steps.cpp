/*
 * Wires the standard steps to AnalysisCache and PhotoAnalyzer. The analyze step also hands back
 * deferred enrichment work on the image it already decoded, so that the lane need not read the
 * file again.
 */
#include "library/pipeline_steps.h"

#include "analysis/analysis_cache.h"
#include "analysis/photo_analyzer.h"

PipelineSteps PipelineSteps::standard() {
    PipelineSteps steps;
    steps.cacheLoad = [](const QUrl& url, const QUuid& id) { return AnalysisCache::load(url, id); };
    steps.analyze = [](const PhotoWork& work) {
        cv::Mat image;
        Analysed analysed(PhotoAnalyzer::analyze(work, nullptr, &image));
        // The lambda captures copies of the analysis and the cv::Mat, and a Mat copy shares its
        // pixel buffer. The decoded picture therefore lives until the lane runs or drops
        // enrichAhead, which returns only the horizon.
        analysed.enrichAhead = [analysis = analysed.analysis, image] {
            return PhotoAnalyzer::enrich(analysis, image).horizonDegrees;
        };
        return analysed;
    };
    // Takes the analysis alone, with no kept image.
    steps.enrich = [](const ImageAnalysis& analysis) { return PhotoAnalyzer::enrich(analysis); };
    steps.cacheSave = [](const QUrl& url, const QUuid& id, const ImageAnalysis& analysis) {
        AnalysisCache::save(url, id, analysis);
    };
    steps.modelPreparations = PhotoAnalyzer::modelPreparations;
    steps.prepareDecodeMemory = PhotoAnalyzer::prepareDecodeMemory;
    return steps;
}
