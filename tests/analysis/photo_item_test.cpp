/*
 * Checks the texts PhotoItem shows: the verdict line with its order of rules, the smiling and
 * unwanted-expression predicates, the capture time rendered in local time, the expression names,
 * and the full PhotoFilter list with its titles and raw-value round trips. Verdict cases start
 * from an analysed item with three open faces and each set one or more fields, so they show both
 * the chosen text and which rule takes priority.
 */
#include <QDate>
#include <QTime>

#include "analysis/photo_filter.h"
#include "analysis/photo_item.h"
#include "analysis_test_support.h"

namespace {

class PhotoItemTest : public SettingsTest {};

// A finished item with three open faces: the base for every verdict case, which is why the
// fallback text reads "OK · 3 rosto(s)".
PhotoItem analysed() {
    PhotoItem item;
    item.isAnalyzing = false;
    item.analysis = analysisWith({openFace(), openFace(), openFace()});
    return item;
}

}  // namespace

// Each case sets the field for its own verdict plus one field of a later rule, so passing proves
// the earlier rule wins. The resulting order is: rejected, analysing, error, duplicate note, best
// of burst or duplicate group, out of focus, dark, bright, closed eyes, blinking, uncertain eyes,
// not looking, cropped, tilted, profile, smiling, unwanted, then OK with or without a face count.
TEST_F(PhotoItemTest, VerdictTextFirstRuleWins) {
    struct Case {
        const char* expected;
        std::function<void(PhotoItem&)> edit;
    };
    const std::vector<Case> cases = {
        {"Rejeitada", [](PhotoItem& i) { i.isRejected = true, i.isAnalyzing = true; }},
        {"Analisando…", [](PhotoItem& i) { i.isAnalyzing = true, i.isOutOfFocus = true; }},
        {"Erro na análise",
         [](PhotoItem& i) {
             i.analysisError = QStringLiteral("x");
             // A duplicate match is set as well, and the error must still win.
             i.duplicateMatch = DuplicateMatch{{}, QStringLiteral("a.jpg"), 0.3f};
         }},
        {"Já existe uma foto quase idêntica: IMG_0412.JPG",
         [](PhotoItem& i) {
             // A distance of 0.2 yields the near-identical wording, and that note outranks the
             // key-photo burst text.
             i.duplicateMatch = DuplicateMatch{{}, QStringLiteral("IMG_0412.JPG"), 0.2f};
             i.isKeyPhoto = true;
             i.groupKind = PhotoGroupKind::burst;
         }},
        {"Melhor da rajada",
         [](PhotoItem& i) {
             i.isKeyPhoto = true, i.groupKind = PhotoGroupKind::burst;
             // Closed eyes do not displace the best-of-burst label.
             i.hasClosedEyes = true;
         }},
        {"Melhor da duplicata",
         [](PhotoItem& i) { i.isKeyPhoto = true, i.groupKind = PhotoGroupKind::duplicate; }},
        {"Fora de foco",
         [](PhotoItem& i) { i.isKeyPhoto = true, i.isOutOfFocus = true, i.isTooDark = true; }},
        {"Muito escura", [](PhotoItem& i) { i.isTooDark = true, i.isTooBright = true; }},
        {"Estourada", [](PhotoItem& i) { i.isTooBright = true, i.hasClosedEyes = true; }},
        {"Olhos fechados",
         [](PhotoItem& i) {
             // An all-closed eye state gives "Olhos fechados"; the next case shows a mixed state
             // instead gives "Alguém piscando".
             i.hasClosedEyes = true, i.photoEyeState = PhotoEyeState::closed;
             i.isTilted = true, i.expression = PhotoExpression::smiling;
         }},
        {"Alguém piscando",
         [](PhotoItem& i) { i.hasClosedEyes = true, i.photoEyeState = PhotoEyeState::mixed; }},
        {"Olhos incertos", [](PhotoItem& i) { i.hasUncertainEyes = true, i.hasLookingAway = true; }},
        {"Não olhando", [](PhotoItem& i) { i.hasLookingAway = true, i.hasCroppedFace = true; }},
        {"Rosto cortado", [](PhotoItem& i) { i.hasCroppedFace = true, i.isTilted = true; }},
        {"Horizonte torto", [](PhotoItem& i) { i.isTilted = true, i.hasProfile = true; }},
        {"Perfil", [](PhotoItem& i) { i.hasProfile = true, i.expression = PhotoExpression::smiling; }},
        {"Sorrindo", [](PhotoItem& i) { i.expression = PhotoExpression::smiling; }},
        {"Expressão indesejada", [](PhotoItem& i) { i.expression = PhotoExpression::unwanted; }},
        {"OK · 3 rosto(s)", [](PhotoItem& i) { i.expression = PhotoExpression::mixed; }},
        {"OK · 0 rosto(s)", [](PhotoItem& i) { i.analysis->faces.clear(); }},
        {"OK", [](PhotoItem& i) { i.analysis.reset(); }},
    };
    // A fresh item per case keeps edits from accumulating.
    for (const Case& c : cases) {
        PhotoItem item = analysed();
        c.edit(item);
        EXPECT_EQ(item.verdictText(), QString::fromUtf8(c.expected));
    }
}

