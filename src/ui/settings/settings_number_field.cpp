#include "ui/settings/settings_number_field.h"

#include <algorithm>

#include "settings/analysis_settings.h"
#include "ui/settings/settings_number_format.h"

namespace {

// The span of every row's allowed range together: a value outside it fits no
// row, so it is taken for a typing slip rather than a setting.
bool someRowCanHold(double value) {
    static const auto [lowest, highest] = [] {
        double low = 0;
        double high = 0;
        for (const AnalysisSettings::Limit& limit : AnalysisSettings::limits(AnalysisSettings::defaults())) {
            low = std::min(low, limit.lowest);
            high = std::max(high, limit.highest);
        }
        return std::pair(low, high);
    }();
    return value >= lowest && value <= highest;
}

}  // namespace

SettingsNumberField::SettingsNumberField(Kind kind, QWidget* parent) : QLineEdit(parent), m_kind(kind) {
    setFixedWidth(kWidth);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, &SettingsNumberField::commit);
}

void SettingsNumberField::showText(const QString& text) {
    m_shown = text;
    if (this->text() != text) setText(text);
}

void SettingsNumberField::showValue(double value) {
    showText(SettingsNumberFormat::formatDouble(value));
}

void SettingsNumberField::showValue(std::int64_t value) {
    showText(SettingsNumberFormat::formatWhole(value));
}

void SettingsNumberField::commit() {
    if (text() == m_shown) return;
    if (m_kind == Kind::decimal) {
        const std::optional<double> value = SettingsNumberFormat::parseDouble(text());
        if (value && someRowCanHold(*value)) {
            // The owner shows the stored value again, in the field's format.
            showValue(*value);
            Q_EMIT decimalCommitted(*value);
            return;
        }
    } else if (const std::optional<std::int64_t> value = SettingsNumberFormat::parseWhole(text());
               value && someRowCanHold(static_cast<double>(*value))) {
        showValue(*value);
        Q_EMIT wholeCommitted(*value);
        return;
    }
    setText(m_shown);
}
