/*
 * Checks the rules that turn raw measurements into photo flags: head pose from yaw, pitch and
 * roll, gaze from pupil offsets, face cropping against the image margins, the wording of duplicate
 * notes, and PhotoFlags::derive over a whole ImageAnalysis. Most tests are tables of cases built
 * with the support helpers (eye, openFace, closedFace, analysisWith) and compared with an expected
 * enum, flag or text. The fixture derives from SettingsTest, so every threshold comes from the
 * settings that fixture installs.
 */
#include "analysis/photo_flags.h"
#include "analysis_test_support.h"

namespace {

class PhotoFlagsTest : public SettingsTest {};

// Starts from eye(0.3) and overrides only the two pupil offsets, so each gaze case differs from
// the others in its offsets alone; nullopt leaves that axis unmeasured.
EyeMeasurement eyeLooking(std::optional<double> x, std::optional<double> y) {
    EyeMeasurement e = eye(0.3);
    e.pupilOffsetX = x;
    e.pupilOffsetY = y;
    return e;
}

}  // namespace

// The table pins down the priority among poses: with no angles the pose is unknown; a pitch of
// -0.28 or lower wins over roll; a yaw of magnitude 0.85 or more gives profile even with roll;
// then roll gives tilted; and of two small yaws, 0.4 is turned while 0.3 is still frontal.
TEST_F(PhotoFlagsTest, HeadPose) {
    using O = std::optional<double>;
    struct Case {
        O yaw, pitch, roll;
        HeadPose expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, HeadPose::unknown},
        {std::nullopt, -0.3, std::nullopt, HeadPose::lookingDown},
        {std::nullopt, -0.28, std::nullopt, HeadPose::lookingDown},  // boundary included
        {std::nullopt, 0.5, std::nullopt, HeadPose::frontal},        // looking up is not down
        {0.9, 0, 0.5, HeadPose::profile},                            // profile before tilted
        {-0.85, 0, 0, HeadPose::profile},
        {0.2, -0.3, 0.5, HeadPose::lookingDown},  // down before tilted
        {0, 0, -0.4, HeadPose::tilted},
        {0.4, 0, 0, HeadPose::turned},
        {0.3, 0, 0, HeadPose::frontal},
    };
    // The expected pose's raw name is streamed so that a failure shows which row broke.
    for (const Case& c : cases)
        EXPECT_EQ(FaceMeasurement::headPose(c.yaw, c.pitch, c.roll), c.expected)
            << rawValue(c.expected).toStdString();
}

// An empty eye list, or an eye without a Y offset, gives unknown rather than a guess.
TEST_F(PhotoFlagsTest, Gaze) {
    EXPECT_EQ(FaceMeasurement::gazeState({}), GazeState::unknown);
    EXPECT_EQ(FaceMeasurement::gazeState({eyeLooking(0.1, std::nullopt)}), GazeState::unknown);
    EXPECT_EQ(FaceMeasurement::gazeState({eyeLooking(0.1, 0.25)}), GazeState::atCamera);  // 0.25 ≤ 1.3 × 0.22
    // 0.29 exceeds 1.3 × 0.22 = 0.286, so this eye counts as away.
    EXPECT_EQ(FaceMeasurement::gazeState({eyeLooking(0.1, 0.29)}), GazeState::away);
    // A horizontal offset of 0.3 alone is enough for away, even with Y at 0.
    EXPECT_EQ(FaceMeasurement::gazeState({eyeLooking(0.3, 0)}), GazeState::away);
    // The mean of the eyes with offsets: (0.3 + 0.1) / 2 = 0.2.
    EXPECT_EQ(
        FaceMeasurement::gazeState({eyeLooking(0.3, 0), eyeLooking(0.1, 0), eyeLooking(std::nullopt, 5)}),
        GazeState::atCamera);
    // A NaN offset is treated as away, not as unknown.
    EXPECT_EQ(FaceMeasurement::gazeState({eyeLooking(std::nan(""), 0)}), GazeState::away);
}

// The margins are 2% of each side: 0.02 × 1000 = 20 on x and 0.02 × 500 = 10 on y, and touching
// the margin exactly already counts as cropped.
TEST_F(PhotoFlagsTest, CroppedFaces) {
    const QSizeF image(1000, 500);  // margins 20 × 10 with the default 0.02
    EXPECT_TRUE(FaceMeasurement::isCropped(QRectF(20, 100, 100, 100), image));  // min x on the margin
    EXPECT_FALSE(FaceMeasurement::isCropped(QRectF(21, 100, 100, 100), image));
    EXPECT_TRUE(FaceMeasurement::isCropped(QRectF(500, 10, 100, 100), image));   // top
    // 880 + 100 = 980 = 1000 − 20, the right margin.
    EXPECT_TRUE(FaceMeasurement::isCropped(QRectF(880, 100, 100, 100), image));  // max x = 980
    EXPECT_TRUE(FaceMeasurement::isCropped(QRectF(500, 390, 100, 100), image));  // max y = 490
    // 389 + 100 = 489 stays one pixel inside the bottom margin of 490.
    EXPECT_FALSE(FaceMeasurement::isCropped(QRectF(500, 389, 100, 100), image));
    // A box that fills an 8-pixel-wide image is expected to be reported as not cropped.
    EXPECT_FALSE(FaceMeasurement::isCropped(QRectF(0, 0, 8, 8), QSizeF(8, 500)));  // degenerate image
}