// A mixed expression counts both as smiling and as unwanted; yet in the verdict table, a mixed
// expression falls through to the plain OK text.
TEST(PhotoItemTexts, ExpressionsAndCaptureTime) {
    PhotoItem item;
    item.expression = PhotoExpression::mixed;
    EXPECT_TRUE(item.isSmiling());
    EXPECT_TRUE(item.hasUnwantedExpression());
    item.expression = PhotoExpression::smiling;
    EXPECT_TRUE(item.isSmiling());
    EXPECT_FALSE(item.hasUnwantedExpression());
    item.expression = PhotoExpression::unwanted;
    EXPECT_FALSE(item.isSmiling());
    EXPECT_TRUE(item.hasUnwantedExpression());

    // Without a capture date there is no text at all.
    EXPECT_EQ(item.captureTimeText(), std::nullopt);
    item.capturedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4));  // local time
    // Rendered as day/month, then hours:minutes:seconds with leading zeros.
    EXPECT_EQ(item.captureTimeText(), std::optional<QString>(QStringLiteral("07/03, 09:05:04")));
    // Shown in local time whatever zone the date was read in.
    item.capturedAt = QDateTime(QDate(2026, 3, 7), QTime(21, 5, 4)).toUTC();
    // Converting the same moment to UTC must not change the displayed clock time.
    EXPECT_EQ(item.captureTimeText(), std::optional<QString>(QStringLiteral("07/03, 21:05:04")));
}

TEST(PhotoItemTexts, ExpressionNames) {
    const std::pair<PhotoExpression, const char*> cases[] = {
        {PhotoExpression::smiling, "Sorrindo"},
        {PhotoExpression::mixed, "Misto"},
        {PhotoExpression::neutral, "Neutro"},
        {PhotoExpression::unwanted, "Expressão indesejada"},
    };
    for (const auto& [expression, text] : cases)
        EXPECT_EQ(expressionText(expression), std::optional<QString>(QString::fromUtf8(text))) << text;
    // The unknown expression has no name.
    EXPECT_EQ(expressionText(PhotoExpression::unknown), std::nullopt);
}

// Fixes the exact order and count of allCases, each title, and that fromRawValue inverts rawValue
// for every filter.
TEST(PhotoFilters, TitlesAndIdentity) {
    const std::vector<std::pair<PhotoFilter, const char*>> expected = {
        {PhotoFilter::all, "Todas"},
        {PhotoFilter::closedEyes, "Olhos fechados"},
        {PhotoFilter::uncertainEyes, "Olhos incertos"},
        {PhotoFilter::outOfFocus, "Fora de foco"},
        {PhotoFilter::tooDark, "Muito escuras"},
        {PhotoFilter::tooBright, "Estouradas"},
        {PhotoFilter::lookingAway, "Não olhando"},
        {PhotoFilter::cropped, "Rosto cortado"},
        {PhotoFilter::tilted, "Horizonte torto"},
        {PhotoFilter::smiling, "Sorrisos"},
        {PhotoFilter::unwanted, "Expressões"},
        {PhotoFilter::bursts, "Rajadas"},
        {PhotoFilter::duplicates, "Duplicatas"},
        {PhotoFilter::aiPicked, "Pré-seleção IA"},
        {PhotoFilter::picked, "Pré-seleção"},
        {PhotoFilter::rated, "Com estrelas"},
        {PhotoFilter::rejected, "Rejeitadas"},
        {PhotoFilter::unmarked, "Sem marca"},
        {PhotoFilter::people, "Pessoas"},
    };
    const std::vector<PhotoFilter> all = allCases<PhotoFilter>();
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], expected[i].first) << i;
        EXPECT_EQ(title(all[i]), QString::fromUtf8(expected[i].second));
        EXPECT_EQ(fromRawValue<PhotoFilter>(rawValue(all[i])), all[i]);
    }
    // The raw value is the case name as spelled in code.
    EXPECT_EQ(rawValue(PhotoFilter::aiPicked), QStringLiteral("aiPicked"));
    // A string that is no raw value, such as the capitalised "Smiling", gives nullopt.
    EXPECT_EQ(fromRawValue<PhotoFilter>(QStringLiteral("Smiling")), std::nullopt);
    // The same raw-value lookup also works for ColorLabel.
    EXPECT_EQ(fromRawValue<ColorLabel>(QStringLiteral("purple")), ColorLabel::purple);
}
