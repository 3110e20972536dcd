/*
 * Checks the pure functions of the compare card and compare view presenters against tables of
 * inputs and the expected Portuguese strings, colours, borders and widths, with no widgets built.
 * The card cases derive badge, choose-button title and border from a photo's pick and reject
 * marks, whether it is the best, whether any compared photo is chosen and whether the card is
 * selected. The view cases cover the shared card width, the title, the group caption, the resolve
 * title and the key hint. Each table row runs in a loop, and SCOPED_TRACE or a streamed name
 * identifies a failing row.
 */
#include <gtest/gtest.h>

#include <QUuid>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "ui/culling/compare_card_presenter.h"
#include "ui/culling/compare_view_presenter.h"
#include "ui/kit/color.h"
#include "ui_test_support.h"

namespace {

namespace Card = CompareCardPresenter;
namespace View = CompareViewPresenter;

TEST(CompareCardPresenter, BadgeBorderAndButtonFollowChoiceSuggestionAndSelection) {
    // Builds a photo with only its pick and reject marks set; the last two arguments stay zero and
    // empty for every row.
    const auto marked = [](bool picked, bool rejected) {
        return ui_test::markedPhoto(picked, rejected, 0, {});
    };
    // Each row gives the inputs of one card and the badge text, button title and border that must
    // follow; an empty badge means no badge at all.
    const struct {
        const char* name;
        PhotoItem item;
        bool isBest;
        bool hasChoice;  // some compared photo is chosen
        bool selected;
        const char* badge;
        const char* title;
        Card::Border border;
    } cases[] = {
        {"the best before any choice",
         marked(false, false),
         true,
         false,
         false,
         "Sugestão do app",
         "Ficar com esta",
         {Color::withOpacity(Color::brandGold(), 0.55), 2}},
        {"the best once it is chosen",
         marked(true, false),
         true,
         true,
         false,
         "Escolhida",
         "Escolhida · tirar",
         {Color::brandGold(), 2}},
        {"the best after another was chosen",
         marked(false, false),
         true,
         true,
         true,
         "Sugestão do app",
         "Escolher",
         {Color::white(0.4), 2}},
        {"a rejected best while nothing is chosen",
         marked(false, true),
         true,
         false,
         false,
         "Rejeitada",
         "Ficar com esta",
         {Color::withOpacity(Color::brandGold(), 0.55), 2}},
        {"picked and rejected at once is not chosen",
         marked(true, true),
         false,
         false,
         true,
         "Rejeitada",
         "Escolher",
         {Color::white(0.4), 2}},
        {"a plain card", marked(false, false), false, false, false, "", "Escolher", {Color::hairline(), 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Chosen comes from the photo alone, so the row that is both picked and rejected proves
        // such a photo is not chosen.
        const bool chosen = Card::isChosen(c.item);
        // Suggested holds only for the best card while nothing is chosen: in the row "the best
        // after another was chosen" it is false, so the title is "Escolher" and, being selected,
        // the border is white at 0.4 rather than gold.
        const bool suggested = c.isBest && !c.hasChoice;
        const auto badge = Card::badge(c.item, c.isBest);
        // A missing badge compares as an empty string, which is how the plain card row expects no
        // badge.
        EXPECT_EQ(badge ? badge->label : QString(), QString::fromUtf8(c.badge));
        EXPECT_EQ(Card::chooseTitle(chosen, suggested), QString::fromUtf8(c.title));
        EXPECT_EQ(Card::border(chosen, suggested, c.selected), c.border);
    }
    // With isBest false a badge still appears for marked photos: a rejected one on the bad colour,
    // a picked one with the checkmark symbol.
    EXPECT_EQ(Card::badge(marked(false, true), false)->background, Color::bad());
    EXPECT_EQ(Card::badge(marked(true, false), false)->symbol, QStringLiteral("checkmark"));
}

TEST(CompareCardPresenter, ScoreRoundsHalvesUpWithinZeroToHundredAndShowsADashForNoNumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double score;
        const char* text;
    } cases[] = {{0.124, "12"}, {0.125, "13"}, {-0.2, "0"}, {1.7, "100"}, {1, "100"}, {nan, "–"}, {inf, "–"}};
    for (const auto& c : cases) EXPECT_EQ(Card::scoreText(c.score), QString::fromUtf8(c.text)) << c.score;
}

TEST(CompareCardPresenter, TellingChecksPutProblemsFirstAndKeepThree) {
    using L = PhotoVerdict::Level;
    PhotoVerdict v;
    v.checks = {{"Foco", "nítida", L::good},   {"Exposição", "ok", L::good},
                {"Olhos", "fechados", L::bad}, {"Expressão", "—", L::neutral},
                {"Rosto", "inteiro", L::good}, {"Horizonte", "torto", L::warn}};
    // Of six checks only three come back: the bad one first, then the warning, then the earliest
    // good check in input order; the neutral one and the later good ones are dropped.
    const auto checks = Card::tellingChecks(v);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].id, QStringLiteral("Olhos"));
    EXPECT_EQ(checks[1].id, QStringLiteral("Horizonte"));
    EXPECT_EQ(checks[2].id, QStringLiteral("Foco"));
    // The check text joins the id and the value with a colon and a space.
    EXPECT_EQ(Card::checkText(checks[0]), QStringLiteral("Olhos: fechados"));
}

