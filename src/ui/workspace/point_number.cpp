/*
 * Formats with the C locale in 'f' notation; signedFixed adds a plus only when the formatted text
 * has no leading minus.
 */
#include "ui/workspace/point_number.h"

#include <QLocale>

namespace PointNumber {

QString fixed(double value, int decimals) {
    return QLocale::c().toString(value, 'f', decimals);
}

QString signedFixed(double value, int decimals) {
    const QString text = fixed(value, decimals);
    return text.startsWith(QLatin1Char('-')) ? text : QStringLiteral("+") + text;
}

}  // namespace PointNumber
