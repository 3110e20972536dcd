#include <cmath>

#include "analysis/analysis_cancel.h"
#include "analysis/concurrent_map.h"
#include "analysis/feature_print_store.h"
#include "analysis/photo_analyzer.h"
#include "analysis/photo_analyzer_decoding.h"
#include "analysis/pixel_rect.h"
#include "analysis/settings_field.h"
#include "platform/vision/face_print.h"
#include "platform/vision/horizon_detector.h"
#include "platform/vision/scene_print.h"

namespace PhotoAnalyzer {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Smallest padded face crop, in pixels, that is worth a print at all.
constexpr double kMinCropSide = 16.0;

}  // namespace

ImageAnalysis enrich(const ImageAnalysis& analysis) {
    // Access to the file needs no grant on this platform.
    cv::Mat image;
    try {
        image = loadAnalysisImage(analysis.url);
    } catch (const std::exception&) {
        return analysis;  // gone or unreadable since the first pass: nothing changes
    }
    return enrich(analysis, image);
}

ImageAnalysis enrich(const ImageAnalysis& analysis, const cv::Mat& image) {
    if (image.empty()) return analysis;
    AnalysisCancel::checkpoint();
    const std::int64_t lane = nextLane();
    ImageAnalysis result = analysis;
    try {
        result.horizonDegrees = horizonAndPrints(lane, image, analysis);
    } catch (const std::exception&) {
        // Never thrown by the vision layer; an allocation failure only loses the horizon.
        result.horizonDegrees.reset();
    }
    return result;
}

std::optional<double> horizonAndPrints(std::int64_t lane, const cv::Mat& image,
                                       const ImageAnalysis& analysis) {
    assignComputeDevice(lane);
    // The scene print, the horizon and the face prints are independent: they run
    // side by side (each job writes only its own result). A failure of the
    // horizon or the scene print is dropped and leaves its result empty; the
    // face prints are attempted whatever happens to the others.
    enum class Job { scenePrint, horizon, facePrints };
    std::optional<double> radians;
    concurrentMap(std::vector<Job>{Job::scenePrint, Job::horizon, Job::facePrints}, [&](Job job) {
        AnalysisCancel::checkpoint();
        try {
            switch (job) {
                case Job::scenePrint:
                    if (FeaturePrintPtr print = ScenePrinter::printPooled(image).print)
                        FeaturePrintStore::shared().setScenePrint(std::move(print), analysis.id);
                    break;
                case Job::horizon:
                    radians = HorizonDetector::detect(image);
                    break;
                case Job::facePrints:
                    storeFacePrints(image, analysis.faces, lane);
                    break;
            }
        } catch (const std::exception&) {
            // Only an allocation failure gets here; the job's result stays empty.
        }
        return true;
    });
    if (!radians || !std::isfinite(*radians)) return std::nullopt;
    return *radians * 180.0 / kPi;
}

void storeFacePrints(const cv::Mat& image, const std::vector<FaceMeasurement>& faces, std::int64_t lane) {
    concurrentMap(faces, [&](const FaceMeasurement& face) {
        AnalysisCancel::checkpoint();
        return storeFacePrint(face, image, lane);
    });
}

bool storeFacePrint(const FaceMeasurement& face, const cv::Mat& image, std::int64_t lane) {
    const auto bounds = PixelRect::normalized(face.pixelBounds);
    if (!bounds) return false;
    const double padding = ANALYSIS_SETTING(face.printPadding);
    const QRectF padded = bounds->adjusted(-padding * bounds->width(), -padding * bounds->height(),
                                           padding * bounds->width(), padding * bounds->height());
    const auto inside = PixelRect::clipped(padded, image);
    if (!inside) return false;
    const QRectF rect = PixelRect::roundedOutward(*inside);
    if (rect.width() < kMinCropSide || rect.height() < kMinCropSide) return false;

    const auto crop = PixelRect::crop(image, rect);
    if (!crop || crop->empty()) return false;
    if (crop->cols < ANALYSIS_SETTING(face.minPrintSize) || crop->rows < ANALYSIS_SETTING(face.minPrintSize))
        return false;

    // The face box in the crop's pixels (the crop starts at the rounded rectangle's corner).
    const QRectF faceInCrop = bounds->translated(-rect.left(), -rect.top());
    FeaturePrintPtr print = featurePrint(*crop, faceInCrop, lane);
    if (!print) return false;
    FeaturePrintStore::shared().setFacePrint(std::move(print), face.id);
    return true;
}

FeaturePrintPtr featurePrint(const cv::Mat& crop, const QRectF& faceBox, std::int64_t lane) {
    assignComputeDevice(lane);
    try {
        return FacePrinter::printPooled(crop, faceBox).print;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace PhotoAnalyzer