// The note's wording switches from identical to near-identical on the match distance: 0.05f and
// 0.12f give the first, 0.13f the second.
TEST_F(PhotoFlagsTest, DuplicateNoteComparesAsFloat) {
    EXPECT_EQ(ImageAnalysis::duplicateNote(
                  DuplicateMatch{QUuid::createUuid(), QStringLiteral("IMG_0412.JPG"), 0.05f}),
              QStringLiteral("Já existe uma foto idêntica: IMG_0412.JPG"));
    // 0.12f is above the double 0.12, but both sides are compared as 32-bit floats.
    EXPECT_EQ(ImageAnalysis::duplicateNote(DuplicateMatch{{}, QStringLiteral("a.jpg"), 0.12f}),
              QStringLiteral("Já existe uma foto idêntica: a.jpg"));
    EXPECT_EQ(ImageAnalysis::duplicateNote(DuplicateMatch{{}, QStringLiteral("a.jpg"), 0.13f}),
              QStringLiteral("Já existe uma foto quase idêntica: a.jpg"));
}

// Prepares three faces for the table: one with a horizontal pupil offset of 0.4 (past the 0.3 that
// the gaze test already calls away), one with a pitch of -0.5 (below the -0.28 looking-down
// bound), and one whose box starts at x = 0, inside the left margin.
TEST_F(PhotoFlagsTest, FlagTable) {
    FaceMeasurement away = openFace();
    away.eyes[0].pupilOffsetX = 0.4;
    away.eyes[0].pupilOffsetY = 0;
    FaceMeasurement down = openFace();
    down.pitch = -0.5;
    FaceMeasurement edge = openFace();
    edge.pixelBounds = QRectF(0, 300, 200, 240);

    struct Case {
        const char* name;
        std::function<void(ImageAnalysis&)> edit;
        std::function<bool(const PhotoFlags&)> holds;
    };
    const std::vector<Case> cases = {
        {"clean", [](ImageAnalysis&) {},
         [](const PhotoFlags& f) {
             // The baseline: one open face and untouched analysis must raise no flag at all and
             // report the eye state as open.
             return f.photoEyeState == PhotoEyeState::open && !f.hasClosedEyes && !f.hasUncertainEyes &&
                    !f.isOutOfFocus && !f.isTooDark && !f.isTooBright && !f.hasLookingAway && !f.hasProfile &&
                    !f.hasCroppedFace && !f.isTilted;
         }},
        {"mixed eyes", [](ImageAnalysis& a) { a.faces.push_back(closedFace()); },
         [](const PhotoFlags& f) { return f.photoEyeState == PhotoEyeState::mixed && f.hasClosedEyes; }},
        {"uncertain eyes",
         [](ImageAnalysis& a) { a.faces[0].eyes[0].pupilVisible = false, a.faces[0].eyes[0].ear = 0.29; },
         [](const PhotoFlags& f) { return f.hasUncertainEyes && !f.hasClosedEyes; }},
        {"blurry", [](ImageAnalysis& a) { a.sharpness.isBlurry = true; },
         [](const PhotoFlags& f) { return f.isOutOfFocus; }},
        {"unreliable landmarks",
         [](ImageAnalysis& a) { a.faces = {closedFace()}, a.sharpness.landmarksReliable = false; },
         [](const PhotoFlags& f) { return f.photoEyeState == PhotoEyeState::unknown && !f.hasClosedEyes; }},
        {"dark", [](ImageAnalysis& a) { a.exposure.isTooDark = true; },
         [](const PhotoFlags& f) { return f.isTooDark; }},
        {"bright", [](ImageAnalysis& a) { a.exposure.isTooBright = true; },
         [](const PhotoFlags& f) { return f.isTooBright; }},
        {"looking away", [&](ImageAnalysis& a) { a.faces.push_back(away); },
         [](const PhotoFlags& f) { return f.hasLookingAway; }},
        {"looking down counts as profile", [&](ImageAnalysis& a) { a.faces.push_back(down); },
         [](const PhotoFlags& f) { return f.hasProfile; }},
        {"cropped", [&](ImageAnalysis& a) { a.faces.push_back(edge); },
         [](const PhotoFlags& f) { return f.hasCroppedFace; }},
        {"tilted", [](ImageAnalysis& a) { a.horizonDegrees = -6; },
         [](const PhotoFlags& f) { return f.isTilted; }},
        {"level", [](ImageAnalysis& a) { a.horizonDegrees = 5.9; },
         [](const PhotoFlags& f) { return !f.isTilted; }},
        {"expression", [](ImageAnalysis& a) { a.expression = PhotoExpression::mixed; },
         [](const PhotoFlags& f) { return f.expression == PhotoExpression::mixed; }},
    };
    // Each case starts from a fresh analysis holding a single open face, so no edit leaks into the
    // next case.
    for (const Case& c : cases) {
        ImageAnalysis a = analysisWith({openFace()});
        c.edit(a);
        EXPECT_TRUE(c.holds(PhotoFlags::derive(a))) << c.name;
    }
}

// blurryClosedEyes gives true for a blurry photo with a closed-eyed face even when landmarks are
// marked unreliable, whereas derive reports the eye state as unknown in that situation.
TEST_F(PhotoFlagsTest, BlurryClosedEyesIgnoresTheLandmarkGate) {
    ImageAnalysis a = analysisWith({openFace(), closedFace()});
    EXPECT_FALSE(a.blurryClosedEyes());  // sharp
    a.sharpness.isBlurry = true;
    a.sharpness.landmarksReliable = false;
    EXPECT_TRUE(a.blurryClosedEyes());
    // Replacing the closed face with face({}) makes the answer false again.
    a.faces = {openFace(), face({})};
    EXPECT_FALSE(a.blurryClosedEyes());
}
