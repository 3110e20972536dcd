/*
 * Runs the first-stage analysis of one photo. It decodes the analysis image, detects and measures
 * faces, looks again at small faces on redrawn close-ups, then measures sharpness and exposure,
 * timing each stage. analyze calls facePass. facePass calls detectFaces once, runs measureFace on
 * each observation in parallel, fills missing capture quality through mergeCaptureQuality, and
 * then runs closeUpPass on each face in parallel. The state shared between calls is a lane counter
 * and an optional replacement face-detection service, each behind its own mutex. Cancel
 * checkpoints sit between steps and inside the parallel loops.
 */
#include "analysis/photo_analyzer.h"

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numeric>

#include "analysis/analysis_cancel.h"
#include "analysis/concurrent_map.h"
#include "analysis/face_landmarks.h"
#include "analysis/face_metrics.h"
#include "analysis/glasses_detector.h"
#include "analysis/pixel_rect.h"
#include "analysis/settings_field.h"
#include "platform/vision/face_print.h"
#include "platform/vision/scene_print.h"
#include "platform/vision/vision_libraries.h"

namespace {
// failureText writes the what() of unexpected exceptions to this category.
Q_LOGGING_CATEGORY(lcAnalysis, "vantelio.analysis")
}  // namespace

namespace PhotoAnalyzer {

namespace {

// The mutexes are function-local statics, so each one exists before its first use from any thread.
std::mutex& laneLock() {
    static std::mutex lock;
    return lock;
}
// Starts at 0. nextLane increments before returning, so lanes start at 1.
std::int64_t laneCounter = 0;  // guarded by laneLock()

std::mutex& serviceLock() {
    static std::mutex lock;
    return lock;
}
std::shared_ptr<const FaceDetectionService>& serviceOverride() {  // guarded by serviceLock()
    static std::shared_ptr<const FaceDetectionService> service;
    return service;
}

// The override is copied under the lock. The returned shared_ptr keeps the service alive even if
// it is replaced during a detection.
std::shared_ptr<const FaceDetectionService> currentService() {
    {
        std::lock_guard lock(serviceLock());
        if (serviceOverride()) return serviceOverride();
    }
    return FaceDetector::standard();
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::optional<LandmarkPoints> points(const std::optional<FaceLandmarkRegion>& region) {
    if (!region) return std::nullopt;
    return region->normalizedPoints;
}

// Copies the normalized points of the eight regions; a region the observation lacks stays an empty
// optional.
FaceLandmarks toLandmarks(const FaceObservationLandmarks& marks) {
    FaceLandmarks out;
    out.leftEye = points(marks.leftEye);
    out.rightEye = points(marks.rightEye);
    out.leftPupil = points(marks.leftPupil);
    out.rightPupil = points(marks.rightPupil);
    out.outerLips = points(marks.outerLips);
    out.innerLips = points(marks.innerLips);
    out.leftEyebrow = points(marks.leftEyebrow);
    out.rightEyebrow = points(marks.rightEyebrow);
    return out;
}

// Each eye gets a fresh UUID. The pupil offset fields keep their defaults when pupilOffset gives
// nothing.
EyeMeasurement measureEye(EyeSide side, const LandmarkPoints& eye,
                          const std::optional<LandmarkPoints>& pupil) {
    EyeMeasurement m;
    m.id = QUuid::createUuid();
    m.side = side;
    m.ear = FaceMetrics::eyeAspectRatio(eye);
    m.pupilVisible = FaceMetrics::pupil(pupil, eye);
    if (const auto offset = FaceMetrics::pupilOffset(pupil, eye)) {
        m.pupilOffsetX = offset->first;
        m.pupilOffsetY = offset->second;
    }
    return m;
}

}  // namespace

// The lock gives concurrent callers distinct lane numbers.
std::int64_t nextLane() {
    std::lock_guard lock(laneLock());
    return ++laneCounter;
}

// Whatever the setting is, the function returns without doing anything else.
void assignComputeDevice(std::int64_t lane) {
    (void)lane;
    // The vision layer has one device (the CPU): there is nothing to spread,
    // whatever the setting says.
    if (!ANALYSIS_SETTING(processing.spreadVisionAcrossDevices)) return;
}

// Flips the y axis. For example, the box (0.25, 0.5, 0.5, 0.25) in a 400 × 200 image becomes x
// 100, y (1 − 0.5 − 0.25) × 200 = 50, width 200, height 50.
QRectF pixelBounds(const QRectF& box, double width, double height) {
    return QRectF(box.x() * width, (1.0 - box.y() - box.height()) * height, box.width() * width,
                  box.height() * height);
}

namespace {

// Halfway between the facing edges of two point sets (landmark x, 0…1 across
// the box): the larger x of the set further left and the smaller x of the other.
std::optional<double> gapMiddle(const std::optional<LandmarkPoints>& a,
                                const std::optional<LandmarkPoints>& b) {
    // A missing or empty set on either side gives no middle.
    if (!a || !b || a->empty() || b->empty()) return std::nullopt;
    const auto meanX = [](const LandmarkPoints& p) {
        double sum = 0;
        for (const QPointF& q : p) sum += q.x();
        return sum / static_cast<double>(p.size());
    };
    // The mean x decides which set is on the left. For example, a left eye reaching x 0.40 and a
    // right eye starting at 0.62 give 0.51.
    const bool aLeft = meanX(*a) <= meanX(*b);
    const LandmarkPoints& left = aLeft ? *a : *b;
    const LandmarkPoints& right = aLeft ? *b : *a;
    const auto byX = [](const QPointF& p, const QPointF& q) { return p.x() < q.x(); };
    const double inner = (std::max_element(left.begin(), left.end(), byX)->x() +
                          std::min_element(right.begin(), right.end(), byX)->x()) /
                         2;
    // Non-finite landmark coordinates give no middle rather than a NaN shift.
    if (!std::isfinite(inner)) return std::nullopt;
    return inner;
}

}  // namespace

// Eyes come first and brows are the fallback. For example, a middle at 0.55 in a box 200 pixels
// wide moves the box 10 pixels right. Only x moves; the size and y stay.
QRectF glassesBox(const QRectF& bounds, const FaceLandmarks& landmarks) {
    std::optional<double> middle = gapMiddle(landmarks.leftEye, landmarks.rightEye);
    if (!middle) middle = gapMiddle(landmarks.leftEyebrow, landmarks.rightEyebrow);
    if (!middle) return bounds;
    const double shift = (*middle - 0.5) * bounds.width();
    if (!std::isfinite(shift)) return bounds;
    return bounds.translated(shift, 0);
}

// The :: qualifier calls the global function of the same name rather than this one.
void configureVisionLibraries(int processors, int lanes) {
    ::configureVisionLibraries(processors, lanes);
}

// Whether the standard service is in use is read once under the lock. The jobs are only collected
// here, not run.
std::vector<std::function<void()>> modelPreparations() {
    bool standardFaces = false;
    {
        std::lock_guard lock(serviceLock());
        standardFaces = !serviceOverride();
    }
    std::vector<std::function<void()>> jobs;
    if (standardFaces) jobs.emplace_back(FaceDetector::prepareLandmarks);
    // The face pass's animal check and the enrichment's scene print.
    jobs.emplace_back(ScenePrinter::preparePooled);
    if (standardFaces) jobs.emplace_back(FaceDetector::prepareNetworks);
    jobs.emplace_back(FacePrinter::preparePooled);
    return jobs;
}

// ImageAnalysisError is tested before VisionError. Any other exception is logged and given the
// cannotDecodeImage text.
QString failureText(const std::exception& error) {
    if (const auto* e = dynamic_cast<const ImageAnalysisError*>(&error)) return e->errorDescription();
    if (const auto* e = dynamic_cast<const VisionError*>(&error)) return e->description();
    // Anything else (a library's own error, memory exhausted) speaks English to
    // developers: its text goes to the log, the user reads the analysis error.
    qCWarning(lcAnalysis) << "analysis failed:" << error.what();
    return ImageAnalysisError::cannotDecodeImage().errorDescription();
}

QString unexpectedFailureText() {
    return ImageAnalysisError::cannotDecodeImage().errorDescription();
}

// Passing nullptr clears the override, and currentService then falls back to
// FaceDetector::standard().
void setFaceDetectionService(std::shared_ptr<const FaceDetectionService> service) {
    std::lock_guard lock(serviceLock());
    serviceOverride() = std::move(service);
}

FaceDetections detectFaces(const cv::Mat& image, std::int64_t lane, double upscale, bool wantPose,
                           std::optional<double> knownYaw) {
    assignComputeDevice(lane);
    FaceDetectionOptions options;
    options.upscale = upscale;
    options.wantPose = wantPose;
    options.knownYaw = knownYaw;
    // The faces of a photo are measured side by side on idle helper threads.
    options.forEach = [](std::size_t count, const std::function<void(std::size_t)>& work) {
        std::vector<std::size_t> indices(count);
        std::iota(indices.begin(), indices.end(), std::size_t{0});
        concurrentMap(indices, [&work](std::size_t i) {
            AnalysisCancel::checkpoint();
            work(i);
            return true;
        });
    };
    FaceDetections result;
    // Any exception the service throws passes straight to the caller.
    result.observations = currentService()->detectFaces(image, options);
    // Capture quality comes from the same observations when the service gives it.
    for (const FaceObservation& o : result.observations)
        if (o.faceCaptureQuality) result.qualityObservations.push_back(o);
    return result;
}

// Without landmarks there are no eyes, the expression is unknown, and the glasses test reads the
// unshifted face box.
FaceMeasurement measureFace(const FaceObservation& observation, const cv::Mat& image, bool usedCloseUp,
                            std::optional<double> knownPitch) {
    FaceMeasurement face;
    face.pixelBounds = pixelBounds(observation.boundingBox, image.cols, image.rows);
    QRectF glassesBounds = face.pixelBounds;
    if (observation.landmarks) {
        const FaceLandmarks marks = toLandmarks(*observation.landmarks);
        glassesBounds = glassesBox(face.pixelBounds, marks);
        if (marks.leftEye) face.eyes.push_back(measureEye(EyeSide::left, *marks.leftEye, marks.leftPupil));
        if (marks.rightEye)
            face.eyes.push_back(measureEye(EyeSide::right, *marks.rightEye, marks.rightPupil));
        // The observation's own pitch is preferred; knownPitch applies only when it has none.
        face.expression = FaceMetrics::expression(marks, observation.pitch ? observation.pitch : knownPitch);
    } else {
        face.expression = FaceExpression::unknown;
    }
    face.confidence = observation.confidence;
    face.wearingGlasses = GlassesDetector::detect(image, glassesBounds);
    face.captureQuality = observation.faceCaptureQuality;
    face.yaw = observation.yaw;
    face.pitch = observation.pitch;
    face.roll = observation.roll;
    face.id = QUuid::createUuid();
    face.usedCloseUp = usedCloseUp;
    return face;
}

// For each face with no quality, computes intersection over union against every quality box and
// keeps the best. For example, two 100 × 100 boxes offset by 50 pixels give 5000 / 15000 ≈ 0.33,
// which is accepted.
std::vector<FaceMeasurement> mergeCaptureQuality(std::vector<FaceMeasurement> faces,
                                                 const std::vector<FaceObservation>& qualityObservations,
                                                 const cv::Mat& image) {
    if (qualityObservations.empty() || faces.empty()) return faces;
    const double W = image.cols, H = image.rows;
    for (FaceMeasurement& face : faces) {
        if (face.captureQuality) continue;
        double best = 0;
        std::optional<float> quality;
        const double faceArea = face.pixelBounds.width() * face.pixelBounds.height();
        for (const FaceObservation& o : qualityObservations) {
            const QRectF box = pixelBounds(o.boundingBox, W, H);
            const QRectF inter = box.intersected(face.pixelBounds);
            double overlap = 0;
            if (!inter.isNull() && !inter.isEmpty()) {
                const double i = inter.width() * inter.height();
                const double uni = faceArea + box.width() * box.height() - i;
                // A union of 1 pixel or less counts as no overlap, which avoids dividing by a
                // vanishing area.
                overlap = uni > 1 ? i / uni : 0;
            }
            // The comparison is strict, so on equal overlaps the first observation wins.
            if (overlap > best) {
                best = overlap;
                quality = o.faceCaptureQuality;
            }
        }
        if (best >= 0.3) face.captureQuality = quality;
    }
    return faces;
}

FaceMeasurement closeUpPass(const FaceMeasurement& face, const cv::Mat& image, std::int64_t lane,
                            const SourceRegionReader& source) {
    const QRectF& b = face.pixelBounds;
    const double m = std::min(b.width(), b.height());
    // Uses the shorter side; the negated >= also rejects NaN. Only faces from 24 pixels up to just
    // below the setting are looked at again.
    if (!(m >= 24) || !(m < ANALYSIS_SETTING(processing.minFaceDimension))) return face;

    // Grows the box by 35 % on each side. For example, a 40 × 50 face becomes 68 × 85 before
    // clipping.
    const QRectF enlarged =
        b.adjusted(-0.35 * b.width(), -0.35 * b.height(), 0.35 * b.width(), 0.35 * b.height());
    const auto clipped = PixelRect::clipped(enlarged, image);
    if (!clipped) return face;
    const QRectF rect = PixelRect::roundedOutward(*clipped);
    if (rect.width() < 16 || rect.height() < 16) return face;
    const auto crop = PixelRect::crop(image, rect);
    if (!crop || crop->empty()) return face;

    const double recropSize = ANALYSIS_SETTING(processing.faceRecropSize);
    cv::Mat cut = *crop;
    // The file region is requested as fractions of the analysis image. It replaces the crop only
    // when its longer side is more than 5 % larger than the crop's.
    if (source) {
        const QRectF fraction(rect.x() / image.cols, rect.y() / image.rows, rect.width() / image.cols,
                              rect.height() / image.rows);
        const cv::Mat fromFile = source(fraction, int(std::ceil(recropSize)));
        if (!fromFile.empty() &&
            std::max(fromFile.cols, fromFile.rows) > 1.05 * std::max(crop->cols, crop->rows))
            cut = fromFile;
    }
    const cv::Mat redrawn = FaceMetrics::resizedImage(cut, recropSize);
    // Pixels of the redrawn crop per pixel of the analysis image (geometry) and
    // per pixel of the picture it was cut from (the detector's eye gate).
    const double upscale = double(redrawn.cols) / rect.width();
    const double detail = double(std::max(redrawn.cols, redrawn.rows)) / std::max(cut.cols, cut.rows);
    // The pose is estimated again only when one of yaw, pitch or roll is missing, and the known
    // yaw is passed along.
    const bool havePose = face.yaw && face.pitch && face.roll;
    FaceDetections found;
    try {
        found = detectFaces(redrawn, lane, detail, !havePose, face.yaw);
    } catch (const std::exception&) {
        return face;
    }
    // Only the face being looked at again counts: a neighbour reaching into
    // the margin, or a part of the face taken for a small face of its own (an
    // eye), would lend this face its expression and eyes.
    const QRectF same((b.x() - rect.x()) * upscale, (b.y() - rect.y()) * upscale, b.width() * upscale,
                      b.height() * upscale);
    const FaceObservation* picked = nullptr;
    for (const FaceObservation& o : found.observations) {
        if (!o.landmarks) continue;
        const QRectF box = pixelBounds(o.boundingBox, redrawn.cols, redrawn.rows);
        if (!same.contains(box.center()) || box.width() < same.width() / 2) continue;
        // Among qualifying observations, the one with the highest confidence wins.
        if (!picked || o.confidence > picked->confidence) picked = &o;
    }
    if (!picked) return face;

    // Measured on the redrawn pixels, so the eyes and the glasses test see the close-up's detail.
    const FaceMeasurement close = measureFace(*picked, redrawn, true, face.pitch);
    // The id and box stay the original's, and the eyes come from the close-up. The expression
    // falls back to the original's when the close-up's is unknown, and glasses count if either
    // pass saw them. Pose and quality prefer the original's.
    FaceMeasurement merged;
    merged.id = face.id;
    merged.eyes = close.eyes;
    merged.pixelBounds = face.pixelBounds;
    merged.confidence = std::max(face.confidence, close.confidence);
    merged.expression = close.expression != FaceExpression::unknown ? close.expression : face.expression;
    merged.usedCloseUp = true;
    merged.wearingGlasses = face.wearingGlasses || close.wearingGlasses;
    merged.captureQuality = face.captureQuality ? face.captureQuality : close.captureQuality;
    merged.yaw = face.yaw ? face.yaw : close.yaw;
    merged.pitch = face.pitch ? face.pitch : close.pitch;
    merged.roll = face.roll ? face.roll : close.roll;
    return merged;
}

std::vector<FaceMeasurement> facePass(const cv::Mat& image, std::int64_t lane,
                                      const SourceRegionReader& source) {
    // A failure of this first detection propagates, unlike the caught ones in closeUpPass.
    const FaceDetections detections = detectFaces(image, lane);
    AnalysisCancel::checkpoint();
    std::vector<FaceMeasurement> faces =
        concurrentMap(detections.observations, [&](const FaceObservation& o) {
            AnalysisCancel::checkpoint();
            return measureFace(o, image, false);
        });
    faces = mergeCaptureQuality(std::move(faces), detections.qualityObservations, image);
    return concurrentMap(faces, [&](const FaceMeasurement& f) {
        AnalysisCancel::checkpoint();
        return closeUpPass(f, image, lane, source);
    });
}

ImageAnalysis analyze(const PhotoWork& work, StageTimings* timings, cv::Mat* analysisImage) {
    StageTimings local;
    // Security-scoped access has no meaning on this platform: files are read
    // with the user's own permissions.
    auto start = std::chrono::steady_clock::now();
    // Close-ups are cut from the file only while it is the file the analysis image came from.
    const std::optional<FileIdentity> decoded = fileIdentity(work.url.toLocalFile());
    const cv::Mat image = loadAnalysisImage(work.url);
    const bool unchanged = decoded && fileIdentity(work.url.toLocalFile()) == decoded;
    AnalysisCancel::checkpoint();
    // A capture date supplied with the work is used as is; otherwise it is read from the file.
    const std::optional<QDateTime> capturedAt = work.capturedAt ? work.capturedAt : captureDate(work.url);
    local.decode = msSince(start);

    const std::int64_t lane = nextLane();
    start = std::chrono::steady_clock::now();
    std::vector<FaceMeasurement> faces =
        facePass(image, lane, unchanged ? sourceRegionReader(work.url, *decoded) : SourceRegionReader());
    local.faces = msSince(start);

    // The photo's quality is the highest capture quality among its faces, or none when no face has
    // one.
    std::optional<float> photoQuality;
    for (const FaceMeasurement& f : faces)
        if (f.captureQuality && (!photoQuality || *f.captureQuality > *photoQuality))
            photoQuality = f.captureQuality;

    AnalysisCancel::checkpoint();
    start = std::chrono::steady_clock::now();
    SharpnessMeasurement sharpness;
    ExposureMeasurement exposure;
    // Two concurrent measures; each writes only its own result.
    concurrentMap(std::vector<int>{0, 1}, [&](int which) {
        if (which == 0)
            sharpness = FaceMetrics::sharpness(image, faces, photoQuality);
        else
            exposure = FaceMetrics::exposure(image, faces);
        return which;
    });
    local.sharpnessExposure = msSince(start);

    ImageAnalysis analysis;
    analysis.id = work.id;
    analysis.url = work.url;
    analysis.fileName = work.url.fileName();
    analysis.capturedAt = capturedAt;
    // Must come before faces is moved into analysis.faces below.
    analysis.expression = FaceMetrics::photoExpression(faces);
    analysis.faces = std::move(faces);
    analysis.sharpness = sharpness;
    analysis.exposure = exposure;
    analysis.imageSize = QSizeF(image.cols, image.rows);
    // Timings and the image are handed out only on success, so a throw leaves the caller's values
    // untouched.
    if (timings) *timings = local;
    if (analysisImage) *analysisImage = image;
    return analysis;
}

}  // namespace PhotoAnalyzer
