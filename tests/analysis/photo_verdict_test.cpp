/*
 * Tests PhotoVerdict, which turns one PhotoItem row into a percent score, a title, an overall
 * level, a summary sentence and a list of check lines. The lines come in a fixed order: focus,
 * exposure, horizon, eyes, then gaze, framing and expression only when they apply, and duplicate
 * last. Most issues are read from the row's flags, not from the analysis, so tests flip flags on
 * cleanRow's baseline and compare the flattened output of lines(). The eyes line also looks at the
 * analysed faces and the eye state, which is why some tests re-derive flags with PhotoFlags.
 */
#include <cmath>
#include <limits>

#include "analysis/photo_flags.h"
#include "analysis/photo_item.h"
#include "analysis/photo_verdict.h"
#include "analysis_test_support.h"

namespace {

class PhotoVerdictTest : public SettingsTest {};

using Level = PhotoVerdict::Level;

// A fully analysed, sharp, well-exposed row with one open-eyed face.
PhotoItem cleanRow(double score = 0.8) {
    // Takes the eye state from PhotoFlags::derive so that the row agrees with its analysis, as the
    // verdict expects.
    PhotoItem item;
    item.id = QUuid::createUuid();
    item.isAnalyzing = false;
    item.analysis = analysisWith({openFace()});
    const PhotoFlags f = PhotoFlags::derive(*item.analysis);
    item.photoEyeState = f.photoEyeState;
    item.combinedScore = score;
    return item;
}

// Flattens the checks into tuples so whole line lists can be compared with EXPECT_EQ.
std::vector<std::tuple<QString, QString, Level>> lines(const PhotoVerdict& v) {
    std::vector<std::tuple<QString, QString, Level>> out;
    for (const auto& c : v.checks) out.emplace_back(c.id, c.value, c.level);
    return out;
}

// Builds one expected check line from UTF-8 literals, since the ids and values are Portuguese text
// with accents.
const std::tuple<QString, QString, Level> line(const char* id, const char* value, Level level) {
    return {QString::fromUtf8(id), QString::fromUtf8(value), level};
}

}  // namespace

// A row with no issue flags: all checks good except the unmeasured horizon, with the default score
// of 0.8 giving 80.
TEST_F(PhotoVerdictTest, CleanPhoto) {
    PhotoItem item = cleanRow();
    PhotoVerdict v(item);
    EXPECT_EQ(v.score, 80);
    EXPECT_EQ(v.title, QStringLiteral("Ótima"));
    EXPECT_EQ(v.level, Level::good);
    EXPECT_EQ(v.summary, QStringLiteral("Nítida e bem exposta."));
    EXPECT_EQ(
        lines(v),
        (std::vector{line("Foco", "nítida", Level::good), line("Exposição", "equilibrada", Level::good),
                     line("Horizonte", "não medido", Level::neutral), line("Olhos", "abertos", Level::good),
                     line("Duplicata", "nenhuma", Level::good)}));
    // A horizon of 1.5 degrees with isTilted unset shows as straight, so measuring the horizon
    // alone is no issue.
    item.analysis->horizonDegrees = 1.5;
    // Index 2 is the horizon line in the fixed order.
    EXPECT_EQ(std::get<1>(lines(PhotoVerdict(item))[2]), QStringLiteral("reto"));
}

// Converts a 0–1 score to a percent, rounding halves away from zero and clamping to 0–100, with
// NaN giving 0; for example 0.745 gives 75 and 0.005 gives 1.
TEST(PhotoVerdictScore, RoundsHalfAwayAndLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {0.745, 75}, {0.744, 74}, {0.8, 80}, {1.37, 100},  {-0.2, 0},   {0.005, 1},
        {nan, 0},    {inf, 100},  {-inf, 0}, {1e300, 100}, {-1e300, 0},
    };
    for (const auto& [score, expected] : cases)
        EXPECT_EQ(PhotoVerdict::percentScore(score), expected) << score;
}

