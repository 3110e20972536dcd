/*
 * Checks how the workspace presenters turn a photo and its optional group into the verdict block,
 * the flag label and the group texts. Each case builds photos with the workspace helpers and
 * compares the output with hand-built expectations. These cover the precedence of progress, errors
 * and the verdict, and the conditions under which the look-ahead note appears.
 */
#include <gtest/gtest.h>

#include "ui/kit/color.h"
#include "ui/kit/verdict_summary.h"
#include "ui/workspace/group_texts.h"
#include "ui/workspace/verdict_presenter.h"
#include "workspace_test_support.h"

namespace {

using namespace workspace_test;
using Kind = VerdictPresenter::VerdictBlock::Kind;

// Runs each test with the default analysis settings in effect, since a photo's flags are derived
// with the settings in effect.
class VerdictPresenterTest : public DefaultSettings {};

// Builds a group of fresh ids whose first photo is the key; size must be at least one, as front()
// on an empty vector is undefined.
PhotoGroup groupOf(PhotoGroupKind kind, int size) {
    PhotoGroup g;
    g.id = QUuid::createUuid();
    g.kind = kind;
    for (int i = 0; i < size; ++i) g.photoIDs.push_back(QUuid::createUuid());
    g.keyPhotoID = g.photoIDs.front();
    return g;
}

TEST_F(VerdictPresenterTest, BlockShowsProgressBeforeAnErrorAndAnErrorBeforeTheVerdict) {
    PhotoItem item = analysedPhoto(analysis({face(true)}));
    item.isKeyPhoto = true;
    const PhotoGroup burst = groupOf(PhotoGroupKind::burst, 5);

    const auto alone = VerdictPresenter::verdictBlock(item, nullptr);
    const auto grouped = VerdictPresenter::verdictBlock(item, &burst);
    EXPECT_EQ(alone.kind, Kind::verdict);
    // Passing the group makes the presenter build the verdict with the group's size, so the two
    // summaries differ.
    EXPECT_EQ(grouped.verdict.summary, PhotoVerdict(item, 5).summary) << "built with the group's size";
    EXPECT_EQ(alone.verdict.summary, PhotoVerdict(item).summary) << "no group size outside a group";
    EXPECT_NE(alone.verdict.summary, grouped.verdict.summary);

    // Setting an error outranks the verdict even though the analysis is still present.
    item.analysisError = QStringLiteral("Não consegui decodificar a imagem.");
    const auto failed = VerdictPresenter::verdictBlock(item, nullptr);
    EXPECT_EQ(failed.kind, Kind::error);
    EXPECT_EQ(failed.errorText, *item.analysisError);

    item.isAnalyzing = true;
    EXPECT_EQ(VerdictPresenter::verdictBlock(item, nullptr).kind, Kind::analyzing)
        << "a photo being analysed shows progress even with an older error and analysis";
}

TEST_F(VerdictPresenterTest, FlagLabelLetsARejectionWin) {
    const struct {
        bool picked, rejected;
        VerdictPresenter::FlagLabel expected;
    } cases[] = {
        {true, true, {"xmark", "Rejeitada", Color::bad()}},
        {false, true, {"xmark", "Rejeitada", Color::bad()}},
        {true, false, {"flag.fill", "Sinalizada", Color::brandGoldLight()}},
        {false, false, {"flag", "Sem bandeira", Color::textSecondary()}},
    };
    // Each case starts from a pending photo, so only the two flags vary; the first case shows a
    // rejection overriding a pick.
    for (const auto& c : cases) {
        PhotoItem item = pendingPhoto();
        item.isPicked = c.picked;
        item.isRejected = c.rejected;
        EXPECT_EQ(VerdictPresenter::flagLabel(item), c.expected) << c.picked << c.rejected;
    }
}

TEST_F(VerdictPresenterTest, RulesSeparateChecksButNeverFollowTheLast) {
    PhotoVerdict v;
    v.checks = {{"Foco", "nítida", PhotoVerdict::Level::good},
                {"Olhos", "abertos", PhotoVerdict::Level::good},
                {"Duplicata", "nenhuma", PhotoVerdict::Level::good}};
    // A rule follows index i only while a later check exists: true for 0 and 1 of three checks,
    // false for the last, past the end and with no checks.
    EXPECT_TRUE(VerdictSummary::ruleAfter(v, 0));
    EXPECT_TRUE(VerdictSummary::ruleAfter(v, 1));
    EXPECT_FALSE(VerdictSummary::ruleAfter(v, 2));
    EXPECT_FALSE(VerdictSummary::ruleAfter(v, 3));
    EXPECT_FALSE(VerdictSummary::ruleAfter(PhotoVerdict(), 0));

    EXPECT_EQ(LevelIcon::symbol(PhotoVerdict::Level::warn), "exclamationmark");
    EXPECT_EQ(LevelIcon::symbol(PhotoVerdict::Level::neutral), "minus");
    // Stars are clamped to the range 0 to 5.
    EXPECT_EQ(VerdictPresenter::clampedStar(-3), 0);
    EXPECT_EQ(VerdictPresenter::clampedStar(9), 5);
}

TEST(GroupTexts, NoteHeadingAndAdviceNameTheGroup) {
    const PhotoGroup burst = groupOf(PhotoGroupKind::burst, 5);
    const PhotoGroup pair = groupOf(PhotoGroupKind::duplicate, 2);
    PhotoItem key = pendingPhoto();
    key.isKeyPhoto = true;
    PhotoItem other = pendingPhoto();

    // No group gives no note; a key photo's note calls it the best of its burst, while other
    // photos get the group's kind and size.
    EXPECT_FALSE(GroupTexts::loupeNote(key, nullptr));
    EXPECT_EQ(GroupTexts::loupeNote(key, &burst), "Melhor da rajada · 5 fotos");
    EXPECT_EQ(GroupTexts::loupeNote(other, &pair), "Duplicata · 2 fotos");
    EXPECT_EQ(GroupTexts::loupeNote(other, &burst), "Rajada · 5 fotos");

    EXPECT_EQ(GroupTexts::panelHeading(burst), "RAJADA · 5 FOTOS");
    EXPECT_EQ(GroupTexts::panelHeading(pair), "DUPLICATA · 2 FOTOS");
    // Advice for the key photo cites the group size; for any other photo it names the group's kind
    // and points to the side-by-side comparison.
    EXPECT_EQ(GroupTexts::advice(key, burst),
              "Esta é a melhor das 5 pela análise de foco, olhos e expressão.");
    EXPECT_EQ(GroupTexts::advice(other, burst),
              "A análise prefere outra foto desta rajada. Aperte C para comparar lado a lado.");
    EXPECT_EQ(GroupTexts::advice(other, pair),
              "A análise prefere outra foto desta duplicata. Aperte C para comparar lado a lado.");

    const PhotoGroup big = groupOf(PhotoGroupKind::duplicate, 1234);
    // Unlike the summary's send title, the heading prints the count without thousands separators.
    EXPECT_EQ(GroupTexts::panelHeading(big), "DUPLICATA · 1234 FOTOS") << "plain digits, no grouping";
}

TEST(GroupTexts, LookAheadOnlyWhenTheNextPhotoStartsAnotherGroup) {
    const PhotoGroup burst = groupOf(PhotoGroupKind::burst, 4);
    const PhotoGroup single = groupOf(PhotoGroupKind::duplicate, 1);
    PhotoItem here = pendingPhoto();
    PhotoItem same = pendingPhoto();
    PhotoItem next = pendingPhoto();
    PhotoItem loose = pendingPhoto();
    // This photo's group id matches no group built here, so only the next photo's burst id can be
    // found.
    here.groupID = QUuid::createUuid();
    same.groupID = here.groupID;
    next.groupID = burst.id;

    EXPECT_FALSE(GroupTexts::nextNote(here, nullptr, nullptr)) << "the last photo";
    EXPECT_FALSE(GroupTexts::nextNote(here, &loose, nullptr)) << "the next photo is in no group";
    EXPECT_FALSE(GroupTexts::nextNote(here, &same, &burst)) << "the next photo continues this group";
    EXPECT_FALSE(GroupTexts::nextNote(here, &next, nullptr)) << "its group is gone";
    // A group holding a single photo gives no note.
    EXPECT_FALSE(GroupTexts::nextNote(here, &next, &single));
    EXPECT_EQ(GroupTexts::nextNote(here, &next, &burst),
              "Depois desta vêm 4 fotos muito parecidas. Aperte C nelas para escolher lado a lado.");
    // A photo outside any group still gets the note when the next one starts a group.
    EXPECT_EQ(GroupTexts::nextNote(loose, &next, &burst).has_value(), true);
}

}  // namespace