TEST(CompareCardPresenter, NameAndTime) {
    EXPECT_EQ(Card::fileTitle(QUrl::fromLocalFile("/a/IMG_0001.JPG")), QStringLiteral("IMG_0001"));
    EXPECT_EQ(Card::timeText(std::nullopt), std::nullopt);
    // Built in local time so the formatted time shows the same hours, minutes and seconds with no
    // zone shift.
    const QDateTime when(QDate(2024, 5, 18), QTime(16, 5, 9), Qt::LocalTime);
    EXPECT_EQ(Card::timeText(when), QStringLiteral("16:05:09"));
    EXPECT_EQ(
        Card::chooseToolTip(3),
        QStringLiteral("Tecla 3: escolhe esta foto; de novo, tira a escolha. Enter rejeita as que não foram "
                       "escolhidas."));
}

TEST(CompareViewPresenter, CardsShareTheWidthDownToThreeHundred) {
    // The widths fit 32 taken off the whole width and 14 between cards: one card 1000 − 32 = 968,
    // two (968 − 14) / 2 = 477, three (968 − 28) / 3 ≈ 313.333; four would give 231.5, so the 300
    // floor applies.
    EXPECT_DOUBLE_EQ(View::cardWidth(1000, 1), 968);
    EXPECT_DOUBLE_EQ(View::cardWidth(1000, 2), 477);
    EXPECT_NEAR(View::cardWidth(1000, 3), 313.333, 0.001);
    EXPECT_DOUBLE_EQ(View::cardWidth(1000, 4), 300);
    EXPECT_DOUBLE_EQ(View::cardWidth(1000, 12), 300);
    EXPECT_DOUBLE_EQ(View::cardWidth(1000, 0), 968) << "no card is taken as one";
}

TEST(CompareViewPresenter, TitleNamesTheGroupAndHowManyOfItAreComparedCaptionItsPlace) {
    const auto group = [](PhotoGroupKind kind, int size) {
        PhotoGroup g;
        g.id = QUuid::createUuid();
        g.kind = kind;
        for (int i = 0; i < size; ++i) g.photoIDs.push_back(QUuid::createUuid());
        return g;
    };
    // The caption counts only these two groups, so a group outside the list gets a title but no
    // caption.
    const std::vector<PhotoGroup> groups = {group(PhotoGroupKind::burst, 5),
                                            group(PhotoGroupKind::duplicate, 2)};
    const PhotoGroup elsewhere = group(PhotoGroupKind::burst, 3);
    const struct {
        bool hasCurrent;
        const PhotoGroup* group;
        qint64 compared;
        const char* title;
        std::optional<QString> caption;
    } cases[] = {
        {false, nullptr, 0, "Comparar", std::nullopt},
        {true, nullptr, 2, "Comparar com a próxima", std::nullopt},
        {true, &groups[0], 5, "Rajada · 5 fotos", QStringLiteral("Grupo 1 de 2")},
        {true, &groups[0], 3, "Rajada · 3 melhores de 5", QStringLiteral("Grupo 1 de 2")},
        {true, &groups[1], 2, "Duplicata · 2 fotos", QStringLiteral("Grupo 2 de 2")},
        {true, &elsewhere, 3, "Rajada · 3 fotos", std::nullopt},
    };
    for (const auto& c : cases) {
        // The title names the group kind and size, says "melhores de" when fewer photos than the
        // group holds are compared, and falls back to "Comparar" with no current photo or
        // "Comparar com a próxima" with no group.
        EXPECT_EQ(View::title(c.hasCurrent, c.group, c.compared), QString::fromUtf8(c.title)) << c.title;
        EXPECT_EQ(View::caption(groups, c.group), c.caption) << c.title;
    }
}

TEST(CompareViewPresenter, ResolveTitleAndKeyHint) {
    // The first flag adds "e rejeitar as outras" and the second turns "a melhor" into "as
    // escolhidas"; the four calls cover every combination.
    EXPECT_EQ(View::resolveTitle(false, false), QStringLiteral("Ficar com a melhor"));
    EXPECT_EQ(View::resolveTitle(true, false), QStringLiteral("Ficar com a melhor e rejeitar as outras"));
    EXPECT_EQ(View::resolveTitle(true, true), QStringLiteral("Ficar com as escolhidas e rejeitar as outras"));
    EXPECT_EQ(View::resolveTitle(false, true), QStringLiteral("Ficar com as escolhidas"));
    const struct {
        int count;
        const char* hint;
    } hints[] = {{0, "1"}, {1, "1"}, {2, "1–2"}, {9, "1–9"}, {12, "1–9"}};
    for (const auto& h : hints) EXPECT_EQ(View::chooseKeyHint(h.count), QString::fromUtf8(h.hint));
}

}  // namespace
