/*
 * Saves and restores one marks file per folder, kept in the Sessions directory and named by the
 * SHA-256 of the folder's standardized path. Marks of files under the folder are stored by
 * relative path together with the file's size; all other marks are stored by absolute path, and
 * every key is NFC-normalized. Loading reads the file with a size cap and decodes it leniently. A
 * damaged or refused file is set aside under a kept name. When the folder has no usable file of
 * its own, a session from a moved folder is adopted if its relative paths and sizes match.
 */
#include "library/session_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <cstdio>

#include "library/file_url.h"
#include "library/json_reader.h"
#include "library/json_writer.h"
#include "settings/atomic_file.h"
#include "settings/data_folder.h"

namespace SessionStore {

namespace {

QString nfc(const QString& s) {
    // NFC makes a name in decomposed form and the same name in composed form give one key.
    return s.normalized(QString::NormalizationForm_C);
}

}  // namespace

double referenceNow() {
    constexpr double kReferenceEpoch = 978307200.0;  // 2001-01-01 in Unix seconds
    // Seconds since the reference epoch, as a double with millisecond precision.
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kReferenceEpoch;
}

namespace {

std::optional<std::int64_t> readInteger(JsonReader& reader) {
    JsonReader::Number n;
    // Gives nothing for a non-number or for a number exactInteger rejects.
    if (reader.peek() != JsonReader::Type::number || !reader.readNumber(n)) return std::nullopt;
    return JsonReader::exactInteger(n);
}

// One "files" entry: {"marks": <marks>, "size": <integer or null>}; "marks" required.
std::optional<Entry> readEntry(JsonReader& reader) {
    if (reader.peek() != JsonReader::Type::object || !reader.beginObject()) return std::nullopt;
    std::optional<PhotoMarks> marks;
    std::optional<std::int64_t> size;
    QString key;
    while (reader.nextMember(key)) {
        if (key == QLatin1String("marks")) {
            // Bad marks make the whole entry unreadable; the caller may then skip it from its
            // saved position.
            if (!(marks = PhotoMarks::read(reader))) return std::nullopt;
        } else if (key == QLatin1String("size")) {
            if (reader.peek() == JsonReader::Type::null) {
                if (!reader.readNull()) return std::nullopt;
                // A null size means unknown, and a later null clears an earlier size.
                size.reset();
            } else if (!(size = readInteger(reader))) {
                return std::nullopt;
            }
        } else if (!reader.skipValue()) {
            return std::nullopt;
        }
    }
    // An entry without marks is unreadable even when it has a size.
    if (reader.failed() || !marks) return std::nullopt;
    return Entry{*marks, size};
}

}  // namespace

QByteArray Session::encode() const {
    QByteArray out;
    // Reserves about 150 bytes per entry: 1,000 files reserve 64 + 150,000 bytes.
    out.reserve(64 + (marks.size() + files.size()) * 150);
    JsonWriter w(out);
    w.beginObject();
    w.key(QLatin1StringView("files"));
    w.beginObject();
    // Hash order: key order carries no meaning, and sorting a million scattered keys costs more
    // than the whole rest of the encoding.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        w.key(it.key());
        w.beginObject();
        w.key(QLatin1StringView("marks"));
        it.value().marks.write(w);
        // The size is left out when unknown, and readEntry reads its absence as none.
        if (it.value().size) {
            w.key(QLatin1StringView("size"));
            w.value(*it.value().size);
        }
        w.endObject();
    }
    w.endObject();
    // Top-level keys are written in sorted order: files, folder, marks, savedAt, version.
    w.key(QLatin1StringView("folder"));
    w.value(QStringView(folder));
    w.key(QLatin1StringView("marks"));
    w.beginObject();
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        w.key(it.key());
        it.value().write(w);
    }
    w.endObject();
    w.key(QLatin1StringView("savedAt"));
    w.value(savedAt);
    w.key(QLatin1StringView("version"));
    w.value(version);
    w.endObject();
    return out;
}

