/*
 * Answers whether any named program is running by scanning the numeric directories of a
 * /proc-style root. It matches each process's comm name and the last path component of its first
 * argument against the given names, ignoring case.
 */
#include "platform/desktop/process_table.h"

#include <QDir>
#include <QFile>

namespace {

// Returns at most 4096 bytes. An unreadable file gives an empty array, which the empty checks in
// anyRunning then skip.
QByteArray readSmall(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(4096);
}

// Cuts at whichever separator comes last, so "C:\\Games\\app.exe" and "/usr/bin/app" give
// "app.exe" and "app".
QString lastComponent(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

}  // namespace

bool ProcessTable::anyRunning(const QStringList& names, const QString& procRoot) {
    if (names.isEmpty()) return false;
    constexpr qsizetype commLength = 15;
    const QDir proc(procRoot);
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : entries) {
        bool isNumber = false;
        pid.toLongLong(&isNumber);
        // Non-numeric entries such as "self" or "sys" are not processes.
        if (!isNumber) continue;
        const QString comm =
            QString::fromUtf8(readSmall(proc.filePath(pid + QStringLiteral("/comm")))).trimmed();
        const QByteArray cmdline = readSmall(proc.filePath(pid + QStringLiteral("/cmdline")));
        const QString first = lastComponent(QString::fromUtf8(cmdline.left(cmdline.indexOf('\0'))));
        for (const QString& name : names) {
            // The name is cut to 15 characters before comparing, so a 20-character name still
            // matches its truncated comm.
            if (!comm.isEmpty() && comm.compare(name.left(commLength), Qt::CaseInsensitive) == 0) return true;
            if (!first.isEmpty() && first.compare(name, Qt::CaseInsensitive) == 0) return true;
        }
    }
    return false;
}
