/*
 * Keeps the last text it was told to show in m_shown. commit compares the typed text with m_shown.
 * On a readable number it reformats the field and emits the value; otherwise it puts m_shown back.
 */
#include "ui/settings/settings_number_field.h"

#include "ui/settings/settings_number_format.h"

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
    // Unchanged text emits nothing, so leaving a field without editing it does not touch the
    // draft.
    if (text() == m_shown) return;
    if (m_kind == Kind::decimal) {
        if (const std::optional<double> value = SettingsNumberFormat::parseDouble(text())) {
            // The owner shows the stored value again, in the field's format.
            showValue(*value);
            Q_EMIT decimalCommitted(*value);
            return;
        }
    } else if (const std::optional<std::int64_t> value = SettingsNumberFormat::parseWhole(text())) {
        showValue(*value);
        Q_EMIT wholeCommitted(*value);
        return;
    }
    // For example, typing "abc" over "0,08" brings back "0,08".
    setText(m_shown);
}