// With no `unreadable` pointer the decode is strict, and any mistyped value or missing key gives
// nothing. With a pointer it is lenient: mistyped values are skipped and counted, and missing keys
// are counted too.
std::optional<Session> Session::decode(const QByteArray& data, int* unreadable) {
    JsonReader reader(data);
    if (reader.peek() != JsonReader::Type::object || !reader.beginObject()) return std::nullopt;
    Session s;
    bool hasVersion = false, hasFolder = false, hasSavedAt = false, hasMarks = false;
    int skipped = 0;
    // A value that is valid JSON but not of its key's shape: fatal when
    // decoding strictly, otherwise skipped and counted.
    const auto skip = [&](const JsonReader::Position& at) {
        // skipValueFrom skips the value that starts at the saved position, wherever the failed
        // read left the reader.
        if (!unreadable) return false;
        ++skipped;
        return reader.skipValueFrom(at);
    };
    QString key;
    // A key given twice counts once, with its last value (as QJsonDocument reads it).
    while (reader.nextMember(key)) {
        // The position is saved before anything is read, so that a mistyped value can be skipped
        // from its start.
        const JsonReader::Position at = reader.position();
        if (key == QLatin1String("version")) {
            hasVersion = true;
            if (const auto version = readInteger(reader))
                s.version = *version;
            else if (!skip(at))
                return std::nullopt;
        } else if (key == QLatin1String("folder")) {
            hasFolder = true;
            if (reader.peek() != JsonReader::Type::string || !reader.readString(s.folder)) {
                if (!skip(at)) return std::nullopt;
            }
        } else if (key == QLatin1String("savedAt")) {
            hasSavedAt = true;
            JsonReader::Number n;
            if (reader.peek() == JsonReader::Type::number && reader.readNumber(n))
                s.savedAt = n.value;
            else if (!skip(at))
                return std::nullopt;
        } else if (key == QLatin1String("marks")) {
            hasMarks = true;
            s.marks.clear();
            if (reader.peek() != JsonReader::Type::object || !reader.beginObject()) {
                if (!skip(at)) return std::nullopt;
                // A mistyped marks value still counts as present, because hasMarks was set above,
                // so it costs one skipped value and not a missing key.
                continue;
            }
            QString path;
            while (reader.nextMember(path)) {
                const JsonReader::Position entryAt = reader.position();
                // Each bad entry is counted on its own: 3 bad marks out of 100 give 3 unreadable
                // values and 97 restored marks.
                if (auto m = PhotoMarks::read(reader))
                    s.marks.insert(nfc(path), *m);
                else if (!skip(entryAt))
                    return std::nullopt;
            }
        } else if (key == QLatin1String("files")) {
            s.files.clear();
            // files is optional and may be null. That reads as no files, and it is neither counted
            // nor required.
            if (reader.peek() == JsonReader::Type::null) {
                if (!reader.readNull()) return std::nullopt;
                continue;
            }
            if (reader.peek() != JsonReader::Type::object || !reader.beginObject()) {
                if (!skip(at)) return std::nullopt;
                continue;
            }
            QString name;
            while (reader.nextMember(name)) {
                const JsonReader::Position entryAt = reader.position();
                if (auto entry = readEntry(reader))
                    s.files.insert(nfc(name), *entry);
                else if (!skip(entryAt))
                    return std::nullopt;
            }
        } else if (!reader.skipValue()) {
            return std::nullopt;
        }
        // A syntax error is fatal even when lenient, since skipping covers only well-formed values
        // of the wrong shape.
        if (reader.failed()) return std::nullopt;
    }
    // Text after the top-level object makes the data unreadable in both modes.
    if (!reader.atEnd()) return std::nullopt;
    // Counts the four required keys that are absent: for example, no savedAt plus two bad entries
    // give an unreadable count of 3.
    const int missing = int(!hasVersion) + int(!hasFolder) + int(!hasSavedAt) + int(!hasMarks);
    if (!unreadable) return missing == 0 ? std::optional<Session>(std::move(s)) : std::nullopt;
    *unreadable = skipped + missing;
    return s;
}

QString directory() {
    return DataFolder::path() + QStringLiteral("/Sessions");
}

QString fileURL(const QUrl& folder) {
    // Two spellings of a folder that standardize to the same path share one file, named by the
    // digest's 64 hex characters plus ".json".
    const QByteArray digest =
        QCryptographicHash::hash(FileUrl::standardizedPath(folder).toUtf8(), QCryptographicHash::Sha256);
    return directory() + QLatin1Char('/') + QString::fromLatin1(digest.toHex()) + QStringLiteral(".json");
}

