// Validation messages and limits, and the measuring-positions text.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

#include "settings/analysis_settings.h"

namespace {

// Starts from the defaults, which the first test shows produce no errors, so any message returned
// comes from the single change under test.
std::vector<QString> errorsAfter(const std::function<void(AnalysisSettings&)>& change) {
    AnalysisSettings s = AnalysisSettings::defaults();
    change(s);
    return AnalysisSettings::validationErrors(s);
}

// Test strings are UTF-8 literals with accented letters and symbols such as › and ≤, and fromUtf8
// keeps them intact for comparison with the messages.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Pins the size and both ends of the limits table: 85 rows, starting in the Foco section and
// ending with the face close-up size, whose highest allowed value is 2048; index 6 fixes where the
// glasses-signals row sits.
TEST(SettingsValidation, DefaultsAreValidAndTheTableHas85Rows) {
    EXPECT_TRUE(AnalysisSettings::validationErrors(AnalysisSettings::defaults()).empty());
    const auto limits = AnalysisSettings::limits(AnalysisSettings::defaults());
    ASSERT_EQ(limits.size(), 85u);
    EXPECT_EQ(limits.front().section, u("Foco"));
    EXPECT_EQ(limits[6].field, u("Sinais mínimos de óculos"));
    EXPECT_EQ(limits.back().field, u("Tamanho do close-up do rosto"));
    EXPECT_EQ(limits.back().highest, 2048);
}

TEST(SettingsValidation, MessagesForValuesOutOfRange) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::function<void(AnalysisSettings&)> change;
        const char* message;  // nullptr: accepted
    };
    // Each range check includes its bounds: 800 and -1.57 pass while 799.5 and -1.5700001 fail.
    // The message shows the value with a decimal comma and shortened, so -1.5700001 reads as
    // "-1,57" and 0.012345 as "0,0123", yet the check uses the exact value. NaN and infinity are
    // reported as "inválido".
    const Case cases[] = {
        {[](AnalysisSettings& s) { s.focus.blurScore = 2500; },
         "Foco › Quando marcar como fora de foco: use um valor entre 1 e 2000 (está 2500)."},
        {[](AnalysisSettings& s) { s.ui.windowWidth = 800; }, nullptr},
        {[](AnalysisSettings& s) { s.ui.windowWidth = 799.5; },
         "Tela › Largura da janela: use um valor entre 800 e 6000 (está 799,5)."},
        {[](AnalysisSettings& s) { s.face.downPitch = -1.57; }, nullptr},
        {[](AnalysisSettings& s) { s.face.downPitch = -1.5700001; },
         "Detecção de rosto › Olhando para baixo (pitch): use um valor entre -1,57 e 1,57 (está -1,57)."},
        {[](AnalysisSettings& s) { s.closedEyes.glassesMinSignals = 5; },
         "Olhos › Sinais mínimos de óculos: use um valor entre 1 e 4 (está 5)."},
        {[](AnalysisSettings& s) { s.closedEyes.closedEAR = 0.123456; }, nullptr},
        {[](AnalysisSettings& s) { s.closedEyes.closedEAR = 0.012345; },
         "Olhos › Abertura mínima do olho: use um valor entre 0,05 e 0,5 (está 0,0123)."},
        {[nan](AnalysisSettings& s) { s.duplicate.maxSeconds = nan; },
         "Duplicatas › Intervalo máximo entre fotos (segundos): use um valor entre 0 e 86400 (está "
         "inválido)."},
        {[inf](AnalysisSettings& s) { s.processing.faceRecropSize = inf; },
         "Velocidade da análise › Tamanho do close-up do rosto: use um valor entre 128 e 2048 (está "
         "inválido)."},
        {[](AnalysisSettings& s) { s.processing.previewMaxPixel = 12345; },
         "Velocidade da análise › Tamanho máximo da lupa (pixels): use um valor entre 800 e 8000 (está "
         "12345)."},
    };
    for (const Case& c : cases) {
        const std::vector<QString> errors = errorsAfter(c.change);
        if (c.message == nullptr) {
            // gtest evaluates the streamed text only when the expectation fails, that is when
            // errors is non-empty, so front() always has an element to read.
            EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
        } else {
            // A failed assertion returns from the test, so later cases go unchecked once one
            // produces the wrong number of messages.
            ASSERT_EQ(errors.size(), 1u) << c.message;
            EXPECT_EQ(errors.front(), u(c.message));
        }
    }
}

