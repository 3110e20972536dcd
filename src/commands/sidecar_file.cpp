/*
 * Implements sidecar reads and writes with POSIX calls on descriptors held by UniqueFd, so each
 * descriptor is closed on every return. read opens without following a link or blocking, then
 * checks kind and size on the opened descriptor. create and replace both go through
 * writeTemporary, which writes and syncs a hidden, uniquely named file beside the target; create
 * then moves it onto the name with an exclusive rename or a hard link, and replace with rename.
 * Each failure becomes a TransferError text starting with the file's name.
 */
#include "commands/sidecar_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>

#include "commands/file_transfer.h"
#include "commands/unique_fd.h"

namespace SidecarFile {

namespace {

using Fd = UniqueFd;

QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

// The text names only the file, not its folder, and ends by saying the file was not changed.
TransferError refused(const QString& path, const QString& why) {
    return TransferError{nameOf(path) + QStringLiteral(": ") + why + QStringLiteral(", não foi alterado.")};
}

TransferError systemError(const QString& path, int error) {
    return TransferError{nameOf(path) + QStringLiteral(": ") + FileTransfer::describeErrno(error)};
}

// Why an entry of this kind is not a sidecar that may be read or replaced.
QString kindRefusal(mode_t mode) {
    if (S_ISLNK(mode)) return QStringLiteral("é um link simbólico");
    if (S_ISDIR(mode)) return QStringLiteral("é uma pasta");
    return QStringLiteral("não é um arquivo comum");
}

// The limit is shown in whole MB by integer division: the default 16 MiB reads "16 MB".
TransferError tooLarge(const QString& path, qint64 maximumBytes) {
    return refused(path, QStringLiteral("é grande demais para um XMP (mais de ") +
                             QString::number(maximumBytes / (1024 * 1024)) + QStringLiteral(" MB)"));
}

// Writes `bytes` to a new hidden file beside `path`, flushed to the disk, with
// `mode` (the process's umask applies when `exactMode` is false). Returns its
// path, or the failure.
Transfer<QByteArray> writeTemporary(const QString& path, const QByteArray& bytes, mode_t mode,
                                    bool exactMode) {
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.path());
    const QByteArray base = QFile::encodeName(QStringLiteral(".") + info.fileName());
    // Up to 100 random names are tried. Only a name collision (EEXIST) moves on to the next; any
    // other open failure is returned at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For /photos/IMG_1.xmp the name is /photos/.IMG_1.xmp.vantelio- plus a random 64-bit
        // number in base 36. The leading dot hides it, and the same folder keeps the later rename
        // on one file system.
        const QByteArray temporary = folder + '/' + base + ".vantelio-" +
                                     QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // O_EXCL with O_NOFOLLOW makes open fail rather than reuse or follow anything already
        // under the chosen name.
        Fd out(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (out.get() < 0) {
            if (errno == EEXIST) continue;
            return systemError(path, errno);
        }
        int error = 0;
        // open's mode is masked by the umask, so when exactMode is set the bits are applied again
        // with fchmod.
        if (exactMode && ::fchmod(out.get(), mode) != 0) error = errno;
        // write may take fewer bytes than asked, so the loop continues from `done` until
        // everything is written. It retries EINTR and stops at the first other error.
        for (qsizetype done = 0; error == 0 && done < bytes.size();) {
            const ssize_t n =
                ::write(out.get(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0) {
                if (errno != EINTR) error = errno;
                continue;
            }
            done += n;
        }
        // Syncing before the rename keeps the sidecar's name from pointing at data not yet on
        // disk.
        if (error == 0 && ::fsync(out.get()) != 0) error = errno;
        // close can report a deferred write error, so its result counts when nothing failed
        // earlier.
        const int closeError = out.close();
        if (error == 0) error = closeError;
        if (error != 0) {
            ::unlink(temporary.constData());
            return systemError(path, error);
        }
        return temporary;
    }
    // All 100 names were taken; this is reported as an already-exists error.
    return systemError(path, EEXIST);
}

// Flushes the rename of an entry of `path`'s folder to the disk; best effort.
void syncFolder(const QString& path) {
    Fd folder(
        ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
}

}  // namespace

Transfer<std::optional<QByteArray>> read(const QString& path, qint64 maximumBytes) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: a named pipe opens at once instead of waiting for a writer.
    Fd in(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0) {
        const int error = errno;
        // When open fails, lstat tells the cases apart without following a link. No entry at all
        // gives the empty result, another kind of entry is refused by its kind, and a regular file
        // that would not open reports open's error.
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0)
            return error == ENOENT ? Transfer<std::optional<QByteArray>>(std::nullopt)
                                   : systemError(path, error);
        if (!S_ISREG(st.st_mode)) return refused(path, kindRefusal(st.st_mode));  // a link: ELOOP
        return systemError(path, error);
    }
    struct stat st {};
    // Kind and size are checked on the opened descriptor, so a change under the name after open
    // does not affect the result.
    if (::fstat(in.get(), &st) != 0) return systemError(path, errno);
    if (!S_ISREG(st.st_mode)) return refused(path, kindRefusal(st.st_mode));
    if (st.st_size > maximumBytes) return tooLarge(path, maximumBytes);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0) return std::optional<QByteArray>(std::move(bytes));
        if (n < 0) {
            if (errno == EINTR) continue;
            return systemError(path, errno);
        }
        // Checked on every chunk, so a file that grows past the limit after fstat is still
        // refused.
        if (bytes.size() + n > maximumBytes) return tooLarge(path, maximumBytes);  // it grew
        bytes.append(buffer, n);
    }
}

Transfer<bool> create(const QString& path, const QByteArray& bytes) {
    const Transfer<QByteArray> temporary = writeTemporary(path, bytes, 0666, false);
    if (!temporary.ok()) return TransferError{temporary.error()};
    const QByteArray target = QFile::encodeName(path);
    int error = 0;
    // RENAME_NOREPLACE fails with EEXIST when anything took the name meanwhile, so nothing is
    // overwritten.
    if (::renameat2(AT_FDCWD, temporary.value().constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) != 0) {
        error = errno;
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            // No exclusive rename on this file system: a hard link never replaces either.
            error = ::link(temporary.value().constData(), target.constData()) == 0 ? 0 : errno;
        }
    }
    ::unlink(temporary.value().constData());  // gone already after a rename
    // EEXIST from either the rename or the link fallback becomes the "another file appeared"
    // refusal.
    if (error == EEXIST) return refused(path, QStringLiteral("apareceu outro arquivo com esse nome"));
    if (error != 0) return systemError(path, error);
    syncFolder(path);
    return true;
}

Transfer<bool> replace(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow a link, so a link under the name is refused as a link rather than
    // judged by its target.
    if (::lstat(target.constData(), &st) != 0) return systemError(path, errno);
    if (!S_ISREG(st.st_mode)) return refused(path, kindRefusal(st.st_mode));
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, and exactMode
    // applies them despite the umask.
    const Transfer<QByteArray> temporary = writeTemporary(path, bytes, st.st_mode & 07777, true);
    if (!temporary.ok()) return TransferError{temporary.error()};
    // rename() replaces the name's entry itself: whatever was put there since
    // the check above is replaced, never written through.
    if (std::rename(temporary.value().constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.value().constData());
        return systemError(path, error);
    }
    syncFolder(path);
    // false tells the caller an existing sidecar was replaced; create returns true.
    return false;
}

}  // namespace SidecarFile
