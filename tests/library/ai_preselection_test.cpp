// The AI pre-selection: stored options, eligibility, group rules, the best
// photo, and the run and promotion on the model.

#include <gtest/gtest.h>
#include <QSettings>
#include <cmath>
#include <functional>
#include <limits>

#include "library/ai_preselection.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library_test_support.h"
#include "model_test_access.h"

using library_test::makeGroup;
using library_test::row;

namespace {

// The QSettings key where AIPreselectOptions are stored. Tests that touch it remove it first and
// last, so one run does not leak into the next.
const QString kKey = QStringLiteral("aiPreselectOptions");

// An analysed photo with one face that every default rule accepts.
PhotoItem analysed(const QString& name, double score = 0.6) {
    PhotoItem p = row(name);
    ImageAnalysis analysis;
    analysis.id = p.id;
    analysis.faces.push_back(FaceMeasurement{});
    p.analysis = analysis;
    p.expression = PhotoExpression::smiling;
    p.combinedScore = score;
    return p;
}

// Follows the order of rows, not of the set, so the comparison is stable. chopped(4) drops ".jpg",
// turning "p4.jpg" into "p4".
QStringList names(const std::vector<PhotoItem>& rows, const QSet<QUuid>& ids) {
    QStringList out;
    for (const PhotoItem& p : rows)
        if (ids.contains(p.id)) out << FileUrl::lastPathComponent(p.url).chopped(4);  // without ".jpg"
    return out;
}

}  // namespace

TEST(AIPreselectOptionsTest, StoredOptionsRoundTripAndBadOnesGiveTheDefaults) {
    // With nothing stored, load gives the defaults.
    QSettings().remove(kKey);
    EXPECT_EQ(AIPreselectOptions::load(), AIPreselectOptions::defaults());

    AIPreselectOptions changed;
    changed.skipClosedEyes = false;
    changed.requirePeople = true;
    changed.replaceExisting = false;
    changed.minScore = 0.55;
    AIPreselectOptions::save(changed);
    EXPECT_EQ(AIPreselectOptions::load(), changed);

    AIPreselectOptions broken = changed;
    broken.minScore = std::numeric_limits<double>::quiet_NaN();
    // NaN cannot be encoded, so save stores nothing and load still returns the previous options.
    AIPreselectOptions::save(broken);  // cannot be encoded: nothing stored
    EXPECT_EQ(AIPreselectOptions::load(), changed);

    const QByteArray good = *changed.encode();
    // Two bad inputs are derived from a real encoding: one lacking a field, and one with a number
    // written as a string.
    QByteArray lacking = good;
    lacking.replace("\"requireSmile\":false,", "");
    QByteArray mistyped = good;
    mistyped.replace("\"minScore\":0.55", "\"minScore\":\"0.55\"");
    for (const QByteArray& bad : {lacking, mistyped, QByteArray("{}"), QByteArray("not json")}) {
        // Guards that each replace actually changed something; otherwise the case would only
        // retest the good bytes.
        ASSERT_NE(bad, good);
        QSettings().setValue(kKey, bad);
        // Every bad value is expected to load as the defaults and to remain stored unchanged.
        EXPECT_EQ(AIPreselectOptions::load(), AIPreselectOptions::defaults()) << bad.toStdString();
        EXPECT_EQ(QSettings().value(kKey).toByteArray(), bad);  // left as it is
    }
    QSettings().remove(kKey);
}

