#pragma once

// The rows of the settings forms as one table: every number field, switch and
// special row of every section, in display order, with its label, help caption
// and the draft field it edits. The forms are built from this table only; the
// number rows, in order, are the rows of AnalysisSettings::limits (same
// section titles, labels and fields).

#include <QString>
#include <cstdint>
#include <vector>

#include "settings/analysis_settings.h"
#include "ui/settings/settings_section.h"

enum class SettingsRowKind {
    number,            // a Double field
    wholeNumber,       // an Int field
    toggle,            // a Boolean field, as a switch
    lessonCounts,      // read only: the taught open and closed photos
    learnedThreshold,  // read only: the learned closed-eye opening, or a caption
    eraseTraining,     // the button that erases the eye training
    samples,           // the measuring-positions text
};

struct SettingsRow {
    SettingsSection section = SettingsSection::focus;
    SettingsRowKind kind = SettingsRowKind::number;
    QString label;
    QString caption;        // empty: the row has no help caption
    bool advanced = false;  // shown only while the advanced sections are offered

    // The edited field; only the one that matches `kind` is set.
    double* (*number)(AnalysisSettings&) = nullptr;
    std::int64_t* (*wholeNumber)(AnalysisSettings&) = nullptr;
    bool* (*toggle)(AnalysisSettings&) = nullptr;

    bool isNumeric() const { return kind == SettingsRowKind::number || kind == SettingsRowKind::wholeNumber; }
    // The numeric field's value as a double (Int fields converted); 0 for other rows.
    double numericValue(const AnalysisSettings& settings) const;
    // The whole number or switch of the row; 0 or false for other rows.
    std::int64_t wholeValue(const AnalysisSettings& settings) const;
    bool toggleValue(const AnalysisSettings& settings) const;
};

namespace SettingsRows {

// The whole table: the analysis sections in sidebar order, then the four
// export switches.
const std::vector<SettingsRow>& all();

// The rows of one section shown in the basic or the advanced form.
std::vector<const SettingsRow*> of(SettingsSection section, bool showAdvanced);

}  // namespace SettingsRows
