/*
 * Checks the rules that turn eye measurements into verdicts at each level: one eye (eyeVerdict),
 * per-eye readings (eyeReadings), a face (faceEyeState), a photo (photoEyeState) and a person
 * (personEyeState). It also covers the per-file labels, the minimum EAR recorded from confident
 * faces, and how a learned closed threshold is derived from labelled lessons. Most tests first
 * change the analysis settings through withSettings and then compare verdicts against the
 * thresholds those settings produce. From the expectations, the default closed line C is 0.20 and
 * the open line O is 0.28.
 */
#include <cmath>
#include <map>

#include "analysis/face_metrics.h"
#include "analysis/photo_item.h"
#include "analysis_test_support.h"

using namespace FaceMetrics;

namespace {
class EyeStateTest : public SettingsTest {};

// One row for the single-eye rule: the lid EAR, whether the pupil is visible, whether there are
// glasses, an optional quality score and the verdict expected.
struct EyeRuleCase {
    double ear;
    bool pupil;
    bool glasses;
    std::optional<float> quality;
    EyeState expected;
};
}  // namespace

// With the defaults, 0.25 lies between C 0.20 and O 0.28, so the pupil decides. 0.15 lies under C,
// so a visible pupil only raises doubt, and the quality score settles it.
TEST_F(EyeStateTest, EyeRuleWorkedExamples) {
    const std::vector<EyeRuleCase> cases = {
        {0.25, true, false, std::nullopt, EyeState::open},        // base uncertain, pupil visible
        {0.25, true, false, 0.1f, EyeState::open},                // any quality
        {0.25, false, false, std::nullopt, EyeState::closed},     // base uncertain, no pupil
        {0.29, false, false, std::nullopt, EyeState::uncertain},  // open but close to the line, no pupil
        {0.29, false, false, 0.8f, EyeState::open},               // rescued by a good quality
        {0.15, true, false, 0.2f, EyeState::closed},              // pupil doubts, poor quality confirms
        {0.15, true, false, 0.5f, EyeState::uncertain},           // middling quality keeps the doubt
        {0.11, true, true, std::nullopt, EyeState::open},         // glasses, pupil: 0.11 ≥ 0.093
        {0.11, false, true, std::nullopt, EyeState::closed},      // glasses, no pupil: 0.11 < 0.124
        {0.15, false, true, std::nullopt, EyeState::uncertain},   // glasses, no pupil: 0.15 ≥ 0.124
        {0.40, true, false, std::nullopt, EyeState::open},
        {std::nan(""), true, false, std::nullopt,
         EyeState::open},  // NaN reads uncertain, then the pupil rule
    };
    // Every row passes confidence 0.9, which is above the gate, so only the rule is tested. The
    // streamed message names the row that failed.
    for (const auto& c : cases)
        EXPECT_EQ(eyeVerdict(c.pupil, c.quality, c.glasses, c.ear, 0.9f), c.expected)
            << "ear " << c.ear << " pupil " << c.pupil << " glasses " << c.glasses;
}

// The face confidence is compared with minConfidenceForEyes only after both are narrowed to float.
// So 0.7f clears a 0.7 setting, even though 0.7 as a double is larger.
TEST_F(EyeStateTest, ConfidenceGateIsComparedAsFloat) {
    withSettings([](AnalysisSettings& s) { s.closedEyes.minConfidenceForEyes = 0.7; });
    // 0.7 as a double is above 0.7f, but both are compared as 32-bit floats.
    EXPECT_EQ(eyeVerdict(true, std::nullopt, false, 0.4, 0.7f), EyeState::open);
    // Under the gate the verdict is unknown, whatever the EAR and pupil say.
    EXPECT_EQ(eyeVerdict(true, std::nullopt, false, 0.4, 0.69f), EyeState::unknown);
    // The face-level call applies the same float comparison.
    EXPECT_EQ(faceEyeState({eye(0.4)}, true, std::nullopt, false, 0.7f), EyeState::open);
}