std::optional<QString> write(const Session& session, const QString& path) {
    // Creates the Sessions directory before the first write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFileAtomically(path, session.encode());
}

namespace {

enum class FileState { missing, unreadable, refused, read };

struct FileBytes {
    FileState state = FileState::missing;
    QByteArray bytes;  // FileState::read only
};

// The bytes of the session file at `path`: refused when its entry is not a
// regular file or holds more than kMaxFileBytes (also when it grows past
// that while being read); unreadable for any other failure.
FileBytes readBounded(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: a named pipe opens at once instead of waiting for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    // O_NOFOLLOW makes a symlink fail to open. lstat then tells the cases apart: an absent name is
    // missing, a regular file that would not open is unreadable, and anything else, such as a
    // symlink, is refused.
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0)
            return {error == ENOENT ? FileState::missing : FileState::unreadable, {}};
        return {S_ISREG(st.st_mode) ? FileState::unreadable : FileState::refused, {}};
    }
    FileBytes result{FileState::unreadable, {}};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return result;
    }
    // The checks run on the opened descriptor, so they apply to the file actually read. A FIFO
    // opened without blocking is refused here.
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        ::close(fd);
        return {FileState::refused, {}};
    }
    QByteArray bytes;
    // Reserves by the size seen at open, which suits the usual case where the file does not change
    // while it is read.
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            result = {FileState::read, std::move(bytes)};
            break;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            // Any read error other than EINTR leaves the state unreadable.
            break;
        }
        // The cap is checked again while reading, for a file that grew after fstat: once
        // kMaxFileBytes bytes are in, any further chunk refuses it.
        if (bytes.size() + n > kMaxFileBytes) {
            result.state = FileState::refused;
            break;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    return result;
}

}  // namespace

std::optional<Session> read(const QString& path) {
    const FileBytes file = readBounded(path);
    // Missing, unreadable and refused files all give nothing, and read files are decoded strictly.
    if (file.state != FileState::read) return std::nullopt;
    return Session::decode(file.bytes);
}

// Tries the folder's path as given, then its standardized form, each with a trailing slash and in
// NFC. For folder /a/b, /a/b/c/x.jpg gives c/x.jpg. /a/bc/x.jpg gives nothing because of the
// slash, and /a/b/ itself gives nothing because it is not longer than the prefix.
std::optional<QString> relativeKey(const QString& path, const QUrl& folder) {
    const QString target = nfc(path);
    for (QString prefix : {FileUrl::path(folder), FileUrl::standardizedPath(folder)}) {
        if (prefix.isEmpty()) continue;
        if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
        prefix = nfc(prefix);
        if (target.startsWith(prefix) && target.size() > prefix.size()) return target.mid(prefix.size());
    }
    return std::nullopt;
}

std::optional<std::int64_t> fileSize(const QString& path) {
    // Read every time: a size kept from an earlier read would also have to be
    // checked against the file's inode and change time, and the one call that
    // gives those gives the size.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

std::optional<QString> save(const QUrl& folder, const QHash<QString, PhotoMarks>& marks) {
    Session session;
    session.folder = FileUrl::path(folder);
    bool any = false;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        // Default marks are not stored, so clearing a photo's marks drops its key.
        if (it.value().isDefault()) continue;
        any = true;
        // Files under the folder get a relative key and their current size, for findMovedSession
        // to compare; all others keep NFC absolute paths.
        if (const auto key = relativeKey(it.key(), folder)) {
            session.files.insert(*key, Entry{it.value(), fileSize(it.key())});
        } else {
            session.marks.insert(nfc(it.key()), it.value());
        }
    }
    const QString target = fileURL(folder);
    // With nothing to store and no earlier file, no file is created. An existing file is rewritten
    // even when empty, so clearing every mark reaches the disk.
    if (!any && !QFileInfo::exists(target)) return std::nullopt;
    session.savedAt = referenceNow();
    return write(session, target);
}

