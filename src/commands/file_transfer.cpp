#include "commands/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "library/file_url.h"
#include "library/library_model.h"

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

constexpr int maxNameAttempts = 100000;

TransferError failure(int error) {
    return TransferError{describeErrno(error)};
}

class Fd {
  public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now; returns 0 or the errno of close().
    int close() {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0 ? 0 : errno;
    }

  private:
    int m_fd;
};

// Copies the whole content (to the end of the file, also when it grew since
// `size` was read); returns 0 or an errno.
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

QString nextFreeName(const QString& name, const QString& folder) {
    return FileUrl::path(LibraryModel::uniqueDestination(name, QUrl::fromLocalFile(folder)));
}

// Copies `file` to a new file in `folder`; `durable` flushes it to the disk.
Transfer<QString> copyExclusively(const QString& file, const QString& folder, bool durable) {
    const QByteArray source = QFile::encodeName(file);
    Fd in(::open(source.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return failure(errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return failure(errno);
    if (!S_ISREG(st.st_mode)) return failure(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const QString name = QFileInfo(file).fileName();
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        const QString destination = nextFreeName(name, folder);
        const QByteArray target = QFile::encodeName(destination);
        Fd out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
        if (out.get() < 0) {
            if (errno == EEXIST) continue;
            return failure(errno == ENOENT ? ENOTDIR : errno);  // the destination folder is gone
        }
        int error = copyContent(in.get(), out.get());
        if (error == 0) {
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            ::futimens(out.get(), times);  // best effort, like the permission bits
            if (durable && ::fsync(out.get()) != 0) error = errno;
        }
        const int closeError = out.close();
        if (error == 0) error = closeError;
        if (error != 0) {
            ::unlink(target.constData());
            return failure(error);
        }
        return destination;
    }
    return failure(EEXIST);
}

// Renames without replacing; falls back to a hard link where the file system
// has no exclusive rename. Returns the destination, an errno, or EXDEV when
// the file must be copied.
Transfer<QString> renameExclusively(const QString& file, const QString& folder, int& copyInstead) {
    const QByteArray source = QFile::encodeName(file);
    const QString name = QFileInfo(file).fileName();
    copyInstead = 0;
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        const QString destination = nextFreeName(name, folder);
        const QByteArray target = QFile::encodeName(destination);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return destination;
        if (errno == EEXIST) continue;
        if (errno == EXDEV) {
            copyInstead = EXDEV;
            return TransferError{};
        }
        if (errno == ENOENT && QFileInfo::exists(file)) return failure(ENOTDIR);
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return failure(errno);
        if (::link(source.constData(), target.constData()) != 0) {
            if (errno == EEXIST) continue;
            if (errno == EPERM || errno == EXDEV || errno == EOPNOTSUPP || errno == EMLINK) {
                copyInstead = errno;
                return TransferError{};
            }
            return failure(errno);
        }
        if (::unlink(source.constData()) != 0) {
            const int error = errno;
            ::unlink(target.constData());
            return failure(error);
        }
        return destination;
    }
    return failure(EEXIST);
}

}  // namespace

Transfer<QByteArray> readWhole(const QString& path) {
    const auto named = [&](int error) {
        return TransferError{QFileInfo(path).fileName() + QStringLiteral(": ") + describeErrno(error)};
    };
    Fd in(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return named(errno);
    QByteArray bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return named(errno);
        }
        bytes.append(buffer, n);
    }
}

Transfer<QString> exportToFolder(const QString& file, const QString& folder, ExportMode mode) {
    if (QDir::cleanPath(QFileInfo(file).absolutePath()) == QDir::cleanPath(folder))
        return TransferError{QStringLiteral("Escolha outra pasta, não a pasta original da foto.")};
    if (mode == ExportMode::copy) return copyExclusively(file, folder, false);
    int copyInstead = 0;
    Transfer<QString> renamed = renameExclusively(file, folder, copyInstead);
    if (renamed.ok() || copyInstead == 0) return renamed;
    Transfer<QString> copied = copyExclusively(file, folder, true);
    if (!copied.ok()) return copied;
    if (::unlink(QFile::encodeName(file).constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(copied.value()).constData());
        return failure(error);
    }
    return copied;
}

}  // namespace FileTransfer
