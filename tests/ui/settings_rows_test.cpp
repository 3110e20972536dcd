// The rows table of the settings forms against the validation limits, and the sections.
#include <gtest/gtest.h>

#include <QStringList>
#include <set>

#include "settings/analysis_settings.h"
#include "ui/settings/settings_row.h"
#include "ui/settings/settings_section.h"

namespace {

// Collects pointers to the numeric rows, in the order SettingsRows::all() gives them.
std::vector<const SettingsRow*> numericRows() {
    std::vector<const SettingsRow*> rows;
    for (const SettingsRow& row : SettingsRows::all())
        if (row.isNumeric()) rows.push_back(&row);
    return rows;
}

// Every number field of the forms is one row of the limits, in the same order,
// with the same section title and label, and edits the very field that row checks.
TEST(SettingsRows, NumberRowsAreTheLimitsTable) {
    // Row i is paired with limit i, so both the count and the order must match.
    const std::vector<const SettingsRow*> rows = numericRows();
    const std::vector<AnalysisSettings::Limit> limits =
        AnalysisSettings::limits(AnalysisSettings::defaults());
    ASSERT_EQ(rows.size(), limits.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SettingsRow& row = *rows[i];
        SCOPED_TRACE(row.label.toStdString());
        EXPECT_EQ(SettingsSections::title(row.section), limits[i].section);
        EXPECT_EQ(row.label, limits[i].field);
        EXPECT_EQ(row.numericValue(AnalysisSettings::defaults()), limits[i].value);

        // A value written through the row shows up in that limit, and only there.
        AnalysisSettings edited = AnalysisSettings::defaults();
        // A numeric row has either a number accessor or a wholeNumber accessor. The value is
        // written through whichever one the row has, using a value no default matches.
        if (row.number)
            *row.number(edited) = 4321.5;
        else
            *row.wholeNumber(edited) = 4321;
        const std::vector<AnalysisSettings::Limit> after = AnalysisSettings::limits(edited);
        // Only limit i may change. This proves the row writes the same field that its limit
        // checks, not just a field with the same label.
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (j == i)
                EXPECT_EQ(after[j].value, row.number ? 4321.5 : 4321.0);
            else
                EXPECT_EQ(after[j].value, limits[j].value) << "row " << j << " moved too";
        }
    }
}

// Comparing sets ignores order, so only which labels are whole-number rows matters, and there must
// be exactly these six.
TEST(SettingsRows, TheSixIntegerFieldsAreWholeNumberRows) {
    std::set<QString> whole;
    for (const SettingsRow& row : SettingsRows::all())
        if (row.kind == SettingsRowKind::wholeNumber) whole.insert(row.label);
    const std::set<QString> expected = {
        QStringLiteral("Sinais mínimos de óculos"),
        QStringLiteral("Fotos de cada tipo para aprender"),
        QStringLiteral("O que conta como pixel escuro"),
        QStringLiteral("O que conta como pixel claro"),
        QStringLiteral("Tamanho mínimo do recorte (pixels)"),
        QStringLiteral("Tamanho máximo da lupa (pixels)"),
    };
    EXPECT_EQ(whole, expected);
}

TEST(SettingsRows, EveryRowEditsItsOwnField) {
    // Two rows writing one field would show one value twice and lose the other.
    std::set<const void*> fields;
    // All addresses come from one AnalysisSettings object, so two rows that reach the same field
    // give the same pointer.
    AnalysisSettings s;
    std::size_t editable = 0;
    for (const SettingsRow& row : SettingsRows::all()) {
        const void* field = row.number        ? static_cast<const void*>(row.number(s))
                            : row.wholeNumber ? static_cast<const void*>(row.wholeNumber(s))
                            : row.toggle      ? static_cast<const void*>(row.toggle(s))
                                              : nullptr;
        // Rows with none of the three accessors edit no field and are skipped.
        if (!field) continue;
        ++editable;
        EXPECT_TRUE(fields.insert(field).second) << row.label.toStdString();
    }
    // The count of editable rows equals the number of distinct addresses only if no two rows share
    // a field.
    EXPECT_EQ(editable, fields.size());
}

