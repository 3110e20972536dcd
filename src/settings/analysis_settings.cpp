/*
 * Implements the helpers declared with the settings value types: the text form of the export mode
 * and its reverse, the shared default settings, the lesson counts per label, and each score
 * weight's share of the six weights in percent. Each helper reads only its arguments or its own
 * object; defaults() returns a reference to one instance built on first use.
 */
#include "settings/analysis_settings.h"

#include <cmath>
#include <limits>

QString exportModeText(ExportMode mode) {
    switch (mode) {
        case ExportMode::copy:
            return QStringLiteral("copy");
        case ExportMode::move:
            return QStringLiteral("move");
    }
    // Reached only when mode holds a value outside the two enumerators; such a value reads as
    // "copy".
    return QStringLiteral("copy");
}

std::optional<ExportMode> exportModeFromText(const QString& text) {
    if (text == QLatin1String("copy")) return ExportMode::copy;
    if (text == QLatin1String("move")) return ExportMode::move;
    return std::nullopt;
}

std::vector<ExportMode> allExportModes() {
    return {ExportMode::copy, ExportMode::move};
}

const AnalysisSettings& AnalysisSettings::defaults() {
    // Function-local static: initialised once, thread-safe, never released.
    static const AnalysisSettings value{};
    return value;
}

// One pass over lessons; this count and closedLessons() always add up to lessons.size().
std::int64_t ClosedEyesSettings::openLessons() const {
    std::int64_t count = 0;
    for (const EyeLesson& lesson : lessons)
        if (!lesson.isClosed) ++count;
    return count;
}

std::int64_t ClosedEyesSettings::closedLessons() const {
    std::int64_t count = 0;
    for (const EyeLesson& lesson : lessons)
        if (lesson.isClosed) ++count;
    return count;
}

namespace {

// w / max(sum, 0.0001) × 100, halves away from zero. A result that is not
// finite gives 0; one beyond the 64-bit range is clamped to it.
std::int64_t weightPercent(const ScoreSettings& s, double weight) {
    // With the defaults the sum is 0.28 + 0.28 + 0.14 + 0.14 + 0.1 + 0.06 = 1, so the six
    // percentages are 28, 28, 14, 14, 10 and 6. If every weight is 0, each share is 0 / 0.0001 =
    // 0.
    const double sum = s.sharpnessWeight + s.openEyesWeight + s.smileWeight + s.captureQualityWeight +
                       s.lookingWeight + s.poseWeight;
    const double divisor = sum > 0.0001 ? sum : 0.0001;  // also for NaN
    const double rounded = std::round(weight / divisor * 100.0);
    if (!std::isfinite(rounded)) return 0;
    // 2^63 is exactly representable as a double, but the int64 maximum 2^63 − 1 is not, so the
    // upper test is ≥ 2^63 and converting such a value is never attempted. −2^63 is both a double
    // and the int64 minimum, so it still converts directly.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (rounded >= twoTo63) return std::numeric_limits<std::int64_t>::max();
    if (rounded < -twoTo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

std::int64_t ScoreSettings::sharpnessPercent() const {
    return weightPercent(*this, sharpnessWeight);
}
std::int64_t ScoreSettings::openEyesPercent() const {
    return weightPercent(*this, openEyesWeight);
}
std::int64_t ScoreSettings::smilePercent() const {
    return weightPercent(*this, smileWeight);
}
std::int64_t ScoreSettings::captureQualityPercent() const {
    return weightPercent(*this, captureQualityWeight);
}
std::int64_t ScoreSettings::lookingPercent() const {
    return weightPercent(*this, lookingWeight);
}
std::int64_t ScoreSettings::posePercent() const {
    return weightPercent(*this, poseWeight);
}
