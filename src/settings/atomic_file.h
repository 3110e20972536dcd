#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Writes `bytes` to `path` whole and atomically: the old file stays untouched
// unless the new content reached the disk completely. Returns nothing on
// success, otherwise a pt-BR description of the failure naming the file and
// what went wrong (never the system's own error text, which follows the
// process locale). The one atomic writer of the application's files.
//
// QSaveFile::commit() alone misses a short write that only shows when the
// buffer is flushed (full disk, file size limit); this flushes and checks first.
// Thread-safe for distinct paths.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);
