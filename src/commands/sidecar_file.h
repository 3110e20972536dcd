#pragma once

// Reading and writing one sidecar file beside a photo without ever leaving
// the name it has in the photo's folder.
//
// Only a regular file is read or replaced: a symbolic link (also one that
// points nowhere), a folder, a named pipe, a device or a socket under the
// sidecar's name is refused with a pt-BR reason naming the file, and nothing
// is written through it or in its place. Opening never blocks (a named pipe
// without a writer is refused at once) and never follows a link in the last
// component; the size is checked on the opened file before anything is read,
// and the read stops at the limit even when the file grows meanwhile.
//
// Writing goes to a hidden temporary file in the same folder, flushed to the
// disk, then renamed onto the sidecar's name: a new sidecar never replaces
// anything that appeared under its name meanwhile, and an update replaces
// only the name's entry (a link put there meanwhile is replaced, not written
// through). A failed write leaves the old file as it was and no temporary
// file behind.
//
// Blocking file I/O; any thread.

#include <QByteArray>
#include <QString>
#include <optional>

#include "commands/transfer_error.h"

namespace SidecarFile {

// Larger than any XMP packet of a photo needs, develop settings and masks
// included.
inline constexpr qint64 kMaximumBytes = qint64(16) * 1024 * 1024;

// The sidecar's bytes; nothing when no entry of any kind exists under `path`.
Transfer<std::optional<QByteArray>> read(const QString& path, qint64 maximumBytes = kMaximumBytes);

// Writes `bytes` as the new sidecar `path`; fails when anything exists there.
Transfer<bool> create(const QString& path, const QByteArray& bytes);

// Writes `bytes` in place of the regular file at `path`, keeping its
// permission bits; fails when `path` is no longer a regular file.
Transfer<bool> replace(const QString& path, const QByteArray& bytes);

}  // namespace SidecarFile