TEST(SettingsValidation, RulesRelatingFields) {
    const QString samples =
        u("Olhos › Onde medir a abertura do olho: de 1 a 9 pontos, cada um entre 0,05 e 0,95 (ex.: 0,25; "
          "0,50; 0,75).");
    const QString quality =
        u("Olhos › a qualidade que resolve como fechado não pode ser maior que a que resolve como aberto.");
    const QString luma = u("Exposição › o brilho de foto escura precisa ser menor que o de foto estourada.");
    const QString yaw = u("Detecção de rosto › o limite de frente (yaw) não pode ser maior que o de perfil.");
    const QString duplicates =
        u("Duplicatas › \"mesma foto\" precisa ser um valor menor ou igual ao de \"quase idêntica\".");
    const QString weights = u("Melhor foto › pelo menos uma das importâncias precisa ser maior que zero.");
    const QString list = u("Tela › larguras da lista: mínima ≤ ideal ≤ máxima.");
    const QString panel = u("Tela › larguras do painel: mínima ≤ ideal ≤ máxima.");

    struct Case {
        std::function<void(AnalysisSettings&)> change;
        std::vector<QString> messages;
    };
    // Equal values pass where a rule forbids only "greater" (quality, yaw, duplicate distances,
    // all three list widths at 300), but the luma rule is strict: dark equal to bright is
    // rejected.
    const Case cases[] = {
        {[](AnalysisSettings& s) { s.closedEyes.verticalSamples.clear(); }, {samples}},
        {[](AnalysisSettings& s) { s.closedEyes.verticalSamples = std::vector<double>(9, 0.5); }, {}},
        {[](AnalysisSettings& s) { s.closedEyes.verticalSamples = std::vector<double>(10, 0.5); }, {samples}},
        {[](AnalysisSettings& s) {
             // Both ends of the 0.05 to 0.95 range are accepted; 0.96 in the next case is not.
             s.closedEyes.verticalSamples = {0.05, 0.95};
         },
         {}},
        {[](AnalysisSettings& s) {
             s.closedEyes.verticalSamples = {0.5, 0.96};
         },
         {samples}},
        {[](AnalysisSettings& s) { s.closedEyes.verticalSamples = {std::nan("")}; }, {samples}},
        {[](AnalysisSettings& s) { s.closedEyes.qualityClosed = s.closedEyes.qualityOpen; }, {}},
        {[](AnalysisSettings& s) { s.closedEyes.qualityClosed = 0.8; }, {quality}},
        {[](AnalysisSettings& s) { s.exposure.darkMeanLuma = s.exposure.brightMeanLuma; }, {luma}},
        {[](AnalysisSettings& s) { s.face.frontalYaw = s.face.profileYaw; }, {}},
        {[](AnalysisSettings& s) { s.face.frontalYaw = 0.9; }, {yaw}},
        {[](AnalysisSettings& s) { s.duplicate.identicalDistance = s.duplicate.sceneDistance; }, {}},
        {[](AnalysisSettings& s) { s.duplicate.identicalDistance = 0.3; }, {duplicates}},
        {[](AnalysisSettings& s) { s.score = ScoreSettings{0, 0, 0, 0, 0, 0}; }, {weights}},
        {[](AnalysisSettings& s) {
             s.ui.sidebarMinWidth = s.ui.sidebarIdealWidth = s.ui.sidebarMaxWidth = 300;
         },
         {}},
        {[](AnalysisSettings& s) { s.ui.sidebarIdealWidth = 400; }, {list}},
        {[](AnalysisSettings& s) { s.ui.panelMinWidth = 310; }, {panel}},
        // NaN compares false in every rule: only its own row reports it.
        {[](AnalysisSettings& s) { s.closedEyes.qualityOpen = std::nan(""); },
         {u("Olhos › Qualidade alta resolve incerto como aberto: use um valor entre 0 e 1 (está "
            "inválido).")}},
        // Rows first, in table order, then the rules.
        {[](AnalysisSettings& s) {
             // Setting panelMinWidth to 310 on its own already breaks the panel order, as an
             // earlier case shows, so the panel message is the only rule message here.
             s.ui.panelMinWidth = 310;
             s.score.smileWhenMixed = 2;
             s.focus.scoreCap = 10;
         },
         {u("Foco › Teto da nota de nitidez: use um valor entre 50 e 5000 (está 10)."),
          u("Melhor foto › Nota se a expressão for mista: use um valor entre 0 e 1 (está 2)."), panel}},
    };
    // Comparing whole vectors checks the exact messages and their order; the streamed index names
    // the failing case.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(errorsAfter(cases[i].change), cases[i].messages) << i;
}

