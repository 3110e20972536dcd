#pragma once

// Numbers written the Brazilian Portuguese way (decimal comma; full stops
// between digit groups only where a count asks for them), whatever the
// process locale is: Qt sets that one from the desktop's language. Texts that
// show a decimal point (files, the loupe's measurements) use the C locale
// instead. Pure functions on locales built once; any thread.

#include <QLocale>
#include <QString>
#include <cstdint>

namespace PtBrNumber {

// The pt-BR locale with its own options, for the dates and times that the
// texts show beside these numbers.
const QLocale& locale();

// `decimals` decimals, rounded, no grouping: (0.125, 2) → "0,13",
// (1234.5, 1) → "1234,5", (-2.5, 0) → "-3". Not finite: "nan", "inf", "-inf".
QString fixed(double value, int decimals);

// At most `maxDecimals` decimals, trailing zeros and a bare comma dropped:
// (12.5, 4) → "12,5", (1600, 4) → "1600", (-0.00001, 4) → "-0". A magnitude
// of 1e15 or more, far beyond any measure or setting, is written as shortest()
// writes it: 1e300 → "1e+300".
QString trimmed(double value, int maxDecimals);

// The shortest text that reads back as the same double, with a decimal comma
// and a small "e" for the exponent: 0.25 → "0,25", 1e-05 → "1e-05".
QString shortest(double value);

}  // namespace PtBrNumber

// A count written with pt-BR digit grouping: 1234 → "1.234",
// 1234567 → "1.234.567", -1234 → "-1.234".
QString formatCount(std::int64_t n);