TEST_F(EyeStateTest, ThresholdsFollowTheSettings) {
    // Learned threshold used only when allowed.
    withSettings([](AnalysisSettings& s) { s.closedEyes.learnedClosedEAR = 0.3; });
    // The learned 0.3 is in force, so 0.25 lies under C and, with no pupil, reads closed. From the
    // 0.20 default it would fall in the gray zone.
    EXPECT_EQ(eyeVerdict(false, std::nullopt, false, 0.25, 0.9f), EyeState::closed);
    withSettings([](AnalysisSettings& s) {
        s.closedEyes.learnedClosedEAR = 0.3;
        s.closedEyes.useLearnedThreshold = false;
    });
    // With useLearnedThreshold off, C falls back to 0.20. So 0.25 is above C, and the visible
    // pupil makes it open.
    EXPECT_EQ(eyeVerdict(true, std::nullopt, false, 0.25, 0.9f), EyeState::open);

    // Gray zone 0 behaves as 0.02: O = 0.22.
    withSettings([](AnalysisSettings& s) {
        // A gray zone of 0 is raised to 0.02, which gives O = 0.20 + 0.02 = 0.22. The pupil rule
        // is off, so the EAR alone decides.
        s.closedEyes.grayZoneWidth = 0;
        s.closedEyes.usePupil = false;
    });
    // 0.215 sits between C and O, so it is uncertain. At exactly 0.22 the next line reads open, so
    // O is inclusive.
    EXPECT_EQ(eyeVerdict(false, std::nullopt, false, 0.215, 0.9f), EyeState::uncertain);
    EXPECT_EQ(eyeVerdict(false, std::nullopt, false, 0.22, 0.9f), EyeState::open);

    // O is capped at 0.45.
    withSettings([](AnalysisSettings& s) {
        // Learned 0.36 plus a gray zone of 0.2 would put O at 0.56. The cap holds it at 0.45.
        s.closedEyes.learnedClosedEAR = 0.36;
        s.closedEyes.grayZoneWidth = 0.2;
        s.closedEyes.usePupil = false;
    });
    EXPECT_EQ(eyeVerdict(false, std::nullopt, false, 0.45, 0.9f), EyeState::open);
    EXPECT_EQ(eyeVerdict(false, std::nullopt, false, 0.449, 0.9f), EyeState::uncertain);

    // Glasses factor clamped: 1.2 behaves as 0.95 (C′ 0.19), 0.1 as 0.35 (C′ 0.07).
    withSettings([](AnalysisSettings& s) { s.closedEyes.glassesClosedEARScale = 1.2; });
    // glassesClosedEARScale 1.2 is clamped to 0.95, so C′ = 0.20 × 0.95 = 0.19. 0.185 falls under
    // it and 0.195 above.
    EXPECT_EQ(eyeVerdict(false, std::nullopt, true, 0.185, 0.9f), EyeState::closed);
    EXPECT_EQ(eyeVerdict(false, std::nullopt, true, 0.195, 0.9f), EyeState::uncertain);
    withSettings([](AnalysisSettings& s) { s.closedEyes.glassesClosedEARScale = 0.1; });
    // 0.1 is raised to 0.35, so C′ = 0.20 × 0.35 = 0.07, which puts 0.069 under it and 0.071
    // above.
    EXPECT_EQ(eyeVerdict(false, std::nullopt, true, 0.069, 0.9f), EyeState::closed);
    EXPECT_EQ(eyeVerdict(false, std::nullopt, true, 0.071, 0.9f), EyeState::uncertain);
}

namespace {
// An eye the eye-state network read open (its pupil point was recorded) but
// whose pupil does not sit well inside the outline.
EyeMeasurement openToNetwork(double ear, EyeSide side = EyeSide::left) {
    // Starts from an eye built with the network flag false. A horizontal pupil offset of 0.4 and a
    // vertical one of 0 then give the off-centre recorded pupil described above; the readings test
    // shows such an eye reports networkOpen true.
    EyeMeasurement e = eye(ear, false, side);
    e.pupilOffsetX = 0.4;
    e.pupilOffsetY = 0.0;
    return e;
}
}  // namespace