QHash<QString, PhotoMarks> absoluteMarks(const Session& session, const QUrl& folder) {
    // Absolute entries go in first, so a relative entry that resolves to the same path overrides
    // them.
    QHash<QString, PhotoMarks> result = session.marks;
    // The base is NFC and ends with a slash, so it joins directly with the decoded relative keys.
    QString base = nfc(FileUrl::path(folder));
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    for (auto it = session.files.cbegin(); it != session.files.cend(); ++it)
        result.insert(base + it.key(), it.value().marks);
    return result;
}

std::optional<Session> findMovedSession(const QUrl& folder, const std::vector<QUrl>& urls) {
    if (urls.empty()) return std::nullopt;
    QHash<QString, QString> current;  // relative key → absolute path
    // Maps the folder's current files by relative key, trying both path forms of each URL; URLs
    // outside the folder are ignored.
    for (const QUrl& url : urls) {
        auto key = relativeKey(FileUrl::path(url), folder);
        if (!key) key = relativeKey(FileUrl::standardizedPath(url), folder);
        if (!key) continue;
        current.insert(*key, FileUrl::path(url));
    }
    if (current.isEmpty()) return std::nullopt;

    const QDir dir(directory());
    if (!dir.exists()) return std::nullopt;
    // Every .json file in Sessions is read in full, in directory order.
    const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    std::optional<Session> best;
    long long bestEqual = 0;
    for (const QString& name : names) {
        if (QFileInfo(name).suffix() != QLatin1String("json")) continue;
        auto session = read(dir.filePath(name));
        if (!session || session->files.isEmpty()) continue;
        long long matched = 0, checked = 0, equal = 0;
        for (auto it = session->files.cbegin(); it != session->files.cend(); ++it) {
            const auto path = current.constFind(it.key());
            if (path == current.cend()) continue;
            ++matched;
            if (!it.value().size) continue;
            ++checked;
            const auto size = fileSize(path.value());
            if (size && *size == *it.value().size) ++equal;
        }
        const long long total = session->files.size();
        // At least 60% of the session's entries must name a current file, and at least 90% of
        // those with a stored size must still have that size. For example, 100 entries, 70
        // matched, 50 with sizes and 46 equal pass, since 700 ≥ 600 and 460 ≥ 450.
        if (matched * 10 < total * 6) continue;
        // A session with no stored sizes to compare is never adopted.
        if (checked == 0 || equal * 10 < checked * 9) continue;
        // Only strictly more equal sizes replace the best, so on a tie the session read first
        // stays.
        if (equal > bestEqual) {
            best = std::move(session);
            bestEqual = equal;
        }
    }
    return best;
}

namespace {

// The name of the `attempt`-th kept copy of the file at `path`.
QString keptName(const QString& path, int attempt) {
    // The kept name is the path plus ".danificado-" and the UTC time to the second. Attempts after
    // the first add -2, -3 and so on.
    QString name = path + QStringLiteral(".danificado-") +
                   QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("yyyyMMdd-HHmmss"));
    if (attempt > 0) name += QLatin1Char('-') + QString::number(attempt + 1);
    return name;
}

constexpr int kMaxKeptAttempts = 1000;

// Renames the file at `path` to a kept name that nothing holds; never replaces
// a file. Returns the new path.
std::optional<QString> renameAside(const QString& path) {
    const QByteArray from = QFile::encodeName(path);
    // Up to kMaxKeptAttempts names are tried, and each attempt takes the clock again.
    for (int attempt = 0; attempt < kMaxKeptAttempts; ++attempt) {
        const QString target = keptName(path, attempt);
        const QByteArray to = QFile::encodeName(target);
        // RENAME_NOREPLACE fails with EEXIST instead of overwriting, and that moves on to the next
        // name.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST) continue;
        // These errors mean the kernel or file system has no exclusive rename; any other error
        // gives up.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return std::nullopt;
        // No exclusive rename on this file system: a hard link never replaces either.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            // The link already holds the file under the new name, so the new path is returned.
            return target;
        }
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EOPNOTSUPP) return std::nullopt;
        // Nor links (FAT): a plain rename to a name seen free, in the
        // application's own folder.
        struct stat st {};
        // A name already in use moves on to the next attempt.
        if (::lstat(to.constData(), &st) == 0) continue;
        return std::rename(from.constData(), to.constData()) == 0 ? std::optional<QString>(target)
                                                                  : std::nullopt;
    }
    return std::nullopt;
}

