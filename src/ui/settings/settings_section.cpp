/*
 * Maps each settings section to its stored name, its displayed title and whether it stays listed
 * while the advanced sections are hidden, all from one table whose row order is the sidebar order.
 * The lookup by section indexes the table by the enum's integer value, so the rows must stay in
 * the enum's order. The reverse lookup scans the rows. visible and afterAdvancedChanged both read
 * the basic flag, so the section chosen after hiding the advanced ones is always one the sidebar
 * lists.
 */
#include "ui/settings/settings_section.h"

#include <algorithm>

namespace SettingsSections {

namespace {

struct Entry {
    SettingsSection section;
    const char* storedText;
    const char* title;
    bool basic;
};

// Row i must hold enum value i, because entry indexes by the enum's integer: processing is 11 and
// sits in the last row. Three rows are basic, so the hidden-advanced list has three sections and
// the full list has twelve.
constexpr Entry kEntries[] = {
    {SettingsSection::focus, "focus", "Foco", false},
    {SettingsSection::closedEyes, "closedEyes", "Olhos", true},
    {SettingsSection::exposure, "exposure", "Exposição", false},
    {SettingsSection::expression, "expression", "Sorriso e careta", false},
    {SettingsSection::face, "face", "Detecção de rosto", false},
    {SettingsSection::duplicate, "duplicate", "Duplicatas", false},
    {SettingsSection::burst, "burst", "Rajadas", false},
    {SettingsSection::people, "people", "Pessoas", false},
    {SettingsSection::score, "score", "Melhor foto", false},
    {SettingsSection::export_, "export", "Pré-seleção", true},
    {SettingsSection::ui, "ui", "Tela", false},
    {SettingsSection::processing, "processing", "Velocidade da análise", true},
};

const Entry& entry(SettingsSection section) {
    return kEntries[static_cast<std::size_t>(section)];
}

}  // namespace

const std::vector<SettingsSection>& all() {
    // Built once, on the first call, by copying the table's sections in row order.
    static const std::vector<SettingsSection> sections = [] {
        std::vector<SettingsSection> out;
        for (const Entry& e : kEntries) out.push_back(e.section);
        return out;
    }();
    return sections;
}

QString title(SettingsSection section) {
    return QString::fromUtf8(entry(section).title);
}

QString storedText(SettingsSection section) {
    return QString::fromLatin1(entry(section).storedText);
}

// The comparison is exact and case-sensitive, so "Focus" or an empty text gives nullopt. "export"
// maps to export_.
std::optional<SettingsSection> fromStoredText(const QString& text) {
    for (const Entry& e : kEntries)
        if (text == QLatin1String(e.storedText)) return e.section;
    return std::nullopt;
}

bool isBasic(SettingsSection section) {
    return entry(section).basic;
}

std::vector<SettingsSection> visible(bool showAdvanced) {
    std::vector<SettingsSection> out;
    for (const Entry& e : kEntries)
        if (showAdvanced || e.basic) out.push_back(e.section);
    return out;
}

// export_ is basic, so the fallback is always listed. Hiding the advanced sections while on focus
// moves to export; staying on closedEyes keeps it.
SettingsSection afterAdvancedChanged(SettingsSection current, bool showAdvanced) {
    if (showAdvanced || isBasic(current)) return current;
    return SettingsSection::export_;
}

}  // namespace SettingsSections
