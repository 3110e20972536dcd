#include "commands/file_transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <vector>

#include "commands/export_names.h"
#include "commands/unique_fd.h"

namespace FileTransfer {

QString describeErrno(int error) {
    switch (error) {
        case ENOSPC:
            return QStringLiteral("não há espaço no disco");
        case EDQUOT:
            return QStringLiteral("a cota de disco acabou");
        case EACCES:
        case EPERM:
            return QStringLiteral("sem permissão");
        case ENOENT:
            return QStringLiteral("o arquivo não existe mais");
        case ENOTDIR:
            return QStringLiteral("a pasta não existe mais");
        case EROFS:
            return QStringLiteral("o disco é somente leitura");
        case EISDIR:
            return QStringLiteral("é uma pasta, não um arquivo");
        case EIO:
            return QStringLiteral("erro de leitura ou gravação no disco");
        case EEXIST:
            return QStringLiteral("já existe um arquivo com esse nome");
        case ENAMETOOLONG:
            return QStringLiteral("o nome é longo demais");
        case EFBIG:
            return QStringLiteral("o arquivo é grande demais para o disco de destino");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("arquivos abertos demais");
        default:
            return QStringLiteral("erro do sistema (código ") + QString::number(error) + QStringLiteral(")");
    }
}

namespace {

std::mutex faultsLock;
Faults& faultsLocked() {
    static Faults value;
    return value;
}

Faults faults() {
    std::lock_guard<std::mutex> guard(faultsLock);
    return faultsLocked();
}

using Fd = UniqueFd;

// Copies the whole content (to the end of the file, also when it grew since
// it was opened); returns 0 or an errno.
int copyContent(int in, int out) {
    constexpr size_t chunk = size_t(1) << 30;
    off_t done = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
            return errno;
        break;  // no copy in the kernel between these files: copy through a buffer
    }
    if (::lseek(in, done, SEEK_SET) < 0 || ::lseek(out, done, SEEK_SET) < 0) return errno;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(n - written));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            written += w;
        }
    }
}

Placement failed(int error) {
    return {Placed::failed, {}, describeErrno(error)};
}

Placement failed(const QString& text) {
    return {Placed::failed, {}, text};
}

QString changedWhileCopied() {
    return QStringLiteral("o arquivo mudou durante a cópia e ficou na pasta de origem; tente de novo");
}

QString notARegularFile() {
    return QStringLiteral("não é um arquivo comum");
}