// With the pupil rule off, the face takes its worst eye, ranking closed over uncertain over open.
// The network's closed reading carries no weight, so two 0.32 lids stay open.
TEST_F(EyeStateTest, FaceStateIsTheWorstEyeWithoutThePupilRule) {
    withSettings([](AnalysisSettings& s) { s.closedEyes.usePupil = false; });
    EXPECT_EQ(faceEyeState({eye(0.32), eye(0.05, false)}, true, std::nullopt, false, 0.9f), EyeState::closed);
    EXPECT_EQ(faceEyeState({eye(0.32), eye(0.25, false)}, true, std::nullopt, false, 0.9f),
              EyeState::uncertain);
    EXPECT_EQ(faceEyeState({eye(0.05, false)}, true, std::nullopt, false, 0.9f), EyeState::closed);
    // Both eyes closed to the network but wide open by their outline.
    EXPECT_EQ(faceEyeState({eye(0.32, false), eye(0.32, false)}, true, std::nullopt, false, 0.9f),
              EyeState::open);
}

TEST_F(EyeStateTest, FaceStateWithThePupilRule) {
    struct Case {
        const char* what;
        std::vector<EyeMeasurement> eyes;
        bool glasses;
        EyeState expected;
    };
    // With the pupil rule on, two eyes the network reads closed make the face closed, whatever the
    // lid outline shows. One such eye, alone or beside an open eye, only makes the face uncertain.
    // Under glasses the network's reading no longer closes a face, and only lids under C′ 0.124
    // do.
    const std::vector<Case> cases = {
        {"both closed to the network, lids drawn open (a lowered gaze)",
         {eye(0.32, false), eye(0.30, false, EyeSide::right)},
         false,
         EyeState::closed},
        {"both closed to the network and by the outline",
         {eye(0.08, false), eye(0.08, false, EyeSide::right)},
         false,
         EyeState::closed},
        {"both closed by the rows, the network reading one open at the lid's edge",
         {openToNetwork(0.08), eye(0.08, false, EyeSide::right)},
         false,
         EyeState::closed},
        {"one eye closed beside an open one",
         {eye(0.32), eye(0.05, false, EyeSide::right)},
         false,
         EyeState::uncertain},
        {"a single eye closed to the network and by its outline",
         {eye(0.05, false)},
         false,
         EyeState::uncertain},
        {"one eye open, the other uncertain",
         {eye(0.32), eye(0.29, false, EyeSide::right)},
         false,
         EyeState::uncertain},
        {"both open", {eye(0.32), eye(0.30, true, EyeSide::right)}, false, EyeState::open},
        {"a single open eye", {eye(0.32)}, false, EyeState::open},
        {"no eyes", {}, false, EyeState::unknown},
        // Behind lenses only the glasses rows (C' = 0.124) close a face.
        {"glasses, closed only to the network (dark lenses)",
         {eye(0.32, false), eye(0.30, false, EyeSide::right)},
         true,
         EyeState::uncertain},
        {"glasses, closed to the network, lids above the glasses bar",
         {eye(0.15, false), eye(0.15, false, EyeSide::right)},
         true,
         EyeState::uncertain},
        {"glasses, closed to the network and under the glasses bar",
         {eye(0.10, false), eye(0.11, false, EyeSide::right)},
         true,
         EyeState::closed},
        {"glasses, open eyes", {eye(0.20), eye(0.22, true, EyeSide::right)}, true, EyeState::open},
    };
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/p/a.jpg"));
    // The photo enum is a separate type, so each face verdict is mapped to the photo value
    // expected for a photo with that single face.
    const std::map<EyeState, PhotoEyeState> asPhoto = {{EyeState::closed, PhotoEyeState::closed},
                                                       {EyeState::uncertain, PhotoEyeState::uncertain},
                                                       {EyeState::open, PhotoEyeState::open},
                                                       {EyeState::unknown, PhotoEyeState::unknown}};
    for (const Case& c : cases) {
        // The same cases are run again through photoEyeState with one face of confidence 0.9, to
        // show a one-face photo agrees with the face verdict.
        EXPECT_EQ(faceEyeState(c.eyes, true, std::nullopt, c.glasses, 0.9f), c.expected) << c.what;
        // The photo reads the face the same way.
        EXPECT_EQ(photoEyeState({face(c.eyes, 0.9f, c.glasses)}, true, std::nullopt, url),
                  asPhoto.at(c.expected))
            << c.what;
    }
    // The gates still come first.
    const std::vector<EyeMeasurement> shut = {eye(0.08, false), eye(0.08, false, EyeSide::right)};
    // A false second argument gives unknown, as does confidence 0.5 on the next line. Both gates
    // act before any eye rule, even for two eyes at 0.08.
    EXPECT_EQ(faceEyeState(shut, false, std::nullopt, false, 0.9f), EyeState::unknown);
    EXPECT_EQ(faceEyeState(shut, true, std::nullopt, false, 0.5f), EyeState::unknown);
}