TEST(AIPreselectRulesTest, Eligibility) {
    AIPreselectOptions defaults;
    AIPreselectOptions half;
    half.minScore = 0.50;
    AIPreselectOptions smileOnly;
    smileOnly.requireSmile = true;
    AIPreselectOptions smileAny = smileOnly;
    smileAny.skipUnwanted = false;
    AIPreselectOptions people;
    people.requirePeople = true;
    AIPreselectOptions strict;
    // strict turns on the four optional skips that the defaults leave off, as the allowed and
    // skipped pairs below show.
    strict.skipUncertainEyes = strict.skipLookingAway = strict.skipCropped = strict.skipTilted = true;

    struct Case {
        const char* name;
        std::function<void(PhotoItem&)> make;
        const AIPreselectOptions& options;
        bool eligible;
    };
    // Against a minimum of 0.50, 0.49995 is expected to pass as within tolerance while 0.4998
    // fails, so the tolerance lies between 0.00005 and 0.0002.
    const Case cases[] = {
        {"plain", [](PhotoItem&) {}, defaults, true},
        {"analysing", [](PhotoItem& p) { p.isAnalyzing = true; }, defaults, false},
        {"failed", [](PhotoItem& p) { p.analysisError = QStringLiteral("x"); }, defaults, false},
        {"notAnalysed", [](PhotoItem& p) { p.analysis.reset(); }, defaults, false},
        {"rejected", [](PhotoItem& p) { p.isRejected = true; }, defaults, false},
        {"justBelowWithinTolerance", [](PhotoItem& p) { p.combinedScore = 0.49995; }, half, true},
        {"below", [](PhotoItem& p) { p.combinedScore = 0.4998; }, half, false},
        {"closedEyes", [](PhotoItem& p) { p.hasClosedEyes = true; }, defaults, false},
        {"uncertainEyesAllowed", [](PhotoItem& p) { p.hasUncertainEyes = true; }, defaults, true},
        {"uncertainEyesSkipped", [](PhotoItem& p) { p.hasUncertainEyes = true; }, strict, false},
        {"outOfFocus", [](PhotoItem& p) { p.isOutOfFocus = true; }, defaults, false},
        {"dark", [](PhotoItem& p) { p.isTooDark = true; }, defaults, false},
        {"bright", [](PhotoItem& p) { p.isTooBright = true; }, defaults, false},
        {"awayAllowed", [](PhotoItem& p) { p.hasLookingAway = true; }, defaults, true},
        {"awaySkipped", [](PhotoItem& p) { p.hasLookingAway = true; }, strict, false},
        {"croppedSkipped", [](PhotoItem& p) { p.hasCroppedFace = true; }, strict, false},
        {"tiltedSkipped", [](PhotoItem& p) { p.isTilted = true; }, strict, false},
        {"mixedUnwanted", [](PhotoItem& p) { p.expression = PhotoExpression::mixed; }, defaults, false},
        {"smileOnlySmiling", [](PhotoItem&) {}, smileOnly, true},
        {"smileOnlyMixed", [](PhotoItem& p) { p.expression = PhotoExpression::mixed; }, smileOnly, false},
        {"smileAnyMixed", [](PhotoItem& p) { p.expression = PhotoExpression::mixed; }, smileAny, true},
        {"smileAnyNeutral", [](PhotoItem& p) { p.expression = PhotoExpression::neutral; }, smileAny, false},
        {"noFace", [](PhotoItem& p) { p.analysis->faces.clear(); }, people, false},
        {"noFaceAllowed", [](PhotoItem& p) { p.analysis->faces.clear(); }, defaults, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh analysed photo, so no change carries over to the next
        // case.
        PhotoItem p = analysed(QStringLiteral("p.jpg"));
        c.make(p);
        EXPECT_EQ(AIPreselect::isEligible(p, c.options), c.eligible) << c.name;
    }
}

TEST(AIPreselectRulesTest, BestPrefersScoreThenKeyPhotoThenTheLaterName) {
    // An empty list has no best photo.
    EXPECT_EQ(AIPreselect::best({}), std::nullopt);
    PhotoItem nine = analysed(QStringLiteral("IMG_9.jpg"), 0.7);
    PhotoItem ten = analysed(QStringLiteral("IMG_10.jpg"), 0.7);
    PhotoItem high = analysed(QStringLiteral("IMG_1.jpg"), 0.8);
    PhotoItem key = analysed(QStringLiteral("IMG_2.jpg"), 0.7);
    key.isKeyPhoto = true;
    PhotoItem twin = nine;
    twin.id = QUuid::createUuid();
    PhotoItem nan = analysed(QStringLiteral("IMG_99.jpg"), std::nan(""));

    // With equal scores of 0.7, IMG_10 wins over IMG_9 in either order, so names compare by their
    // numbers rather than character by character.
    EXPECT_EQ(AIPreselect::best({ten, nine})->id, ten.id);
    EXPECT_EQ(AIPreselect::best({nine, ten})->id, ten.id);
    // Among equal scores the key photo wins, but a higher score still beats it.
    EXPECT_EQ(AIPreselect::best({nine, key, ten})->id, key.id);
    EXPECT_EQ(AIPreselect::best({key, high})->id, high.id);
    // twin has the same name and score as nine, so the earlier of the two stays.
    EXPECT_EQ(AIPreselect::best({nine, twin})->id, nine.id);  // equal names: the earlier stays
    // A NaN score loses to nine when it comes second, yet when it comes first it is kept against
    // 0.8.
    EXPECT_EQ(AIPreselect::best({nine, nan})->id, nine.id);
    EXPECT_EQ(AIPreselect::best({nan, high})->id, nan.id);
}

TEST(AIPreselectRulesTest, GroupsAreDecidedOnlyByTheirBestEligibleMember) {
    std::vector<PhotoItem> rows;
    // Scores are 0.4 + 0.05·i: p1 0.45 up to p8 0.80, so p4 0.60, p5 0.65, p6 0.70 and p7 0.75.
    for (int i = 1; i <= 8; ++i) rows.push_back(analysed(QStringLiteral("p%1.jpg").arg(i), 0.4 + 0.05 * i));
    auto ptr = [&](int i) { return &rows[static_cast<std::size_t>(i - 1)]; };
    // Burst p1..p5 (p5 best but closed eyes); duplicate p5 p6; solo p7, p8 (rejected).
    ptr(5)->hasClosedEyes = true;
    ptr(8)->isRejected = true;
    const PhotoGroup burst = makeGroup(PhotoGroupKind::burst, {ptr(1), ptr(2), ptr(3), ptr(4), ptr(5)});
    PhotoGroup duplicate;
    duplicate.id = QUuid::createUuid();
    duplicate.kind = PhotoGroupKind::duplicate;
    // The third id matches no row and is expected to be ignored.
    duplicate.photoIDs = {ptr(5)->id, ptr(6)->id, QUuid::createUuid()};

    struct Case {
        const char* name;
        std::function<void(AIPreselectOptions&)> set;
        const char* picked;
    };
    // By default the burst yields p4, its best eligible member, since p5 has closed eyes. The
    // duplicate yields p6, p7 stands alone and p8 is rejected. Judging the burst one by one adds
    // p1 to p3, which puts the default minimum at or below 0.45. At 0.72 only p7 remains; at 0.66
    // no burst member qualifies while p6 at 0.70 still does.
    const Case cases[] = {
        {"defaults", [](AIPreselectOptions&) {}, "p4 p6 p7"},
        {"burstsJudgedOneByOne", [](AIPreselectOptions& o) { o.keepBestBurst = false; }, "p1 p2 p3 p4 p6 p7"},
        {"noGroupRule", [](AIPreselectOptions& o) { o.keepBestBurst = o.keepBestDuplicate = false; },
         "p1 p2 p3 p4 p6 p7"},
        {"highMinimum", [](AIPreselectOptions& o) { o.minScore = 0.72; }, "p7"},
        {"noneEligibleInTheBurst", [](AIPreselectOptions& o) { o.minScore = 0.66; }, "p6 p7"},
    };
    for (const Case& c : cases) {
        AIPreselectOptions options;
        c.set(options);
        const QSet<QUuid> picks = AIPreselect::select(rows, {burst, duplicate}, options);
        EXPECT_EQ(names(rows, picks), QString::fromLatin1(c.picked).split(QLatin1Char(' '))) << c.name;
    }
    // p5 is in the handled burst and in a duplicate group whose rule is off: only the burst decides.
    ptr(5)->hasClosedEyes = false;
    AIPreselectOptions noDuplicates;
    noDuplicates.keepBestDuplicate = false;
    EXPECT_EQ(names(rows, AIPreselect::select(rows, {burst, duplicate}, noDuplicates)),
              QString::fromLatin1("p5 p6 p7").split(QLatin1Char(' ')));

    rows[0].isAnalyzing = true;
    rows[1].analysisError = QStringLiteral("x");
    rows[2].analysis.reset();
    // Of the eight rows, the analysing, failed and unanalysed ones are not counted, leaving 5.
    EXPECT_EQ(AIPreselect::analysedCount(rows), 5);
}

TEST(AIPreselectRunTest, RunMarksThePicksShowsThemAndStoresTheOptions) {
    QSettings().remove(kKey);
    LibraryModel model;
    PhotoItem good = analysed(QStringLiteral("good.jpg"));
    PhotoItem dark = analysed(QStringLiteral("dark.jpg"));
    dark.isTooDark = true;
    // A pick made by the user, not by the AI, which a run that does not replace is expected to
    // keep.
    dark.isPicked = true;  // the user's own pick
    PhotoItem fine = analysed(QStringLiteral("fine.jpg"));
    LibraryModelTestAccess::setItems(model, {dark, good, fine});
    // Selection and export status are set beforehand so the run's effect on them can be checked.
    model.setSelection(dark.id);
    model.setExportStatus(QStringLiteral("antes"));

    AIPreselectOptions add;
    add.replaceExisting = false;
    // good and fine pass while dark is too dark. The run is expected to store its options, switch
    // to the AI filter and select the first pick. It should also clear the export status and leave
    // one undo entry. pickedCount 3 counts dark's own pick plus the two AI picks.
    model.runAIPreselect(add);
    EXPECT_EQ(AIPreselectOptions::load(), add);
    EXPECT_EQ(model.filter(), PhotoFilter::aiPicked);
    EXPECT_EQ(model.selection(), good.id);
    EXPECT_EQ(model.preselectStatus(),
              QStringLiteral("IA marcou 2 foto(s). Nada foi copiado para pasta — revise nesta lista."));
    EXPECT_EQ(model.exportStatus(), std::nullopt);
    EXPECT_TRUE(model.items()[0].isPicked);  // kept: not replacing
    EXPECT_FALSE(model.items()[0].isAIPicked);
    EXPECT_EQ(model.pickedCount(), 3);
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).size(), 1u);

    // A second run replaces the first one's AI picks; replacing also drops the own pick.
    AIPreselectOptions replace;
    // 0.7 is above the 0.6 every photo scores, so nothing qualifies.
    replace.minScore = 0.7;
    model.runAIPreselect(replace);
    EXPECT_EQ(model.filterCounts().aiPicked, 0);
    EXPECT_EQ(model.pickedCount(), 0);
    EXPECT_EQ(model.selection(), good.id);  // nothing to show: the selection stays
    EXPECT_EQ(model.preselectStatus(), QStringLiteral("A IA não marcou nenhuma foto com esses critérios."));
    // Undo restores the previous run's two AI picks.
    model.undoLastMark();
    EXPECT_EQ(model.filterCounts().aiPicked, 2);
    QSettings().remove(kKey);
}

