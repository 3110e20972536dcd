// Defaults, field-wise equality, weight percentages, lesson counts, export mode.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "settings/analysis_settings.h"

namespace {

// Builds a lesson whose id, folder and EAR are always the same, so only `closed` and `fileName`
// vary. Two calls with equal arguments therefore give lessons that compare equal, and the equality
// test below depends on that.
EyeLesson lesson(bool closed, const QString& fileName = QStringLiteral("a.jpg")) {
    return EyeLesson{QUuid::fromString(QStringLiteral("6F1C2B8E-0D55-4C47-9E3A-2B1D7A4C9E10")),
                     QStringLiteral("/fotos/") + fileName, fileName, 0.21, closed};
}

// Both sources of defaults must agree: `defaults()` has to equal a value-initialized
// `AnalysisSettings`. Each following check pins one field from a different section.
TEST(AnalysisSettings, DefaultsHoldTheDocumentedValues) {
    const AnalysisSettings& d = AnalysisSettings::defaults();
    EXPECT_EQ(d, AnalysisSettings{});
    EXPECT_EQ(d.closedEyes.closedEAR, 0.2);
    EXPECT_EQ(d.closedEyes.verticalSamples, (std::vector<double>{0.25, 0.5, 0.75}));
    // No learned threshold exists by default. The JSON test relies on this when it expects
    // `learnedClosedEAR` to be left out of the default file.
    EXPECT_FALSE(d.closedEyes.learnedClosedEAR.has_value());
    EXPECT_EQ(d.duplicate.sceneDistance, 0.22);
    EXPECT_EQ(d.focus.scoreCap, 250);
    EXPECT_EQ(d.expression.grimaceLift, -0.02);
    EXPECT_EQ(d.processing.previewMaxPixel, 2200);
    EXPECT_EQ(d.export_.mode, ExportMode::copy);
    EXPECT_EQ(
        d.note,
        QStringLiteral("Edite na tela Configuração ou neste JSON. Restaurar padrão volta a estes valores."));
}

// Each case changes exactly one field of a fresh default copy and expects inequality. If
// `operator==` skipped a field, that field's case would compare equal and fail, naming the field.
TEST(AnalysisSettings, EqualityComparesEveryField) {
    struct Case {
        const char* name;
        std::function<void(AnalysisSettings&)> change;
    };
    const Case cases[] = {
        {"note", [](AnalysisSettings& s) { s.note += QStringLiteral("!"); }},
        {"learnedClosedEAR present", [](AnalysisSettings& s) { s.closedEyes.learnedClosedEAR = 0.2; }},
        {"lesson fileName", [](AnalysisSettings& s) { s.closedEyes.lessons = {lesson(true)}; }},
        {"override", [](AnalysisSettings& s) { s.closedEyes.overrides[QStringLiteral("/x.jpg")] = true; }},
        {"shorter verticalSamples",
         [](AnalysisSettings& s) {
             // The shortened list keeps the same leading values, so this case only differs if the
             // comparison also checks the vector's length.
             s.closedEyes.verticalSamples = {0.25, 0.5};
         }},
        {"screen size", [](AnalysisSettings& s) { s.ui.progressWidth = 141; }},
        {"export mode", [](AnalysisSettings& s) { s.export_.mode = ExportMode::move; }},
        {"NaN", [](AnalysisSettings& s) { s.focus.blurScore = std::nan(""); }},
    };
    for (const Case& c : cases) {
        // A new copy for each case keeps one case's change from leaking into the next.
        AnalysisSettings changed = AnalysisSettings::defaults();
        c.change(changed);
        EXPECT_NE(changed, AnalysisSettings::defaults()) << c.name;
    }

    // Lessons are compared by content, not identity. Two lessons built separately from the same
    // data are equal, and changing only `fileName` makes them differ.
    AnalysisSettings a, b;
    a.closedEyes.lessons = {lesson(true, QStringLiteral("a.jpg"))};
    b.closedEyes.lessons = {lesson(true, QStringLiteral("a.jpg"))};
    EXPECT_EQ(a, b);
    b.closedEyes.lessons[0].fileName = QStringLiteral("b.jpg");
    EXPECT_NE(a, b);

    // Because NaN never equals itself, settings that hold a NaN weight are unequal even to
    // themselves.
    AnalysisSettings withNaN;
    withNaN.score.poseWeight = std::nan("");
    EXPECT_NE(withNaN, withNaN);  // not a number is unequal to itself
}

TEST(AnalysisSettings, WeightPercentagesRoundHalvesAwayFromZero) {
    struct Case {
        std::array<double, 6> weights;
        std::array<std::int64_t, 6> percents;
    };
    // When the sum is at most 0.0001, 0.0001 is used instead. So 0.00005 gives 0.00005 / 0.0001 ×
    // 100 = 50, and weights 1 and −1 (sum 0) give ±1 000 000.
    const Case cases[] = {
        {{0.28, 0.28, 0.14, 0.14, 0.1, 0.06}, {28, 28, 14, 14, 10, 6}},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {{0.125, 0.875, 0, 0, 0, 0}, {13, 88, 0, 0, 0, 0}},
        {{1, 1, 1, 0, 0, 0}, {33, 33, 33, 0, 0, 0}},
        {{0.00005, 0, 0, 0, 0, 0}, {50, 0, 0, 0, 0, 0}},         // sum raised to 0.0001
        {{-0.125, 1.125, 0, 0, 0, 0}, {-13, 113, 0, 0, 0, 0}},   // -12.5 → -13
        {{1, -1, 0, 0, 0, 0}, {1000000, -1000000, 0, 0, 0, 0}},  // zero sum divides by 0.0001
    };
    for (const Case& c : cases) {
        ScoreSettings s;
        s.sharpnessWeight = c.weights[0];
        s.openEyesWeight = c.weights[1];
        s.smileWeight = c.weights[2];
        s.captureQualityWeight = c.weights[3];
        s.lookingWeight = c.weights[4];
        s.poseWeight = c.weights[5];
        // Each getter computes its own percentage from all six weights, so the order here must
        // match the order of the fields in `percents`.
        const std::array<std::int64_t, 6> got{s.sharpnessPercent(), s.openEyesPercent(),
                                              s.smilePercent(),     s.captureQualityPercent(),
                                              s.lookingPercent(),   s.posePercent()};
        EXPECT_EQ(got, c.percents) << c.weights[0] << " " << c.weights[1];
    }
}

// Percentages beyond the 64-bit range saturate at the int64 limits rather than wrapping. Results
// that are not a number come out as 0.
TEST(AnalysisSettings, WeightPercentagesSurviveAbsurdWeights) {
    const double inf = std::numeric_limits<double>::infinity();
    ScoreSettings s;
    // −1e300 / 0.0001 × 100 = −1e306, far below the int64 minimum, so the result clamps to
    // `min()`.
    s.sharpnessWeight = -1e300;  // sum ≤ 0.0001: p = -1e306, beyond the 64-bit range
    EXPECT_EQ(s.sharpnessPercent(), std::numeric_limits<std::int64_t>::min());
    s.sharpnessWeight = 1e300;
    s.openEyesWeight = -1e300;  // sum 0: p = 1e306
    EXPECT_EQ(s.sharpnessPercent(), std::numeric_limits<std::int64_t>::max());
    s.sharpnessWeight = inf;
    s.openEyesWeight = 0;
    EXPECT_EQ(s.sharpnessPercent(), 0);  // inf / inf
    // A NaN weight makes the sum NaN, so the open-eyes percentage is NaN and is reported as 0.
    s.openEyesWeight = std::nan("");
    EXPECT_EQ(s.openEyesPercent(), 0);
}

// The two counts split the lessons by their `isClosed` flag. An empty list gives 0 for both.
TEST(AnalysisSettings, LessonCounts) {
    ClosedEyesSettings s;
    EXPECT_EQ(s.openLessons(), 0);
    EXPECT_EQ(s.closedLessons(), 0);
    s.lessons = {lesson(false), lesson(true), lesson(false)};
    EXPECT_EQ(s.openLessons(), 2);
    EXPECT_EQ(s.closedLessons(), 1);
}

// Only the exact lowercase words are accepted. Different case, surrounding spaces, an empty string
// or a similar word all give no value instead of a guess.
TEST(AnalysisSettings, ExportModeFromTextIsExact) {
    EXPECT_EQ(exportModeFromText(QStringLiteral("copy")), ExportMode::copy);
    EXPECT_EQ(exportModeFromText(QStringLiteral("move")), ExportMode::move);
    for (const char* text : {"Copy", "MOVE", "", "mover", " copy"})
        EXPECT_FALSE(exportModeFromText(QString::fromUtf8(text)).has_value()) << text;
    EXPECT_EQ(exportModeText(ExportMode::move), QStringLiteral("move"));
    // The list order is copy, then move.
    EXPECT_EQ(allExportModes(), (std::vector<ExportMode>{ExportMode::copy, ExportMode::move}));
}

}  // namespace
