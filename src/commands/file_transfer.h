#pragma once

// Copying or moving files into a folder without ever replacing a file.
//
// Paths are the bytes the file system gave (a name need not be UTF-8). A file
// is placed under exactly the name asked for, or not at all when that name is
// taken by anything (a file, a folder, a dangling link): the caller chooses
// another name. A copy is written under a hidden temporary name in the target
// folder and renamed into place, without replacing, only once it is complete
// and flushed to disk, so a copy cut short (a full disk, a killed process)
// never leaves a file under the photo's own name; an export into the folder
// an hour or more later removes such a partial file (removeStalePartials). A
// move renames within one file system; otherwise it copies, and then deletes
// the original only when the path still names the very file that was read,
// unchanged since (same device, inode, size, modification and change time);
// a file replaced or changed meanwhile
// stays where it is and the copy is removed again. A photo that is a symbolic
// link arrives as the file it points to (a move then deletes the link, never
// the file it points to). The modification time and permission bits travel
// with the file (the time is given once the file has its name). Every
// descriptor opened here is close-on-exec: a program started meanwhile holds
// none of the files.
//
// Blocking file I/O: call off the main thread. Thread-safe.

#include <sys/types.h>
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "commands/transfer_error.h"
#include "settings/analysis_settings.h"

namespace FileTransfer {

// The destination folder of one run, held open so that every file lands in
// the folder that was chosen even if its path changes meanwhile.
class TargetFolder {
  public:
    // Fails with a pt-BR text when the folder is gone or not a folder.
    static std::shared_ptr<TargetFolder> open(const QByteArray& path, QString* error);
    ~TargetFolder();
    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;

    int fd() const { return m_fd; }
    const QByteArray& path() const { return m_path; }
    // Whether `file`'s own folder is this folder (by device and inode, so an
    // alias through a symbolic link is the same folder).
    bool holds(const QByteArray& file) const;
    // Every name in the folder now, hidden ones included, case-folded.
    QSet<QString> names() const;

  private:
    TargetFolder(int fd, QByteArray path, dev_t device, ino_t inode);
    int m_fd;
    QByteArray m_path;
    dev_t m_device;
    ino_t m_inode;
};

// A name compared without case, as the target's names() holds it.
QString foldedName(const QByteArray& name);

enum class Placed { done, nameTaken, failed };

struct Placement {
    Placed outcome = Placed::failed;
    QByteArray destination;  // done: the path written
    QString error;           // failed: pt-BR, without the file's name
};

// Copies or moves `source` into `folder` under `name`.
Placement place(const QByteArray& source, const TargetFolder& folder, const QByteArray& name,
                ExportMode mode);

// Removes the hidden partial files of copies that were cut short (a killed
// process) from the folder: only names of the form this layer gives them
// (".<name>.vantelio-<random>.part"), only regular files, only those no copy
// holds locked (each is locked while written, by any process on this machine)
// and only those not written to for an hour (a copy on another machine, whose
// lock is not seen here, writes its partial file within seconds). Returns how
// many went.
int removeStalePartials(const TargetFolder& folder);

// Renames a file of the folder to another name there, without replacing.
bool renameWithin(const TargetFolder& folder, const QByteArray& from, const QByteArray& to);

// The path of a local file URL in the file system's bytes (percent-encoded
// bytes that are not UTF-8 are kept as they are).
QByteArray nativePath(const QUrl& url);

// One file, with no companion: the folder plus its name, or that name with
// "-2", "-3", … before its extension. Returns the destination written.
Transfer<QString> exportToFolder(const QString& file, const QString& folder, ExportMode mode);

// A short pt-BR description of an errno value.
QString describeErrno(int error);

// Faults a test puts into the file layer, where a real one cannot be made in a
// test. None by default; never set outside tests.
struct Faults {
    bool otherFileSystem = false;  // moves behave as across file systems
    // After a copy's content is complete and flushed, before it is placed;
    // `partial` is the temporary file in the target folder.
    std::function<void(const QByteArray& source, const QByteArray& partial)> copied;
};
void setFaults(Faults faults);

}  // namespace FileTransfer
