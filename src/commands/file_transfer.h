#pragma once

// Copying or moving one file into a folder without ever replacing a file.
//
// The destination is the folder plus the file's name, or, when that name is
// taken, the name with "-2", "-3", … before its extension; it is created
// exclusively (O_EXCL, rename without replace), so a file that appears there
// meanwhile is never overwritten: the next free name is taken instead. A move
// renames within one file system and otherwise copies (flushed to disk), then
// deletes the original; when the original cannot be deleted the copy is
// removed again and the move fails. A failed copy leaves no partial file.
// The modification time and permission bits travel with the file.
//
// Blocking file I/O: call off the main thread. Thread-safe.

#include <QByteArray>
#include <QString>

#include "commands/transfer_error.h"
#include "settings/analysis_settings.h"

namespace FileTransfer {

// Returns the destination path written.
Transfer<QString> exportToFolder(const QString& file, const QString& folder, ExportMode mode);

// The whole content of a file; the failure names the file ("IMG_1.xmp: sem permissão").
Transfer<QByteArray> readWhole(const QString& path);

// A short pt-BR description of an errno value.
QString describeErrno(int error);

}  // namespace FileTransfer
