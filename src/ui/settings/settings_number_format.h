#pragma once

// How the settings forms show and read numbers, whatever the desktop's
// language: the pt-BR conventions (decimal comma), never a group separator.
//
//  - Doubles show at most four decimals, trailing zeros dropped (0.08 → "0,08",
//    1600 → "1600", 0.123456 → "0,1235", -0.02 → "-0,02").
//  - Reading takes a decimal comma, or a point when the text has no comma
//    ("0,35" and "0.35" are 0.35); blanks around the number are ignored; a
//    group separator, a text that is not one whole number, inf, nan and a
//    number beyond the type's range read as nothing.
//  - Whole numbers read as plain digits or with an exponent ("1e3" is 1000),
//    never with a decimal comma or point; beyond ±1e18 they read as ±1e18
//    (every setting's range is far narrower; saving refuses it).
//  - Magnitudes of 1e15 and more, far beyond every setting, show with an
//    exponent, whole or not: 1e300 → "1e+300", 1e18 → "1e+18".
//
// Pure functions; any thread.

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace SettingsNumberFormat {

// The pt-BR locale of the forms, without group separators; built once.
const QLocale& locale();

QString formatDouble(double value);
QString formatWhole(std::int64_t value);

std::optional<double> parseDouble(const QString& text);
std::optional<std::int64_t> parseWhole(const QString& text);

// The largest magnitude a whole number reads as.
inline constexpr std::int64_t kLargestWhole = 1'000'000'000'000'000'000;

}  // namespace SettingsNumberFormat