TEST(AIPreselectRunTest, PromoteMovesAIPicksIntoThePreselection) {
    LibraryModel model;
    PhotoItem a = analysed(QStringLiteral("a.jpg"));
    PhotoItem b = analysed(QStringLiteral("b.jpg"));
    LibraryModelTestAccess::setItems(model, {a, b});
    // With no AI picks, promoting still switches to the picked filter and reports zero, but
    // records no undo entry.
    model.promoteAIPicks();
    EXPECT_TRUE(LibraryModelTestAccess::undoStack(model).empty());
    EXPECT_EQ(model.filter(), PhotoFilter::picked);
    EXPECT_EQ(model.preselectStatus(),
              QStringLiteral("0 foto(s) da IA foram para a pré-seleção. Ainda nada foi copiado para pasta."));

    a.isAIPicked = true;
    a.isRejected = true;  // rejected after the run: picked and still rejected
    b.isAIPicked = true;
    b.isPicked = true;
    LibraryModelTestAccess::setItems(model, {a, b});
    // a becomes picked and stays rejected. The single undo entry holds one element while the
    // status counts both AI picks.
    model.promoteAIPicks();
    EXPECT_TRUE(model.items()[0].isPicked);
    EXPECT_TRUE(model.items()[0].isRejected);
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).size(), 1u);
    EXPECT_EQ(LibraryModelTestAccess::undoStack(model).back().size(), 1);
    EXPECT_EQ(model.preselectStatus(),
              QStringLiteral("2 foto(s) da IA foram para a pré-seleção. Ainda nada foi copiado para pasta."));
}
