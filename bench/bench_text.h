#pragma once

// Numbers in the tools' own output lines: a decimal point whatever the
// desktop's language. Qt sets the process locale from the environment, and
// printf's %f follows it.

#include <QByteArray>
#include <QLocale>
#include <QString>

inline QByteArray fixed(double value, int decimals, int width = 0) {
    return QLocale::c().toString(value, 'f', decimals).rightJustified(width).toLatin1();
}