TEST(SettingsValidation, ParsingTheMeasuringPositions) {
    using Values = std::optional<std::vector<double>>;
    struct Case {
        const char* text;
        Values expected;
    };
    // Commas act as decimal marks in "0,25; 0,50" and as separators in "0.25,0.5,0.75", while
    // "0,25,0,5" is rejected rather than guessed. Tabs, newlines and leading or trailing
    // separators are accepted, and ten values come back because the nine-point limit belongs to
    // validation. Empty or separator-only text, words, nan, inf, an overflowing value and trailing
    // letters give nullopt, not an empty vector.
    const Case cases[] = {
        {"0,25; 0,50; 0,75", std::vector<double>{0.25, 0.5, 0.75}},
        {"0.25, 0.5, 0.75", std::vector<double>{0.25, 0.5, 0.75}},
        {"0.25,0.5,0.75", std::vector<double>{0.25, 0.5, 0.75}},
        {",0,5,", std::vector<double>{0.5}},
        {"0,25\t0,5\n0,75", std::vector<double>{0.25, 0.5, 0.75}},
        {"1e-1", std::vector<double>{0.1}},
        {"0,1 0,2 0,3 0,4 0,5 0,6 0,7 0,8 0,9 0,95",
         std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95}},
        {"0,25,0,5", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {";;", std::nullopt},
        {",,,", std::nullopt},
        {"abc", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"0,5x", std::nullopt},
        {"1e400", std::nullopt},
        {"\xC2\xA0"
         "0,5",
         std::nullopt},  // a leading no-break space
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClosedEyesSettings::parseVerticalSamples(u(c.text)), c.expected) << c.text;
}

TEST(SettingsValidation, ParsingIgnoresTheProcessLocale) {
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // next setlocale call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Either locale uses a decimal comma, so a parser reading numbers through the C library would
    // misread "0.25".
    if (std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // Both results are taken while the locale is switched, and it is restored before any
    // assertion, because a failing ASSERT would return early and leave later tests under the
    // changed locale.
    const auto parsed = ClosedEyesSettings::parseVerticalSamples(u("0.25, 0.5"));
    const auto messages = errorsAfter([](AnalysisSettings& s) { s.ui.windowWidth = 799.5; });
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(parsed, (std::vector<double>{0.25, 0.5}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().endsWith(u("(está 799,5).")));
}

TEST(SettingsValidation, DisplayFormOfPositionsReadsBack) {
    EXPECT_EQ(ClosedEyesSettings::verticalSamplesText({0.25, 0.5, 0.75}), u("0,25; 0,5; 0,75"));
    // A whole number is written with an explicit ",0", as the expected "1,0" shows.
    EXPECT_EQ(ClosedEyesSettings::verticalSamplesText({1}), u("1,0"));
    // An empty list gives a null QString, with no separator or placeholder.
    EXPECT_EQ(ClosedEyesSettings::verticalSamplesText({}), QString());
    // 1/3 has no short decimal form, so the text must carry enough digits for the parse to give
    // back exactly the same double.
    for (const std::vector<double>& values :
         {std::vector<double>{0.25, 0.5, 0.75}, std::vector<double>{0.1, 1.0 / 3}})
        EXPECT_EQ(ClosedEyesSettings::parseVerticalSamples(ClosedEyesSettings::verticalSamplesText(values)),
                  values);
}

}  // namespace