QByteArray pathIn(const TargetFolder& folder, const QByteArray& name) {
    return folder.path().endsWith('/') ? folder.path() + name : folder.path() + '/' + name;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool unchanged(const struct stat& a, const struct stat& b) {
    return sameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Renames `from` to `to` inside the folder, never replacing: an exclusive
// rename, or a hard link and an unlink where the file system has none.
// Returns 0 or an errno (EEXIST: the name is taken).
int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    if (::linkat(fromDir, from, toDir, to, 0) != 0) return errno;
    // The old name goes only while it still names the file just linked.
    struct stat a {
    }, b{};
    if (::fstatat(fromDir, from, &a, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstatat(toDir, to, &b, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(a, b)) {
        ::unlinkat(toDir, to, 0);
        return EAGAIN;
    }
    ::unlinkat(fromDir, from, 0);
    return 0;
}

// A new hidden file in the folder for the copy of `name`, locked (flock) for
// as long as it stays open: removeStalePartials() leaves a locked one alone.
// Locking comes after creating, so the file is kept only when it still has
// its name once the lock is held (a cleaner that locked it first removed it).
int createPartial(const TargetFolder& folder, const QByteArray& name, mode_t mode, QByteArray& partial) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        partial = '.' + name.left(100) + ".vantelio-" +
                  QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        Fd fd(::openat(folder.fd(), partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        int locked = 0;
        do {
            locked = ::flock(fd.get(), LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        // Without locks on this file system no cleaner can lock it either.
        if (locked != 0) return fd.release();
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && st.st_nlink == 0) continue;
        return fd.release();
    }
    errno = EEXIST;
    return -1;
}

// A partial file not written to for this long is left from a copy that ended
// without removing it; a photo copies in seconds. Its lock alone does not tell:
// another machine's lock on a shared folder is not seen here, and a program
// may write such a name without locking it.
constexpr std::int64_t kStaleAfterSeconds = 60 * 60;

// Whether `name` has the form of a partial file of createPartial().
bool isPartialName(const char* name) {
    const QByteArray n(name);
    const qsizetype marker = n.lastIndexOf(".vantelio-");
    if (!n.startsWith('.') || marker < 1 || !n.endsWith(".part")) return false;
    const qsizetype from = marker + qsizetype(sizeof ".vantelio-" - 1), to = n.size() - 5;
    if (to <= from) return false;
    for (qsizetype i = from; i < to; ++i)
        if (!((n[i] >= '0' && n[i] <= '9') || (n[i] >= 'a' && n[i] <= 'z'))) return false;
    return true;
}

// Whether the file was last written more than kStaleAfterSeconds before `now`.
// A time ahead of `now` (another machine's clock on a shared folder) is recent.
bool longUnchanged(const struct stat& st, const struct timespec& now) {
    const std::int64_t age = static_cast<std::int64_t>(now.tv_sec) - st.st_mtim.tv_sec;
    return age > kStaleAfterSeconds;
}

// The copy half of place(): copies through a hidden partial file; for a move,
// deletes the source afterwards when it is still the file that was read.
Placement copyInto(const QByteArray& source, const struct stat& linkStat, const TargetFolder& folder,
                   const QByteArray& name, ExportMode mode) {
    Fd in(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (in.get() < 0) return failed(errno);
    struct stat before {};
    if (::fstat(in.get(), &before) != 0) return failed(errno);
    if (S_ISDIR(before.st_mode)) return failed(EISDIR);
    if (!S_ISREG(before.st_mode)) return failed(notARegularFile());
    QByteArray partial;
    Fd out(createPartial(folder, name, before.st_mode & 0777, partial));
    if (out.get() < 0) return failed(errno == ENOENT ? ENOTDIR : errno);
    // Holds the partial file's lock after `out` is closed, until it has its name
    // or is gone. Close-on-exec like every descriptor here: a program started
    // meanwhile must not hold the partial file, nor the photo it becomes.
    const auto discard = [&] { ::unlinkat(folder.fd(), partial.constData(), 0); };
    const Fd locked(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
    if (locked.get() < 0) {
        const int dupError = errno;
        discard();
        return failed(dupError);
    }
    int error = copyContent(in.get(), out.get());
    if (error == 0 && ::fsync(out.get()) != 0) error = errno;
    const int closeError = out.close();
    if (error == 0) error = closeError;
    if (error != 0) {
        discard();
        return failed(error);
    }
    if (const Faults f = faults(); f.copied) f.copied(source, pathIn(folder, partial));
    error = renameNoReplace(folder.fd(), partial.constData(), folder.fd(), name.constData());
    if (error != 0) {
        discard();
        if (error == EEXIST) return {Placed::nameTaken, {}, {}};
        return failed(error);
    }
    // The times travel only now that the file has its name: until then the
    // partial file's modification time is when it was last written, which is
    // what tells removeStalePartials() it is not stale.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    if (::futimens(locked.get(), times) == 0) ::fsync(locked.get());  // best effort, like the permission bits
    ::fsync(folder.fd());
    if (mode == ExportMode::copy) return {Placed::done, pathIn(folder, name), {}};

    // A move deletes the original only when the path still names what was read,
    // unchanged. When another program deleted it meanwhile, the copy is all there is.
    struct stat after {
    }, now{};
    if (::lstat(source.constData(), &now) != 0 && errno == ENOENT)
        return {Placed::done, pathIn(folder, name), {}};
    const bool same = ::fstat(in.get(), &after) == 0 && unchanged(before, after) &&
                      (S_ISLNK(linkStat.st_mode) ? sameFile(now, linkStat) : unchanged(before, now));
    if (!same) {
        ::unlinkat(folder.fd(), name.constData(), 0);
        return failed(changedWhileCopied());
    }
    if (::unlink(source.constData()) != 0) {
        const int unlinkError = errno;
        ::unlinkat(folder.fd(), name.constData(), 0);
        return failed(unlinkError);
    }
    return {Placed::done, pathIn(folder, name), {}};
}

}  // namespace

std::shared_ptr<TargetFolder> TargetFolder::open(const QByteArray& path, QString* error) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int e = errno;
        if (fd >= 0) ::close(fd);
        if (error) *error = describeErrno(e == ENOENT ? ENOTDIR : e);
        return nullptr;
    }
    return std::shared_ptr<TargetFolder>(new TargetFolder(fd, path, st.st_dev, st.st_ino));
}

TargetFolder::TargetFolder(int fd, QByteArray path, dev_t device, ino_t inode)
    : m_fd(fd), m_path(std::move(path)), m_device(device), m_inode(inode) {}

TargetFolder::~TargetFolder() {
    ::close(m_fd);
}

bool TargetFolder::holds(const QByteArray& file) const {
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray parent = slash < 0    ? QByteArrayLiteral(".")
                              : slash == 0 ? QByteArrayLiteral("/")
                                           : file.left(slash);
    struct stat st {};
    return ::stat(parent.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

QSet<QString> TargetFolder::names() const {
    QSet<QString> names;
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* d = ::readdir(dir)) names.insert(foldedName(QByteArray(d->d_name)));
    ::closedir(dir);
    return names;
}

QString foldedName(const QByteArray& name) {
    return QString::fromUtf8(name).toCaseFolded();
}

Placement place(const QByteArray& source, const TargetFolder& folder, const QByteArray& name,
                ExportMode mode) {
    struct stat linkStat {};
    if (::lstat(source.constData(), &linkStat) != 0) return failed(errno == ENOTDIR ? ENOENT : errno);
    if (S_ISDIR(linkStat.st_mode)) return failed(EISDIR);
    if (mode == ExportMode::move && S_ISREG(linkStat.st_mode) && !faults().otherFileSystem) {
        const int error = renameNoReplace(AT_FDCWD, source.constData(), folder.fd(), name.constData());
        if (error == 0) return {Placed::done, pathIn(folder, name), {}};
        if (error == EEXIST) return {Placed::nameTaken, {}, {}};
        if (error != EXDEV && error != EPERM && error != EOPNOTSUPP && error != EMLINK) return failed(error);
    }
    return copyInto(source, linkStat, folder, name, mode);
}

bool renameWithin(const TargetFolder& folder, const QByteArray& from, const QByteArray& to) {
    return renameNoReplace(folder.fd(), from.constData(), folder.fd(), to.constData()) == 0;
}

int removeStalePartials(const TargetFolder& folder) {
    const int listing = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return 0;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return 0;
    }
    std::vector<QByteArray> candidates;
    while (const dirent* d = ::readdir(dir))
        if (isPartialName(d->d_name)) candidates.emplace_back(d->d_name);
    ::closedir(dir);
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int removed = 0;
    for (const QByteArray& name : candidates) {
        Fd fd(::openat(folder.fd(), name.constData(),
                       O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        // Held by a copy that is being written, in this process or another.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // The name must still be the file locked; the lock is held until it is gone.
        struct stat named {};
        if (::fstatat(folder.fd(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(opened, named) || !longUnchanged(named, now))
            continue;
        if (::unlinkat(folder.fd(), name.constData(), 0) == 0) ++removed;
    }
    return removed;
}

QByteArray nativePath(const QUrl& url) {
    if (!url.isLocalFile()) return QFile::encodeName(url.path());
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

void setFaults(Faults value) {
    std::lock_guard<std::mutex> guard(faultsLock);
    faultsLocked() = std::move(value);
}

Transfer<QString> exportToFolder(const QString& file, const QString& folder, ExportMode mode) {
    const QByteArray source = QFile::encodeName(file);
    QString error;
    const std::shared_ptr<TargetFolder> target = TargetFolder::open(QFile::encodeName(folder), &error);
    if (!target) return TransferError{error};
    if (target->holds(source))
        return TransferError{QStringLiteral("Escolha outra pasta, não a pasta original da foto.")};
    removeStalePartials(*target);
    const QByteArray name = QFile::encodeName(QFileInfo(file).fileName());
    QSet<QString> taken = target->names();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::optional<int> n = ExportNames::freeSuffix({name}, taken);
        if (!n) break;
        const Placement placed = place(source, *target, ExportNames::withSuffix(name, *n), mode);
        if (placed.outcome == Placed::done) return QFile::decodeName(placed.destination);
        if (placed.outcome == Placed::failed) return TransferError{placed.error};
        taken = target->names();
    }
    return TransferError{ExportNames::noFreeName()};
}

}  // namespace FileTransfer
