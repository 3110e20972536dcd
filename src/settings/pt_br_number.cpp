#include "settings/pt_br_number.h"

#include <cmath>

namespace PtBrNumber {

namespace {

// pt-BR without group separators: the decimals of every shape here.
const QLocale& plain() {
    static const QLocale l = [] {
        QLocale l(QLocale::Portuguese, QLocale::Brazil);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return l;
}

}  // namespace

const QLocale& locale() {
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

QString fixed(double value, int decimals) {
    return plain().toString(value, 'f', decimals);
}

QString trimmed(double value, int maxDecimals) {
    if (std::abs(value) >= 1e15) return shortest(value);
    QString text = fixed(value, maxDecimals);
    const QString decimal = plain().decimalPoint();
    if (text.contains(decimal)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(decimal)) text.chop(decimal.size());
    }
    return text;
}

QString shortest(double value) {
    // The pt-BR locale writes a capital "E"; the C text with its point
    // swapped keeps the small one.
    return QLocale::c()
        .toString(value, 'g', QLocale::FloatingPointShortest)
        .replace(QLatin1Char('.'), plain().decimalPoint());
}

}  // namespace PtBrNumber

QString formatCount(std::int64_t n) {
    return PtBrNumber::locale().toString(static_cast<qlonglong>(n));
}