// The basic form is a short, ordered subset. The advanced form of closedEyes has 16 rows, and its
// last three are checked by index. The score section has rows only in the advanced form.
TEST(SettingsRows, BasicAndAdvancedFormsOfTheSections) {
    const auto labels = [](SettingsSection section, bool advanced) {
        QStringList out;
        for (const SettingsRow* row : SettingsRows::of(section, advanced)) out << row->label;
        return out;
    };
    EXPECT_EQ(
        labels(SettingsSection::closedEyes, false),
        QStringList({QStringLiteral("Aprender com as fotos que eu marcar"), QStringLiteral("Detectar óculos"),
                     QStringLiteral("Fotos já marcadas"), QStringLiteral("Abertura aprendida"),
                     QStringLiteral("Apagar o treino de olhos…")}));
    const QStringList eyes = labels(SettingsSection::closedEyes, true);
    ASSERT_EQ(eyes.size(), 16);
    EXPECT_EQ(eyes[13], QStringLiteral("Fotos de cada tipo para aprender"));
    EXPECT_EQ(eyes[14], QStringLiteral("Onde medir a abertura do olho"));
    EXPECT_EQ(eyes[15], QStringLiteral("Largura de cada medição"));
    EXPECT_EQ(labels(SettingsSection::processing, false),
              QStringList({QStringLiteral("RAW: analisar a prévia JPEG embutida (bem mais rápido)"),
                           QStringLiteral("Usar processador e GPU juntos na análise")}));
    // This build analyses on the processor only: the switch promises no speed-up.
    const SettingsRow* devices = SettingsRows::of(SettingsSection::processing, false)[1];
    EXPECT_EQ(devices->caption,
              QStringLiteral("Esta versão analisa só no processador: ligada ou desligada, a "
                             "análise tem a mesma velocidade."));
    EXPECT_EQ(labels(SettingsSection::processing, true).size(), 9);
    EXPECT_EQ(labels(SettingsSection::export_, false).size(), 4);
    // The advanced-only sections have no basic rows: they are not offered then.
    EXPECT_TRUE(labels(SettingsSection::score, false).isEmpty());
    EXPECT_EQ(labels(SettingsSection::score, true).size(), 17);
}

// With advanced on, the sidebar lists twelve titles in this order. With it off, there are three
// sections, in the order closedEyes, export_, processing. storedText and fromStoredText round-trip
// every section, and matching is exact: a trailing underscore, a different case, a title, an empty
// string or a leading space are all refused.
TEST(SettingsSections, SidebarOrderTitlesAndStoredForm) {
    QStringList titles;
    for (SettingsSection s : SettingsSections::visible(true)) titles << SettingsSections::title(s);
    EXPECT_EQ(titles, QStringList({"Foco", "Olhos", "Exposição", "Sorriso e careta", "Detecção de rosto",
                                   "Duplicatas", "Rajadas", "Pessoas", "Melhor foto", "Pré-seleção", "Tela",
                                   "Velocidade da análise"}));
    EXPECT_EQ(SettingsSections::visible(false),
              std::vector<SettingsSection>(
                  {SettingsSection::closedEyes, SettingsSection::export_, SettingsSection::processing}));
    for (SettingsSection s : SettingsSections::all())
        EXPECT_EQ(SettingsSections::fromStoredText(SettingsSections::storedText(s)), s);
    EXPECT_EQ(SettingsSections::storedText(SettingsSection::export_), QStringLiteral("export"));
    for (const char* text : {"export_", "Export", "Foco", "", " focus"})
        EXPECT_FALSE(SettingsSections::fromStoredText(QString::fromUtf8(text)).has_value()) << text;
}

// Hiding the advanced sections moves an advanced-only selection, such as focus or ui, to export_.
// Basic sections keep their place, and showing advanced never moves the selection.
TEST(SettingsSections, HidingTheAdvancedSectionsMovesOnlyAnAdvancedSelection) {
    using S = SettingsSection;
    EXPECT_EQ(SettingsSections::afterAdvancedChanged(S::focus, false), S::export_);
    EXPECT_EQ(SettingsSections::afterAdvancedChanged(S::ui, false), S::export_);
    EXPECT_EQ(SettingsSections::afterAdvancedChanged(S::closedEyes, false), S::closedEyes);
    EXPECT_EQ(SettingsSections::afterAdvancedChanged(S::processing, false), S::processing);
    EXPECT_EQ(SettingsSections::afterAdvancedChanged(S::focus, true), S::focus);
}

}  // namespace
