#pragma once

// The sections of the settings window, in the sidebar's order. Stored and
// identified by the case name ("focus" … "processing"; `export_` is stored as
// "export"). Pure functions; any thread.

#include <QString>
#include <optional>
#include <vector>

enum class SettingsSection {
    focus,
    closedEyes,
    exposure,
    expression,
    face,
    duplicate,
    burst,
    people,
    score,
    export_,
    ui,
    processing,
};

namespace SettingsSections {

// All twelve, in the sidebar's order.
const std::vector<SettingsSection>& all();

// The sidebar and header title; also the words the validation messages put before " › ".
QString title(SettingsSection section);

// The case name; fromStoredText accepts exactly the twelve case names.
QString storedText(SettingsSection section);
std::optional<SettingsSection> fromStoredText(const QString& text);

// Offered while the advanced sections are hidden: closedEyes, export and processing.
bool isBasic(SettingsSection section);

// The sections the sidebar lists.
std::vector<SettingsSection> visible(bool showAdvanced);

// The section to show after the advanced switch changed to `showAdvanced`: the
// current one while it stays listed, otherwise export.
SettingsSection afterAdvancedChanged(SettingsSection current, bool showAdvanced);

}  // namespace SettingsSections