// The score sets the title when no flag is raised: 74.5 rounds to 75 and gives Ótima, 74.4 gives
// Boa.
TEST_F(PhotoVerdictTest, TitlesFollowScoreAndFlags) {
    EXPECT_EQ(PhotoVerdict(cleanRow(0.745)).title, QStringLiteral("Ótima"));
    EXPECT_EQ(PhotoVerdict(cleanRow(0.744)).title, QStringLiteral("Boa"));

    // An out-of-focus flag makes the title bad even at a score of 0.9.
    PhotoItem blurry = cleanRow(0.9);
    blurry.isOutOfFocus = true;
    PhotoVerdict v(blurry);
    EXPECT_EQ(v.title, QStringLiteral("Com problema"));
    EXPECT_EQ(v.level, Level::bad);
    EXPECT_EQ(v.summary, QStringLiteral("Fora de foco."));
    EXPECT_EQ(lines(v)[0], line("Foco", "fora de foco", Level::bad));

    // Blinking needs both the closed-eyes flag and the mixed eye state; the state alone decides
    // the wording of the eyes line and the summary.
    PhotoItem blinking = cleanRow();
    blinking.hasClosedEyes = true;
    blinking.photoEyeState = PhotoEyeState::mixed;
    v = PhotoVerdict(blinking);
    EXPECT_EQ(v.title, QStringLiteral("Com problema"));
    EXPECT_EQ(lines(v)[3], line("Olhos", "alguém piscando", Level::bad));
    EXPECT_EQ(v.summary, QStringLiteral("Alguém piscando."));

    // The same flag with the closed state changes only the summary wording.
    PhotoItem closed = blinking;
    closed.photoEyeState = PhotoEyeState::closed;
    EXPECT_EQ(PhotoVerdict(closed).summary, QStringLiteral("Olhos fechados."));

    // Uncertain eyes are a warning, not a problem: the title is Atenção and the level is warn.
    PhotoItem unsure = cleanRow();
    unsure.hasUncertainEyes = true;
    v = PhotoVerdict(unsure);
    EXPECT_EQ(v.title, QStringLiteral("Atenção"));
    EXPECT_EQ(v.level, Level::warn);
    EXPECT_EQ(lines(v)[3], line("Olhos", "incertos", Level::warn));
}

