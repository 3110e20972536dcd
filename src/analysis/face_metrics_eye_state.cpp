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

// The glasses decision the face rule hands to each eye's rows. With the pupil
// rule on, the face's glasses as found: behind lenses (dark ones above all) the
// network's reading of closed eyes is not trusted, so the glasses rows decide.
// With it off, only where the network reads an eye open (`glassesAllowance`).
bool rowsWearGlasses(const std::vector<EyeMeasurement>& eyes, bool wearingGlasses, bool usePupil) {
    return usePupil ? wearingGlasses : glassesAllowance(eyes, wearingGlasses);
}

std::vector<EyeReading> readingsOf(const std::vector<EyeMeasurement>& eyes,
                                   std::optional<float> captureQuality, bool wearingGlasses,
                                   float faceConfidence, bool usePupil) {
    const bool glasses = rowsWearGlasses(eyes, wearingGlasses, usePupil);
    std::vector<EyeReading> readings;
    readings.reserve(eyes.size());
    for (const EyeMeasurement& eye : eyes)
        readings.push_back({eyeVerdict(eye.pupilVisible, captureQuality, glasses, eye.ear, faceConfidence),
                            networkReadsOpen(eye)});
    return readings;
}

EyeState stateOf(const std::vector<EyeReading>& readings, bool wearingGlasses, bool usePupil) {
    std::vector<EyeState> states;
    states.reserve(readings.size());
    for (const EyeReading& r : readings) states.push_back(r.state);
    const EyeState worst = worstOf(states);
    if (!usePupil) return worst;
    // A blink closes both eyes. A face showing two eyes is closed when the
    // rows read every one of them closed (with the set or learned threshold),
    // or when the network reads none of them open (the landmark fit draws a
    // lowered lid open), unless the face wears glasses: then only the rows can
    // close it. One closed eye beside an open one, or a face showing only one
    // eye, is uncertain.
    const bool two = readings.size() >= 2;
    const auto all = [&](auto pred) { return std::all_of(readings.begin(), readings.end(), pred); };
    if (two && all([](const EyeReading& r) { return r.state == EyeState::closed; })) return EyeState::closed;
    if (two && all([](const EyeReading& r) { return !r.networkOpen; }))
        return wearingGlasses ? EyeState::uncertain : EyeState::closed;
    return worst == EyeState::closed ? EyeState::uncertain : worst;
}

EyeState eyesOfFace(const std::vector<EyeMeasurement>& eyes, std::optional<float> captureQuality,
                    bool wearingGlasses, float faceConfidence) {
    if (belowConfidenceGate(faceConfidence)) return EyeState::unknown;
    const bool usePupil = ANALYSIS_SETTING(closedEyes.usePupil);
    return stateOf(readingsOf(eyes, captureQuality, wearingGlasses, faceConfidence, usePupil), wearingGlasses,
                   usePupil);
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

std::vector<EyeReading> eyeReadings(const std::vector<EyeMeasurement>& eyes,
                                    std::optional<float> captureQuality, bool wearingGlasses,
                                    float faceConfidence) {
    return readingsOf(eyes, captureQuality, wearingGlasses, faceConfidence,
                      ANALYSIS_SETTING(closedEyes.usePupil));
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
