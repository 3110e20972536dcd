/*
 * Formats counts through a single Brazilian Portuguese locale, built on the first call.
 */
#include "ui/kit/format_count.h"

#include <QLocale>

QString formatCount(std::int64_t n) {
    static const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    return brazil.toString(static_cast<qlonglong>(n));
}
