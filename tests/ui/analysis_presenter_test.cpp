/*
 * Tests how AnalysisPresenter and EyeTeachingPresenter turn photo items and analyses into the
 * Portuguese badges, table rows, face, eye and people lines, note, body state, threshold status
 * and tints the workspace shows. Photos, analyses, faces and eyes come from the workspace test
 * support builders, and each test then changes a few fields to reach one case. Most tests are
 * tables of cases compared in full. The helpers reduce presenter output to titles, or to one row's
 * value, so that order and wording are checked together.
 */
#include <gtest/gtest.h>

#include "ui/kit/system_color.h"
#include "ui/workspace/analysis_presenter.h"
#include "ui/workspace/eye_teaching_presenter.h"
#include "workspace_test_support.h"

namespace {

using namespace workspace_test;
using AnalysisPresenter::Badge;
using AnalysisPresenter::Row;

// Every test here runs under the DefaultSettings fixture from the workspace test support.
class AnalysisPresenterTest : public DefaultSettings {};

// Keeps only the titles, in order, so one comparison checks both which badges appear and their
// order.
std::vector<QString> titles(const std::vector<Badge>& badges) {
    std::vector<QString> out;
    for (const Badge& b : badges) out.push_back(b.title);
    return out;
}

// Returns the first row with that label. A missing row yields a marker that no expected value
// uses, so the comparison fails and shows the marker.
QString value(const std::vector<Row>& rows, const QString& label) {
    for (const Row& r : rows)
        if (r.label == label) return r.value;
    return QStringLiteral("<absent>");
}

TEST_F(AnalysisPresenterTest, BadgesFollowTheStateTheMarksAndTheExpression) {
    PhotoItem clean = analysedPhoto(analysis({face(true)}));
    clean.expression = PhotoExpression::smiling;

    // A profile changes no badge: the expected titles match those of `clean`.
    PhotoItem profile = clean;
    profile.hasProfile = true;

    // While analysing, the photo shows "Analisando" with its key and AI marks, but no closed-eyes
    // badge even though hasClosedEyes is set.
    PhotoItem analysing = pendingPhoto();
    analysing.isKeyPhoto = true;
    analysing.isAIPicked = true;
    analysing.hasClosedEyes = true;

    PhotoItem blinking = analysedPhoto(analysis({face(true), face(false)}));
    PhotoItem closed = analysedPhoto(analysis({face(false)}));

    // An error with no analysis still shows the duplicate group, and shows no "OK".
    PhotoItem failed = pendingPhoto();
    failed.isAnalyzing = false;
    failed.analysisError = QStringLiteral("Não consegui ler o arquivo.");
    failed.groupKind = PhotoGroupKind::duplicate;

    // The expected list below fixes the badge order, with the expression badge last.
    PhotoItem many = clean;
    many.expression = PhotoExpression::unwanted;
    many.isOutOfFocus = true;
    many.isTooDark = true;
    many.isTooBright = true;
    many.hasLookingAway = true;
    many.hasCroppedFace = true;
    many.isTilted = true;
    many.hasUncertainEyes = true;
    many.analysis->faces[0].wearingGlasses = true;
    // A duplicate match gives "Duplicata" just as the duplicate group kind does in `failed`.
    many.duplicateMatch = DuplicateMatch{QUuid::createUuid(), QStringLiteral("B.JPG"), 0.1f};

    PhotoItem neutral = clean;
    neutral.expression = PhotoExpression::neutral;
    PhotoItem mixed = clean;
    mixed.expression = PhotoExpression::mixed;

    const struct {
        const char* name;
        PhotoItem item;
        std::vector<QString> expected;
    } cases[] = {
        {"clean", clean, {"OK", "Sorrindo"}},
        {"profile", profile, {"OK", "Sorrindo"}},
        {"analysing", analysing, {"Analisando", "Melhor foto", "IA"}},
        {"one blinks", blinking, {"Alguém piscando"}},
        {"closed", closed, {"Olhos fechados"}},
        {"failed", failed, {"Duplicata"}},
        {"many",
         many,
         {"Fora de foco", "Olhos incertos", "Muito escura", "Estourada", "Não olhando", "Rosto cortado",
          "Horizonte torto", "Óculos", "Duplicata", "Expressão indesejada"}},
        {"neutral", neutral, {"OK", "Neutro"}},
        {"mixed", mixed, {"OK", "Misto"}},
    };
    for (const auto& c : cases) EXPECT_EQ(titles(AnalysisPresenter::badges(c.item)), c.expected) << c.name;

    // The expression badge is last, so back() reads its colour. Index 2 of `many` is "Muito
    // escura".
    EXPECT_EQ(AnalysisPresenter::badges(blinking)[0].color, SystemColor::red());
    EXPECT_EQ(AnalysisPresenter::badges(many).back().color, SystemColor::orange());
    EXPECT_EQ(AnalysisPresenter::badges(mixed).back().color, SystemColor::green());
    EXPECT_EQ(AnalysisPresenter::badges(neutral).back().color, SystemColor::secondary());
    EXPECT_EQ(AnalysisPresenter::badges(many)[2].color, SystemColor::indigo());
}

TEST_F(AnalysisPresenterTest, TableShowsTheTermsWithTheirWeightsAndTheMeasures) {
    ImageAnalysis a = analysis({face(true)});
    // 812.34 shows as "812.3" in the focus row, and as a sharpness term it exceeds the cap, so the
    // term reads "1.00".
    a.sharpness.laplacianVariance = 812.34;
    // The row below shows this as 98 (97.6 rounded), 12% (0.123) and 4% (0.0449). The last flag
    // adds "(rosto)", as clearing measuredOnFace later shows.
    a.exposure = {97.6, 0.123, 0.0449, false, false, true};
    const auto rows = AnalysisPresenter::measurementRows(a, AnalysisSettings::defaults().score);

    std::vector<QString> labels;
    for (const Row& r : rows) labels.push_back(r.label);
    EXPECT_EQ(labels, (std::vector<QString>{"Score", "Nitidez (28%)", "Olhos abertos (28%)", "Sorriso (14%)",
                                            "Qualidade do rosto (14%)", "Olhar (10%)", "Pose (6%)",
                                            "Expressão", "Rostos", "Olhos", "Fora de foco", "Muito escura",
                                            "Estourada", "Luminosidade", "EAR confiável", "Nitidez (foco)"}))
        << "no capture quality or horizon rows before they are measured";
    EXPECT_EQ(value(rows, "Nitidez (28%)"), "1.00") << "the term is capped at 1";
    EXPECT_EQ(value(rows, "Nitidez (foco)"), "812.3");
    EXPECT_EQ(value(rows, "Olhos abertos (28%)"), "1.00");
    EXPECT_EQ(value(rows, "Rostos"), "1");
    EXPECT_EQ(value(rows, "Olhos"), "Olhos abertos");
    EXPECT_EQ(value(rows, "Expressão"), "Sem leitura");
    EXPECT_EQ(value(rows, "Fora de foco"), "Não");
    EXPECT_EQ(value(rows, "Luminosidade"), "98 · 12% escuros · 4% claros (rosto)");
    EXPECT_EQ(value(rows, "EAR confiável"), "Sim");

    // These changes drop "(rosto)", mark the EAR row "não avaliado", and add the capture quality
    // row, shown with two decimals (0.456 to "0.46").
    a.exposure.measuredOnFace = false;
    a.sharpness.landmarksReliable = false;
    a.sharpness.captureQuality = 0.456f;
    a.sharpness.laplacianVariance = 100;
    const auto later = AnalysisPresenter::measurementRows(a, AnalysisSettings::defaults().score);
    EXPECT_EQ(value(later, "Luminosidade"), "98 · 12% escuros · 4% claros");
    EXPECT_EQ(value(later, "EAR confiável"), "Não (não avaliado)");
    EXPECT_EQ(value(later, "Qualidade do rosto"), "0.46");
    // 100 / 250 = 0.40. When the photo is blurry, the term is held to at most 70 / 250 = 0.28.
    EXPECT_EQ(value(later, "Nitidez (28%)"), "0.40") << "100 of focus.scoreCap 250";
    a.sharpness.isBlurry = true;
    EXPECT_EQ(
        value(AnalysisPresenter::measurementRows(a, AnalysisSettings::defaults().score), "Nitidez (28%)"),
        "0.28")
        << "out of focus: at most the term of focus.blurScore 70";
    // Cleared so the weight check below reads the unblurred row.
    a.sharpness.isBlurry = false;

    ScoreSettings heavy = AnalysisSettings::defaults().score;
    heavy.sharpnessWeight = 1;
    heavy.openEyesWeight = heavy.smileWeight = heavy.captureQualityWeight = heavy.lookingWeight =
        heavy.poseWeight = 0;
    // Row 0 is "Score", so row 1 is sharpness; its label carries the weight as a percentage, and
    // weight 1 gives 100%.
    EXPECT_EQ(AnalysisPresenter::measurementRows(a, heavy)[1].label, "Nitidez (100%)");
}

// The sign is always shown and one decimal is kept. 5.96 displays "+6.0°" yet is not tilted, while
// exactly ±6.0 is, so the tilt test uses the unrounded angle.
TEST_F(AnalysisPresenterTest, HorizonRowSignsOneDecimalAndMarksATiltFromTheUnroundedAngle) {
    const struct {
        double degrees;
        const char* expected;
    } cases[] = {{-7.26, "-7.3° (torto)"},
                 {-6.0, "-6.0° (torto)"},
                 {5.96, "+6.0°"},
                 {0.0, "+0.0°"},
                 {6.0, "+6.0° (torto)"}};
    for (const auto& c : cases) {
        ImageAnalysis a = analysis({});
        a.horizonDegrees = c.degrees;
        EXPECT_EQ(
            value(AnalysisPresenter::measurementRows(a, AnalysisSettings::defaults().score), "Horizonte"),
            QString::fromUtf8(c.expected))
            << c.degrees;
    }
}

TEST_F(AnalysisPresenterTest, FaceAndEyeLinesNameEveryReading) {
    ImageAnalysis a = analysis({face(true), face(false)});
    FaceMeasurement& first = a.faces[0];
    first.expression = FaceExpression::smiling;
    first.yaw = 0.0;
    first.pitch = 0.0;
    first.roll = 0.0;
    for (EyeMeasurement& e : first.eyes) e.pupilOffsetX = e.pupilOffsetY = 0.0;
    FaceMeasurement& second = a.faces[1];
    second.wearingGlasses = true;
    second.usedCloseUp = true;
    second.expression = FaceExpression::grimace;
    // A box starting at x 0 touches the left border, which adds "cortado".
    second.pixelBounds = QRectF(0, 300, 200, 240);  // against the left border
    // A yaw of 1.2 gives "perfil"; zero yaw, pitch and roll on the first face give "de frente".
    second.yaw = 1.2;

    EXPECT_EQ(AnalysisPresenter::faceLine(first, 1, a),
              "Rosto 1 · sorriso · aberto · olhando para a câmera · de frente");
    EXPECT_EQ(AnalysisPresenter::faceLine(second, 2, a),
              "Rosto 2 · careta · fechado · óculos · perfil · cortado · close-up");

    FaceMeasurement plain = face(true);
    // With no expression the face line shows "—", and unknown gaze and pose add nothing.
    EXPECT_EQ(AnalysisPresenter::faceLine(plain, 3, a), "Rosto 3 · — · aberto")
        << "no gaze or pose words when unknown";

    EXPECT_EQ(AnalysisPresenter::eyeLine(first.eyes[0], first, a.sharpness),
              "Esq EAR 0.320 · abertura: aberto · modelo: aberto, pupila visível");
    EXPECT_EQ(AnalysisPresenter::eyeLine(second.eyes[1], second, a.sharpness),
              "Dir EAR 0.080 · abertura: fechado · modelo: fechado");
    // Unreliable landmarks replace the eye verdict with "(não avaliado)" in eye lines and with
    // "sem leitura" in face lines.
    a.sharpness.landmarksReliable = false;
    EXPECT_EQ(AnalysisPresenter::eyeLine(first.eyes[1], first, a.sharpness), "Dir EAR 0.320 (não avaliado)");
    EXPECT_EQ(AnalysisPresenter::faceLine(plain, 1, a), "Rosto 1 · — · sem leitura");
}

TEST_F(AnalysisPresenterTest, EyeLinesShowWhatTheFaceVerdictWeighed) {
    // The face line's eye word, then its eye lines: each line names the eye's
    // state by the eye rule ("abertura") and the network's reading ("modelo").
    struct Case {
        const char* what;
        std::vector<EyeMeasurement> eyes;
        bool glasses;
        float confidence;
        const char* face;
        std::vector<const char*> lines;
    };
    // Eyes closed only to the network make the face "fechado" without glasses and "incerto" with
    // them. With glasses, lids at 0.15 are "incerto" by the eye rule. Confidence 0.3 gives "sem
    // leitura" everywhere.
    const std::vector<Case> cases = {
        {"lids drawn open, both closed to the network",
         {eye(0.33, false, EyeSide::left), eye(0.34, false, EyeSide::right)},
         false,
         0.9f,
         "fechado",
         {"Esq EAR 0.330 · abertura: aberto · modelo: fechado",
          "Dir EAR 0.340 · abertura: aberto · modelo: fechado"}},
        {"both closed by the eye rule, one open to the network",
         {eye(0.12, false, EyeSide::left, 0.45), eye(0.10, false, EyeSide::right)},
         false,
         0.9f,
         "fechado",
         {"Esq EAR 0.120 · abertura: fechado · modelo: aberto",
          "Dir EAR 0.100 · abertura: fechado · modelo: fechado"}},
        {"one eye closed beside an open one",
         {eye(0.08, false, EyeSide::left), eye(0.32, true, EyeSide::right, 0.0)},
         false,
         0.9f,
         "incerto",
         {"Esq EAR 0.080 · abertura: fechado · modelo: fechado",
          "Dir EAR 0.320 · abertura: aberto · modelo: aberto, pupila visível"}},
        {"glasses, closed only to the network",
         {eye(0.33, false, EyeSide::left), eye(0.34, false, EyeSide::right)},
         true,
         0.9f,
         "incerto",
         {"Esq EAR 0.330 · abertura: aberto · modelo: fechado",
          "Dir EAR 0.340 · abertura: aberto · modelo: fechado"}},
        {"glasses, lids above the glasses bar",
         {eye(0.15, false, EyeSide::left), eye(0.15, false, EyeSide::right)},
         true,
         0.9f,
         "incerto",
         {"Esq EAR 0.150 · abertura: incerto · modelo: fechado",
          "Dir EAR 0.150 · abertura: incerto · modelo: fechado"}},
        {"under the confidence gate",
         {eye(0.08, false, EyeSide::left), eye(0.08, false, EyeSide::right)},
         false,
         0.3f,
         "sem leitura",
         {"Esq EAR 0.080 · sem leitura", "Dir EAR 0.080 · sem leitura"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaceMeasurement f = face(true);
        f.eyes = c.eyes;
        f.wearingGlasses = c.glasses;
        f.confidence = c.confidence;
        const ImageAnalysis a = analysis({f});
        // Part 2 of "Rosto N · expression · eye word" is the face's eye verdict.
        EXPECT_EQ(AnalysisPresenter::faceLine(f, 1, a).split(QStringLiteral(" · ")).value(2),
                  QString::fromUtf8(c.face));
        // Guards the indexed loop below against a case whose line count does not match its eyes.
        ASSERT_EQ(f.eyes.size(), c.lines.size());
        for (std::size_t i = 0; i < f.eyes.size(); ++i)
            EXPECT_EQ(AnalysisPresenter::eyeLine(f.eyes[i], f, a.sharpness), QString::fromUtf8(c.lines[i]));
    }
}

TEST_F(AnalysisPresenterTest, PeopleRowsAndTheBlurNote) {
    PersonCluster ana{QUuid::createUuid(), "Ana", {QUuid::createUuid(), QUuid::createUuid()}, {}, 2, {}, {}};
    EXPECT_EQ(AnalysisPresenter::personLine(ana), "Ana · 2 fotos");
    // No reading, or an unknown one, gives no eye line for the person.
    EXPECT_FALSE(AnalysisPresenter::personEyes(std::nullopt));
    EXPECT_FALSE(AnalysisPresenter::personEyes(EyeState::unknown));
    EXPECT_EQ(*AnalysisPresenter::personEyes(EyeState::closed),
              (AnalysisPresenter::PersonEyes{"nesta foto: fechado", SystemColor::red()}));
    EXPECT_EQ(AnalysisPresenter::personEyes(EyeState::uncertain)->color, SystemColor::orange());

    ImageAnalysis blurry = analysis({face(false)});
    // No note while the photo is sharp; it appears once the photo is blurry and its landmarks are
    // unreliable.
    EXPECT_FALSE(AnalysisPresenter::blurryClosedEyesNote(blurry));
    blurry.sharpness.isBlurry = true;
    blurry.sharpness.landmarksReliable = false;
    EXPECT_EQ(AnalysisPresenter::blurryClosedEyesNote(blurry),
              "EAR ignorado: sem foco o landmark das pálpebras não é confiável.");
}

TEST_F(AnalysisPresenterTest, BodyShowsTheErrorFirstThenProgressThenTheAnalysis) {
    PhotoItem item = pendingPhoto();
    // A pending photo shows progress, but an error set on it wins. An analysed photo whose
    // analysis is reset shows nothing.
    EXPECT_EQ(AnalysisPresenter::body(item), AnalysisPresenter::Body::analyzing);
    item.analysisError = QStringLiteral("Erro");
    EXPECT_EQ(AnalysisPresenter::body(item), AnalysisPresenter::Body::error);
    item = analysedPhoto(analysis({}));
    EXPECT_EQ(AnalysisPresenter::body(item), AnalysisPresenter::Body::analysis);
    item.analysis.reset();
    EXPECT_EQ(AnalysisPresenter::body(item), AnalysisPresenter::Body::nothing);
}

TEST_F(AnalysisPresenterTest, EyeTeachingStatusCountsLessonsAndNamesTheThresholdInForce) {
    const PhotoItem photo = analysedPhoto(analysis({face(true)}));
    // The photo's local path is the key under which `corrected` records its override.
    const QString path = photo.url.toLocalFile();
    // Each lesson gets its own path under /x/, distinct from the photo's, so no lesson counts as a
    // correction of this photo.
    auto lesson = [](bool closed) {
        return EyeLesson{QUuid::createUuid(), QStringLiteral("/x/") + QUuid::createUuid().toString(), "x.jpg",
                         0.2, closed};
    };

    ClosedEyesSettings fresh = AnalysisSettings::defaults().closedEyes;
    ClosedEyesSettings learned = fresh;
    learned.lessons = {lesson(false), lesson(false), lesson(true), lesson(true), lesson(true)};
    // Shown to three decimals: 0.1834 reads "0.183".
    learned.learnedClosedEAR = 0.1834;
    ClosedEyesSettings manualOnly = learned;
    manualOnly.useLearnedThreshold = false;
    ClosedEyesSettings tooFew = fresh;
    // One closed lesson and no open ones is under the two of each that the explanation asks for,
    // so the manual threshold stays in force.
    tooFew.lessons = {lesson(true)};
    ClosedEyesSettings corrected = learned;
    corrected.overrides[path] = false;

    const struct {
        ClosedEyesSettings settings;
        const char* expected;
    } cases[] = {
        {fresh, "0 abertos · 0 fechados · limiar manual 0.200"},
        {learned, "2 abertos · 3 fechados · limiar aprendido 0.183"},
        {manualOnly, "2 abertos · 3 fechados · limiar manual 0.200"},
        {tooFew, "0 abertos · 1 fechados · limiar manual 0.200"},
        {corrected, "2 abertos · 3 fechados · limiar aprendido 0.183 · esta foto foi corrigida"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EyeTeachingPresenter::thresholdStatus(c.settings, photo), QString::fromUtf8(c.expected));

    EXPECT_EQ(
        EyeTeachingPresenter::explanation(fresh),
        "Marque se esta foto tem olhos abertos ou fechados. Com pelo menos 2 de cada tipo, o app ajusta o "
        "limiar sozinho.");
}

TEST_F(AnalysisPresenterTest, EyeTeachingTintsFollowThePhotosCorrection) {
    const struct {
        std::optional<bool> correction;
        QColor open, closed;
    } cases[] = {{std::nullopt, SystemColor::secondary(), SystemColor::secondary()},
                 {false, SystemColor::green(), SystemColor::secondary()},
                 {true, SystemColor::secondary(), SystemColor::red()}};
    for (const auto& c : cases) {
        // A correction tints only its own button: false makes "open" green, true makes "closed"
        // red, and none leaves both secondary.
        EXPECT_EQ(EyeTeachingPresenter::openTint(c.correction), c.open);
        EXPECT_EQ(EyeTeachingPresenter::closedTint(c.correction), c.closed);
    }

    PhotoItem photo = analysedPhoto(analysis({}));
    // Shown for any analysed photo, faces or not, but not while analysing or still pending.
    EXPECT_TRUE(EyeTeachingPresenter::isShown(photo)) << "also a photo without faces";
    photo.isAnalyzing = true;
    EXPECT_FALSE(EyeTeachingPresenter::isShown(photo));
    EXPECT_FALSE(EyeTeachingPresenter::isShown(pendingPhoto()));
}

}  // namespace
