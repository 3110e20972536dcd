// Eye states of eyes, faces and photos, and the threshold learned from lessons.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/face_metrics.h"
#include "analysis/photo_item.h"
#include "analysis/settings_field.h"

namespace FaceMetrics {

namespace {

// C: the learned threshold when allowed and present, else `closedEyes.closedEAR`.
double closedThreshold() {
    if (ANALYSIS_SETTING(closedEyes.useLearnedThreshold)) {
        if (const auto learned = ANALYSIS_SETTING(closedEyes.learnedClosedEAR)) return *learned;
    }
    return ANALYSIS_SETTING(closedEyes.closedEAR);
}

// g: the gray zone, at least 0.02.
double grayZone() {
    const double g = ANALYSIS_SETTING(closedEyes.grayZoneWidth);
    return g >= 0.02 ? g : 0.02;
}

// k: the glasses factor within 0.35 … 0.95.
double glassesFactor() {
    const double k = ANALYSIS_SETTING(closedEyes.glassesClosedEARScale);
    if (!(k >= 0.35)) return 0.35;
    return std::min(k, 0.95);
}

bool belowConfidenceGate(float faceConfidence) {
    return faceConfidence < static_cast<float>(ANALYSIS_SETTING(closedEyes.minConfidenceForEyes));
}

// Worst state of a face's eyes: closed, then uncertain, then open.
EyeState worstOf(const std::vector<EyeState>& states) {
    const auto has = [&](EyeState s) { return std::find(states.begin(), states.end(), s) != states.end(); };
    if (has(EyeState::closed)) return EyeState::closed;
    if (has(EyeState::uncertain)) return EyeState::uncertain;
    if (has(EyeState::open)) return EyeState::open;
    return EyeState::unknown;
}

// The eye-state network's reading of an eye: a pupil point is recorded only
// for an eye it reads open.
bool networkReadsOpen(const EyeMeasurement& eye) {
    return eye.pupilVisible || eye.pupilOffsetX.has_value();
}

EyeState eyesOfFace(const std::vector<EyeMeasurement>& eyes, std::optional<float> captureQuality,
                    bool wearingGlasses, float faceConfidence) {
    if (belowConfidenceGate(faceConfidence)) return EyeState::unknown;
    const bool allowance = glassesAllowance(eyes, wearingGlasses);
    std::vector<EyeState> states;
    states.reserve(eyes.size());
    for (const EyeMeasurement& eye : eyes)
        states.push_back(eyeVerdict(eye.pupilVisible, captureQuality, allowance, eye.ear, faceConfidence));
    const EyeState state = worstOf(states);
    if (!ANALYSIS_SETTING(closedEyes.usePupil)) return state;
    // A blink closes both eyes. A face's eyes are closed (or lowered) when it
    // shows two eyes and the network reads neither open, whatever the lids'
    // outline says (the landmark fit draws a lowered lid open). A closed
    // reading of one eye is not trusted when the network reads another eye of
    // the face open, nor when the face shows only that eye.
    const bool anyOpenToNetwork = std::any_of(eyes.begin(), eyes.end(), networkReadsOpen);
    if (eyes.size() >= 2 && !anyOpenToNetwork) return EyeState::closed;
    return state == EyeState::closed ? EyeState::uncertain : state;
}

}  // namespace

bool glassesAllowance(const std::vector<EyeMeasurement>& eyes, bool wearingGlasses) {
    return wearingGlasses && std::any_of(eyes.begin(), eyes.end(), networkReadsOpen);
}

EyeState eyeVerdict(bool p, std::optional<float> q, bool wearingGlasses, double e, float faceConfidence) {
    if (belowConfidenceGate(faceConfidence)) return EyeState::unknown;
    const double c = closedThreshold();
    const double o = std::min(c + grayZone(), 0.45);

    // Base state.
    EyeState state;
    if (e < c)
        state = EyeState::closed;
    else if (e >= o)
        state = EyeState::open;
    else
        state = EyeState::uncertain;  // also a NaN ratio

    // Pupil rule: changes the base state at most once.
    if (ANALYSIS_SETTING(closedEyes.usePupil)) {
        if (state == EyeState::open) {
            if (!p && e < o + 0.02) state = EyeState::uncertain;
        } else if (state == EyeState::uncertain) {
            state = p ? EyeState::open : EyeState::closed;
        } else if (state == EyeState::closed && p) {
            state = EyeState::uncertain;
        }
    }

    if (wearingGlasses) {
        const double cg = c * glassesFactor();
        if (p) {
            state = e < 0.75 * cg ? EyeState::uncertain : EyeState::open;
        } else if (state == EyeState::closed) {
            state = e < cg ? EyeState::closed : EyeState::uncertain;
        }
    } else if (state == EyeState::uncertain && q) {
        if (*q >= static_cast<float>(ANALYSIS_SETTING(closedEyes.qualityOpen)) && e >= c) {
            state = EyeState::open;
        } else {
            const bool lowQuality = *q < static_cast<float>(ANALYSIS_SETTING(closedEyes.qualityClosed));
            state = lowQuality && e < o ? EyeState::closed : EyeState::uncertain;
        }
    }
    return state;
}

EyeState faceEyeState(const std::vector<EyeMeasurement>& eyes, bool landmarksReliable,
                      std::optional<float> captureQuality, bool wearingGlasses, float faceConfidence) {
    if (!landmarksReliable) return EyeState::unknown;
    if (belowConfidenceGate(faceConfidence)) return EyeState::unknown;
    return eyesOfFace(eyes, captureQuality, wearingGlasses, faceConfidence);
}

std::optional<bool> eyeOverride(const QUrl& url) {
    // The path as the URL gives it, not standardized: the key the eye-lesson command writes.
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return AnalysisStore::read([&path](const AnalysisSettings& s) -> std::optional<bool> {
        const auto& overrides = s.closedEyes.overrides;
        if (overrides.empty()) return std::nullopt;
        const auto it = overrides.find(path);
        if (it == overrides.end()) return std::nullopt;
        return it->second;
    });
}

PhotoEyeState photoEyeState(const std::vector<FaceMeasurement>& faces, bool landmarksReliable,
                            std::optional<float> captureQuality, const QUrl& url) {
    if (const auto label = eyeOverride(url)) return *label ? PhotoEyeState::closed : PhotoEyeState::open;
    if (!landmarksReliable) return PhotoEyeState::unknown;

    bool anyClosed = false;
    bool anyOpen = false;
    bool anyUncertain = false;
    for (const FaceMeasurement& face : faces) {
        if (belowConfidenceGate(face.confidence)) continue;  // unknown
        switch (eyesOfFace(face.eyes, captureQuality, face.wearingGlasses, face.confidence)) {
            case EyeState::closed:
                anyClosed = true;
                break;
            case EyeState::open:
                anyOpen = true;
                break;
            case EyeState::uncertain:
                anyUncertain = true;
                break;
            case EyeState::unknown:
                break;
        }
    }
    if (anyClosed) return anyOpen ? PhotoEyeState::mixed : PhotoEyeState::closed;
    if (anyUncertain) return PhotoEyeState::uncertain;
    if (anyOpen) return PhotoEyeState::open;
    return PhotoEyeState::unknown;
}

std::optional<double> lessonFaces(const std::vector<FaceMeasurement>& faces) {
    std::optional<double> smallest;
    for (const FaceMeasurement& face : faces) {
        if (belowConfidenceGate(face.confidence)) continue;
        for (const EyeMeasurement& eye : face.eyes)
            if (!smallest || eye.ear < *smallest) smallest = eye.ear;
    }
    return smallest;
}

double quantile(const std::vector<double>& values, double q) {
    if (values.empty()) return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const double last = static_cast<double>(sorted.size() - 1);
    const double index = std::round(q * last);
    // Clamped before the conversion; a NaN fraction reads as the first value.
    const std::size_t i = index > 0 ? static_cast<std::size_t>(std::min(index, last)) : 0;
    return sorted[i];
}

std::optional<double> learnedClosedEAR(const std::vector<EyeLesson>& lessons, std::int64_t minPerClass) {
    std::vector<double> closed;
    std::vector<double> open;
    for (const EyeLesson& lesson : lessons) (lesson.isClosed ? closed : open).push_back(lesson.ear);
    if (static_cast<std::int64_t>(closed.size()) < minPerClass ||
        static_cast<std::int64_t>(open.size()) < minPerClass)
        return std::nullopt;

    const double hi = quantile(closed, 0.75);
    const double lo = quantile(open, 0.25);
    const auto mean = [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    };
    const double s = lo > hi ? hi + lo : mean(closed) + mean(open);
    double result = s * 0.5;
    if (!(result >= 0.08)) result = 0.08;
    return std::min(result, 0.36);
}

std::optional<EyeState> personEyeState(const PersonCluster& person, const PhotoItem& item) {
    if (!item.analysis) return std::nullopt;
    const ImageAnalysis& a = *item.analysis;
    std::vector<EyeState> states;
    for (const FaceMeasurement& face : a.faces) {
        if (std::find(person.faceIDs.begin(), person.faceIDs.end(), face.id) == person.faceIDs.end())
            continue;
        states.push_back(faceEyeState(face.eyes, a.sharpness.landmarksReliable, a.sharpness.captureQuality,
                                      face.wearingGlasses, face.confidence));
    }
    if (states.empty()) return std::nullopt;
    return worstOf(states);
}

}  // namespace FaceMetrics
