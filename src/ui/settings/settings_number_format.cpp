#include "ui/settings/settings_number_format.h"

#include <algorithm>
#include <cmath>

#include "settings/pt_br_number.h"

namespace SettingsNumberFormat {

namespace {

QLocale makeLocale(QLocale::Language language, QLocale::Country country) {
    QLocale l(language, country);
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

const QLocale& pointLocale() {
    static const QLocale l = makeLocale(QLocale::C, QLocale::AnyCountry);
    return l;
}

// The typed text without surrounding blanks, with a typographic minus read as "-".
QString normalized(const QString& text) {
    QString t = text.trimmed();
    t.replace(QChar(0x2212), QLatin1Char('-'));
    return t;
}

}  // namespace

const QLocale& locale() {
    static const QLocale l = makeLocale(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

QString formatDouble(double value) {
    const QString text = PtBrNumber::trimmed(value, 4);
    // A tiny negative value rounds to zero: no "-0".
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QString formatWhole(std::int64_t value) {
    // Far out of every range (as kLargestWhole) the digits say nothing: as a decimal shows it.
    if (std::abs(static_cast<double>(value)) >= 1e15) return formatDouble(static_cast<double>(value));
    return locale().toString(static_cast<qlonglong>(value));
}

std::optional<double> parseDouble(const QString& text) {
    const QString t = normalized(text);
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const bool hasComma = t.contains(QLatin1Char(','));
    const double value = hasComma ? locale().toDouble(t, &ok) : pointLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseWhole(const QString& text) {
    const QString t = normalized(text);
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const qlonglong value = locale().toLongLong(t, &ok);
    if (ok) return std::clamp<std::int64_t>(value, -kLargestWhole, kLargestWhole);
    // Digits beyond the 64-bit range, or an exponent: read as a double, but
    // only from a text without a separator ("1.000" is not one).
    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('.'))) return std::nullopt;
    const double number = pointLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    const auto largest = static_cast<double>(kLargestWhole);
    return static_cast<std::int64_t>(std::clamp(number, -largest, largest));
}

}  // namespace SettingsNumberFormat