TEST_F(EyeStateTest, TheClosedThresholdMovesFacesInAndOutOfClosed) {
    // Eyes the network reads open with the pupil at the lid's edge: the rows,
    // with the threshold in force, decide. C 0.12 gives O 0.20, C 0.30 gives O 0.38.
    const std::vector<EyeMeasurement> squint = {openToNetwork(0.23), openToNetwork(0.24, EyeSide::right)};
    // Under glasses, closed to the network: closed only under C' = C × 0.62.
    const std::vector<EyeMeasurement> shutBehindLenses = {eye(0.10, false), eye(0.10, false, EyeSide::right)};
    struct Case {
        const char* what;
        double closedEAR;
        std::optional<double> learned;
        bool useLearned;
        EyeState squint;
        EyeState behindLenses;
    };
    // C 0.12 gives O 0.20, which both squint lids (0.23, 0.24) exceed, so they read open. C 0.20
    // gives O 0.28 and closes them. Behind lenses, 0.12 × 0.62 ≈ 0.074 leaves 0.10 uncertain,
    // while 0.20 × 0.62 = 0.124 closes it. A learned value replaces the set one only when
    // useLearned is true.
    const std::vector<Case> cases = {
        {"set 0.12", 0.12, std::nullopt, true, EyeState::open, EyeState::uncertain},
        {"set 0.20", 0.20, std::nullopt, true, EyeState::closed, EyeState::closed},
        {"set 0.30", 0.30, std::nullopt, true, EyeState::closed, EyeState::closed},
        {"set 0.20, learned 0.12", 0.20, 0.12, true, EyeState::open, EyeState::uncertain},
        {"set 0.12, learned 0.20", 0.12, 0.20, true, EyeState::closed, EyeState::closed},
        {"set 0.12, learned 0.20 not allowed", 0.12, 0.20, false, EyeState::open, EyeState::uncertain},
    };
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/p/a.jpg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        withSettings([&](AnalysisSettings& s) {
            s.closedEyes.closedEAR = c.closedEAR;
            s.closedEyes.learnedClosedEAR = c.learned;
            s.closedEyes.useLearnedThreshold = c.useLearned;
        });
        EXPECT_EQ(faceEyeState(squint, true, std::nullopt, false, 0.9f), c.squint);
        EXPECT_EQ(faceEyeState(shutBehindLenses, true, std::nullopt, true, 0.9f), c.behindLenses);
        // The photo reads closed exactly when the squint face does.
        EXPECT_EQ(photoEyeState({face(squint)}, true, std::nullopt, url) == PhotoEyeState::closed,
                  c.squint == EyeState::closed);
        // A face the network reads closed on both eyes, without glasses, is closed whatever the threshold.
        EXPECT_EQ(faceEyeState({eye(0.32, false), eye(0.32, false, EyeSide::right)}, true, std::nullopt,
                               false, 0.9f),
                  EyeState::closed);
    }
}