// Writes `bytes` to a new file under a kept name beside `path`, flushed to the
// disk; never replaces a file. Returns its path.
std::optional<QString> copyAside(const QString& path, const QByteArray& bytes) {
    // O_EXCL only creates a new file. EEXIST moves on to the next name, and any other open error
    // gives up.
    for (int attempt = 0; attempt < kMaxKeptAttempts; ++attempt) {
        const QString target = keptName(path, attempt);
        const QByteArray name = QFile::encodeName(target);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        bool ok = true;
        // Writes until every byte is out, retrying on EINTR; a zero or failed write stops the
        // loop.
        for (qsizetype done = 0; ok && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += n;
        }
        // Both fsync and close must succeed. On failure the partial copy is unlinked and no other
        // name is tried.
        ok = ok && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (ok) return target;
        ::unlink(name.constData());
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

LoadResult loadReporting(const QUrl& folder, const std::vector<QUrl>& urls) {
    LoadResult result;
    const QString path = fileURL(folder);
    std::optional<Session> own;
    const FileBytes file = readBounded(path);
    // A refused file (not regular, or over the cap) is renamed aside, and 0 unreadable values
    // marks the loss as the whole file.
    if (file.state == FileState::refused) {
        result.damage = Damage{0, renameAside(path).value_or(QString())};
    } else if (file.state == FileState::read) {
        const QByteArray& bytes = file.bytes;
        int unreadable = 0;
        // Decodes leniently, so partial damage still yields a session and a count.
        own = Session::decode(bytes, &unreadable);
        // Not decodable at all: the file is renamed aside, as a refused one is.
        if (!own) {
            result.damage = Damage{0, renameAside(path).value_or(QString())};
        } else if (unreadable > 0) {
            // Partial damage copies the original bytes aside and leaves the file in place; the
            // file is rewritten with the readable entries only when that copy succeeded.
            result.damage = Damage{unreadable, copyAside(path, bytes).value_or(QString())};
            if (!result.damage->keptAs.isEmpty()) {
                // The readable entries alone, so that the next opening reads the file whole.
                own->folder = FileUrl::path(folder);
                own->savedAt = referenceNow();
                (void)write(*own, path);
            }
        }
    }
    // An own session, even a partial one, is used as it is, and no moved session is searched for.
    if (own) {
        result.marks = absoluteMarks(*own, folder);
        return result;
    }
    // Reached when the own file is missing, refused or wholly undecodable.
    auto moved = findMovedSession(folder, urls);
    if (!moved) return result;
    moved->folder = FileUrl::path(folder);
    moved->savedAt = referenceNow();
    // Adoption is best effort (the marks are used either way), and never
    // replaces an unreadable file that could not be kept.
    if (!result.damage || !result.damage->keptAs.isEmpty()) (void)write(*moved, path);
    result.marks = absoluteMarks(*moved, folder);
    return result;
}

QHash<QString, PhotoMarks> load(const QUrl& folder, const std::vector<QUrl>& urls) {
    // Drops the damage report and keeps the marks.
    return loadReporting(folder, urls).marks;
}

QString damageNotice(const Damage& damage) {
    // The notice depends on the case: nothing could be kept, the whole file was set aside, or some
    // values were dropped, giving their count and the copy's name.
    if (damage.keptAs.isEmpty())
        return QStringLiteral(
            "O arquivo de marcas desta pasta não pôde ser lido nem guardado à parte: ele fica como está, e "
            "as marcas desta vez não serão gravadas.");
    if (damage.unreadableValues == 0)
        return QStringLiteral(
                   "O arquivo de marcas desta pasta não pôde ser lido; a pasta abriu sem as marcas "
                   "dele. O arquivo foi guardado como ") +
               damage.keptAs + QLatin1Char('.');
    return QString::number(damage.unreadableValues) +
           QStringLiteral(
               " valor(es) do arquivo de marcas desta pasta não puderam ser lidos e ficaram de fora; "
               "as outras marcas foram restauradas. O arquivo original foi guardado como ") +
           damage.keptAs + QLatin1Char('.');
}

}  // namespace SessionStore