// Whenever no eye gets a reading, the eyes line says there is no reading and is neutral, and the
// title and summary stay clean.
TEST_F(PhotoVerdictTest, EyesNeverReadSayNoReading) {
    // A face with no measured eye.
    const FaceMeasurement noEyes = face({});  // too small or turned: no eye was measured
    // Two eye measurements on a face whose confidence of 0.3 the case below names as under the
    // confidence gate.
    const FaceMeasurement unsure = face({eye(0.32), eye(0.32, true, EyeSide::right)}, 0.3f);
    struct Case {
        const char* what;
        std::vector<FaceMeasurement> faces;
        bool landmarksReliable;
        bool labelledOpen;
        const char* value;
        Level level;
    };
    const std::vector<Case> cases = {
        {"faces whose eyes were not measured", {noEyes, noEyes}, true, false, "sem leitura", Level::neutral},
        {"faces under the confidence gate", {unsure}, true, false, "sem leitura", Level::neutral},
        {"eyelids not reliable", {openFace()}, false, false, "sem leitura", Level::neutral},
        {"one face read open beside unread ones",
         {noEyes, openFace(), unsure},
         true,
         false,
         "abertos",
         Level::good},
        {"the user's label says open", {noEyes}, true, true, "abertos", Level::good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoItem item = cleanRow();
        item.analysis = analysisWith(c.faces);
        item.analysis->sharpness.landmarksReliable = c.landmarksReliable;
        // When the case is labelled open, the settings map this photo's local file path to false
        // among the closed-eye overrides.
        withSettings([&](AnalysisSettings& s) {
            if (c.labelledOpen) s.closedEyes.overrides = {{item.analysis->url.toLocalFile(), false}};
        });
        // The flags are derived after the settings change, so that a label override takes effect
        // on the row.
        const PhotoFlags f = PhotoFlags::derive(*item.analysis);
        item.photoEyeState = f.photoEyeState;
        item.hasClosedEyes = f.hasClosedEyes;
        item.hasUncertainEyes = f.hasUncertainEyes;
        const PhotoVerdict v(item);
        EXPECT_EQ(lines(v)[3], line("Olhos", c.value, c.level));
        // Eyes without a reading are no issue.
        EXPECT_EQ(v.title, QStringLiteral("Ótima"));
        EXPECT_EQ(v.summary, QStringLiteral("Nítida e bem exposta."));
    }
}

// With many flags set, the summary lists issues in the same order as the check lines, joined by
// commas.
TEST_F(PhotoVerdictTest, IssuesInOrder) {
    PhotoItem item = cleanRow();
    item.isTooDark = true;
    item.isTooBright = true;  // dark wins the exposure line
    item.isTilted = true;
    // The tilt value shows with a sign and one decimal: -6.24 becomes "-6.2°".
    item.analysis->horizonDegrees = -6.24;
    item.hasLookingAway = true;
    item.hasCroppedFace = true;
    item.expression = PhotoExpression::mixed;
    const PhotoVerdict v(item);
    EXPECT_EQ(v.title, QStringLiteral("Atenção"));
    EXPECT_EQ(v.summary,
              QStringLiteral("Muito escura, horizonte torto, alguém não olha para a câmera, rosto cortado, "
                             "expressão indesejada."));
    EXPECT_EQ(
        lines(v),
        (std::vector{
            line("Foco", "nítida", Level::good), line("Exposição", "muito escura", Level::warn),
            line("Horizonte", "torto (-6.2°)", Level::warn), line("Olhos", "abertos", Level::good),
            line("Olhar", "não olhando", Level::warn), line("Enquadramento", "rosto cortado", Level::warn),
            line("Expressão", "indesejada", Level::warn), line("Duplicata", "nenhuma", Level::good)}));

    // Bright exposure appears as "Estourada" when dark is not set; 4 degrees shows as "+4.0°".
    PhotoItem bright = cleanRow();
    bright.isTooBright = true;
    bright.isTilted = true;
    bright.analysis->horizonDegrees = 4;
    const PhotoVerdict b(bright);
    EXPECT_EQ(b.summary, QStringLiteral("Estourada, horizonte torto."));
    EXPECT_EQ(std::get<1>(lines(b)[2]), QStringLiteral("torto (+4.0°)"));
}

// A smiling expression adds a good line at index 4 and no summary issue; neutral and unknown add
// no line at all.
TEST_F(PhotoVerdictTest, ExpressionLine) {
    PhotoItem item = cleanRow();
    item.expression = PhotoExpression::smiling;
    const PhotoVerdict smiling(item);
    EXPECT_EQ(lines(smiling)[4], line("Expressão", "sorrindo", Level::good));
    EXPECT_EQ(smiling.summary, QStringLiteral("Nítida e bem exposta."));
    for (const PhotoExpression e : {PhotoExpression::neutral, PhotoExpression::unknown}) {
        item.expression = e;
        // Five lines means there is no expression line.
        EXPECT_EQ(PhotoVerdict(item).checks.size(), 5u);
    }
    item.expression = PhotoExpression::unwanted;
    EXPECT_EQ(PhotoVerdict(item).summary, QStringLiteral("Expressão indesejada."));
}

// A duplicate match or a duplicate group only makes the last line a warning; the title and summary
// ignore it.
TEST_F(PhotoVerdictTest, DuplicatesNeverCountAsIssues) {
    PhotoItem item = cleanRow();
    item.duplicateMatch = DuplicateMatch{QUuid::createUuid(), QStringLiteral("b.jpg"), 0.2f};
    PhotoVerdict v(item);
    EXPECT_EQ(lines(v).back(), line("Duplicata", "quase idêntica", Level::warn));
    EXPECT_EQ(v.title, QStringLiteral("Ótima"));
    EXPECT_EQ(v.summary, QStringLiteral("Nítida e bem exposta."));
    // A distance of 0.12 reads as identical where 0.2 read as nearly identical.
    item.duplicateMatch->distance = 0.12f;
    EXPECT_EQ(std::get<1>(lines(PhotoVerdict(item)).back()), QStringLiteral("idêntica"));
    item.duplicateMatch.reset();
    // Without a match, membership in a duplicate group still gives a warning line.
    item.groupKind = PhotoGroupKind::duplicate;
    EXPECT_EQ(lines(PhotoVerdict(item)).back(), line("Duplicata", "parecida com outra", Level::warn));
}

// The best-of-scene clause is added only for a key photo of a group whose count is given and above
// 1; a count of 1 or no count leaves the summary plain.
TEST_F(PhotoVerdictTest, BestOfTheSceneClause) {
    PhotoItem item = cleanRow();
    item.isKeyPhoto = true;
    item.groupKind = PhotoGroupKind::burst;
    EXPECT_EQ(PhotoVerdict(item, 4).summary,
              QStringLiteral("Nítida e bem exposta e a melhor das 4 desta cena."));
    EXPECT_EQ(PhotoVerdict(item, 1).summary, QStringLiteral("Nítida e bem exposta."));
    EXPECT_EQ(PhotoVerdict(item).summary, QStringLiteral("Nítida e bem exposta."));
    item.isKeyPhoto = false;
    EXPECT_EQ(PhotoVerdict(item, 4).summary, QStringLiteral("Nítida e bem exposta."));
}

// A default row: score 0 gives the title Boa, no flags give the clean summary, and missing
// analysis gives "não medido" and "sem rostos".
TEST_F(PhotoVerdictTest, RowsWithoutAnalysisOrFaces) {
    PhotoItem pending;  // still being analysed
    PhotoVerdict v(pending);
    EXPECT_EQ(v.score, 0);
    EXPECT_EQ(v.title, QStringLiteral("Boa"));
    EXPECT_EQ(v.summary, QStringLiteral("Nítida e bem exposta."));
    EXPECT_EQ(lines(v)[2], line("Horizonte", "não medido", Level::neutral));
    EXPECT_EQ(lines(v)[3], line("Olhos", "sem rostos", Level::neutral));

    // A user label says closed on a photo without faces: no eye issue, but the row flag decides the title.
    PhotoItem labelled = cleanRow();
    // Removing the faces while keeping the closed flag shows the split: the eyes line reads the
    // faces and the title reads the flag.
    labelled.analysis->faces.clear();
    labelled.hasClosedEyes = true;
    labelled.photoEyeState = PhotoEyeState::closed;
    v = PhotoVerdict(labelled);
    EXPECT_EQ(lines(v)[3], line("Olhos", "sem rostos", Level::neutral));
    EXPECT_EQ(v.title, QStringLiteral("Com problema"));
    EXPECT_EQ(v.level, Level::bad);
    EXPECT_EQ(v.summary, QStringLiteral("Nítida e bem exposta."));
}