TEST_F(EyeStateTest, ReadingsAreWhatTheFaceStateWeighs) {
    // Reduces each reading to its state and network flag, so whole vectors can be compared with a
    // single EXPECT_EQ.
    const auto readings = [](const std::vector<EyeMeasurement>& eyes, bool glasses) {
        std::vector<std::pair<EyeState, bool>> out;
        for (const EyeReading& r : eyeReadings(eyes, std::nullopt, glasses, 0.9f))
            out.emplace_back(r.state, r.networkOpen);
        return out;
    };
    using R = std::vector<std::pair<EyeState, bool>>;
    // Lids drawn open, both closed to the network: the face is closed by the network.
    EXPECT_EQ(readings({eye(0.33, false), eye(0.34, false, EyeSide::right)}, false),
              (R{{EyeState::open, false}, {EyeState::open, false}}));
    // An eye open to the network can still read closed by its rows: the 0.08 lid here.
    EXPECT_EQ(readings({eye(0.32), openToNetwork(0.08, EyeSide::right)}, false),
              (R{{EyeState::open, true}, {EyeState::closed, true}}));
    // The rows take the face's glasses, also when no eye reads open to the network.
    EXPECT_EQ(readings({eye(0.15, false), eye(0.10, false, EyeSide::right)}, true),
              (R{{EyeState::uncertain, false}, {EyeState::closed, false}}));
    // One reading per measured eye.
    EXPECT_EQ(readings({eye(0.32)}, false).size(), 1u);
    // Confidence 0.3 is under the gate, so even a 0.32 eye reads unknown.
    EXPECT_EQ(eyeReadings({eye(0.32)}, std::nullopt, false, 0.3f).front().state, EyeState::unknown);
}

TEST_F(EyeStateTest, GlassesAllowanceNeedsAnEyeTheNetworkReadsOpen) {
    const EyeMeasurement shutLeft = eye(0.15, false);
    const EyeMeasurement shutRight = eye(0.15, false, EyeSide::right);
    // Glasses alone are not enough; at least one eye must read open to the network. An empty list
    // gives false.
    EXPECT_FALSE(glassesAllowance({shutLeft, shutRight}, true));
    EXPECT_FALSE(glassesAllowance({}, true));
    EXPECT_TRUE(glassesAllowance({shutLeft, openToNetwork(0.15, EyeSide::right)}, true));
    EXPECT_TRUE(glassesAllowance({eye(0.15)}, true));
    // Without the glasses flag there is no allowance, even with an eye open to the network.
    EXPECT_FALSE(glassesAllowance({eye(0.15)}, false));

    // The rule alone (pupil rule off): a 0.15 lid line under glasses is
    // closed when no eye reads open; with an eye open to the network the
    // glasses bar (0.124) makes it uncertain.
    withSettings([](AnalysisSettings& s) { s.closedEyes.usePupil = false; });
    // There is no allowance here, so the glasses bar does not apply. Both 0.15 lids close the
    // face, and the photo follows on the next line.
    EXPECT_EQ(faceEyeState({shutLeft, shutRight}, true, std::nullopt, true, 0.9f), EyeState::closed);
    EXPECT_EQ(photoEyeState({face({shutLeft, shutRight}, 0.9f, true)}, true, std::nullopt,
                            QUrl::fromLocalFile(QStringLiteral("/p/g.jpg"))),
              PhotoEyeState::closed);
    // One eye open to the network grants the allowance. C′ 0.124 then leaves 0.15 uncertain.
    EXPECT_EQ(faceEyeState({shutLeft, openToNetwork(0.15, EyeSide::right)}, true, std::nullopt, true, 0.9f),
              EyeState::uncertain);
}

