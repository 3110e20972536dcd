#pragma once

// "Is it running": a look at the process table in /proc.

#include <QString>
#include <QStringList>

class ProcessTable {
  public:
    // True when some process's name (/proc/PID/comm, which the kernel cuts to
    // 15 bytes) or the last component of its first argument (split at "/" and
    // "\", so Windows programs under Wine count too) equals one of `names`,
    // ignoring case. Reads only; any thread.
    static bool anyRunning(const QStringList& names, const QString& procRoot = QStringLiteral("/proc"));
};