TEST_F(EyeStateTest, PhotoStateAggregatesFaces) {
    const FaceMeasurement uncertain = face({eye(0.29, false)});
    const FaceMeasurement noEyes = face({});
    // Confidence 0.3 is under the gate, so this face counts as unknown.
    const FaceMeasurement unsure = face({eye(0.05, false)}, 0.3f);  // below the gate
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/p/a.jpg"));
    struct Case {
        std::vector<FaceMeasurement> faces;
        PhotoEyeState expected;
    };
    // Open beside closed faces gives mixed. Closed outranks uncertain, and uncertain outranks
    // open. Faces with no eyes, or under the gate, are left out, and if nothing is left the photo
    // is unknown.
    const std::vector<Case> cases = {
        {{openFace(), closedFace()}, PhotoEyeState::mixed},
        {{closedFace()}, PhotoEyeState::closed},
        {{closedFace(), uncertain}, PhotoEyeState::closed},
        {{openFace(), uncertain}, PhotoEyeState::uncertain},
        {{openFace()}, PhotoEyeState::open},
        {{openFace(), noEyes}, PhotoEyeState::open},
        {{noEyes, unsure}, PhotoEyeState::unknown},
        {{}, PhotoEyeState::unknown},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(photoEyeState(cases[i].faces, true, std::nullopt, url), cases[i].expected) << "case " << i;
    // A false gate makes the photo unknown even with a closed face in it.
    EXPECT_EQ(photoEyeState({closedFace()}, false, std::nullopt, url), PhotoEyeState::unknown);
}

TEST_F(EyeStateTest, UserLabelWinsAndIsKeyedByExactPath) {
    withSettings([](AnalysisSettings& s) {
        s.closedEyes.overrides = {{QStringLiteral("/Fotos/Ana/IMG 1.jpg"), true},
                                  {QStringLiteral("/Fotos/Ana/IMG_2.jpg"), false}};
    });
    const QUrl labelled = QUrl::fromLocalFile(QStringLiteral("/Fotos/Ana/IMG 1.jpg"));
    EXPECT_EQ(eyeOverride(labelled), std::optional<bool>(true));
    // A true label makes the photo closed with the gate off and no faces, so the label is read
    // before the gate.
    EXPECT_EQ(photoEyeState({}, false, std::nullopt, labelled), PhotoEyeState::closed);
    // A false label makes the photo open despite a closed face.
    EXPECT_EQ(photoEyeState({closedFace()}, true, std::nullopt,
                            QUrl::fromLocalFile(QStringLiteral("/Fotos/Ana/IMG_2.jpg"))),
              PhotoEyeState::open);
    // The same file through another spelling of its path is not labelled.
    EXPECT_EQ(eyeOverride(QUrl::fromLocalFile(QStringLiteral("/Fotos/Ana/./IMG_2.jpg"))), std::nullopt);
    EXPECT_EQ(eyeOverride(QUrl::fromLocalFile(QStringLiteral("/fotos/ana/img_2.jpg"))), std::nullopt);
}

TEST_F(EyeStateTest, LessonRecordsTheLeastOpenEyeOfConfidentFaces) {
    FaceMeasurement shy = face({eye(0.05)}, 0.4f);
    FaceMeasurement a = face({eye(0.31), eye(0.22)});
    FaceMeasurement b = face({eye(0.27)});
    // Eyes 0.31, 0.22 and 0.27 are recorded, and 0.22 is the smallest. The 0.05 eye belongs to a
    // face at confidence 0.4, which is excluded.
    EXPECT_EQ(lessonFaces({shy, a, b}), std::optional<double>(0.22));
    // No confident face, or no face at all, gives nullopt.
    EXPECT_EQ(lessonFaces({shy}), std::nullopt);
    EXPECT_EQ(lessonFaces({}), std::nullopt);
}

// Sorts the values and takes index round(q·(n−1)), rounding halves away from zero. For {0.1, 0.2,
// 0.3, 0.4} at 0.75, 2.25 becomes 2, which gives 0.3.
TEST(EyeStateLearning, QuantileRoundsTheIndexHalfAwayFromZero) {
    const std::vector<double> four{0.4, 0.1, 0.3, 0.2};
    EXPECT_DOUBLE_EQ(quantile(four, 0.75), 0.3);  // i = round(2.25) = 2
    EXPECT_DOUBLE_EQ(quantile(four, 0.25), 0.2);  // i = round(0.75) = 1
    EXPECT_DOUBLE_EQ(quantile({0.1, 0.2}, 0.75), 0.2);
    EXPECT_DOUBLE_EQ(quantile({0.1, 0.2}, 0.25), 0.1);
    EXPECT_DOUBLE_EQ(quantile({0.1, 0.2}, 0.5), 0.2);  // 0.5 rounds up
    // An empty input gives 0.
    EXPECT_DOUBLE_EQ(quantile({}, 0.5), 0);
    // q above 1 or below 0 lands on the largest or smallest value. NaN lands on the smallest, as
    // for q = 0.
    EXPECT_DOUBLE_EQ(quantile(four, 7), 0.4);
    EXPECT_DOUBLE_EQ(quantile(four, -3), 0.1);
    EXPECT_DOUBLE_EQ(quantile(four, std::nan("")), 0.1);
}

TEST(EyeStateLearning, LearnedThreshold) {
    const auto lessons = [](std::vector<double> closed, std::vector<double> open) {
        std::vector<EyeLesson> out;
        // The last field marks the lesson as closed (true) or open (false).
        for (double e : closed) out.push_back(EyeLesson{QUuid::createUuid(), {}, {}, e, true});
        for (double e : open) out.push_back(EyeLesson{QUuid::createUuid(), {}, {}, e, false});
        return out;
    };
    // Separated classes: midpoint of the closed upper quartile and the open lower quartile.
    EXPECT_NEAR(*learnedClosedEAR(lessons({0.10, 0.12}, {0.28, 0.30}), 2), 0.20, 1e-12);
    // Overlapping classes: midpoint of the class means.
    EXPECT_NEAR(*learnedClosedEAR(lessons({0.20, 0.30}, {0.25, 0.26}), 2), 0.2525, 1e-12);
    // One closed lesson is fewer than the required minimum of 2, so there is no threshold.
    EXPECT_EQ(learnedClosedEAR(lessons({0.1}, {0.3, 0.31, 0.32}), 2), std::nullopt);
    // With a minimum of 0, even an empty list returns a value, 0.08.
    EXPECT_DOUBLE_EQ(*learnedClosedEAR({}, 0), 0.08);
    // The crossed quartiles give means of 0.51 and 0.49 and a midpoint of 0.50. The result is held
    // at 0.36.
    EXPECT_DOUBLE_EQ(*learnedClosedEAR(lessons({0.5, 0.52}, {0.48, 0.5}), 2), 0.36);
}

TEST_F(EyeStateTest, PersonEyesHaveNoMixedState) {
    PhotoItem item;
    PersonCluster person;
    // An item without analysis gives nullopt.
    EXPECT_EQ(personEyeState(person, item), std::nullopt);  // no analysis

    const FaceMeasurement open = openFace();
    const FaceMeasurement closed = closedFace();
    const FaceMeasurement stranger = openFace();
    item.analysis = analysisWith({open, closed, stranger});
    person.faceIDs = {open.id, closed.id};
    // The person's own open and closed faces give closed, never mixed. The stranger's face is not
    // counted.
    EXPECT_EQ(personEyeState(person, item), EyeState::closed);
    person.faceIDs = {stranger.id};
    EXPECT_EQ(personEyeState(person, item), EyeState::open);
    person.faceIDs = {QUuid::createUuid()};
    // Face IDs that are not in the analysis give nullopt.
    EXPECT_EQ(personEyeState(person, item), std::nullopt);
}
