#pragma once

// One JSON file of marks per opened folder, in <data>/Vantelio/Sessions/,
// named by the SHA-256 of the folder's standardized path.
//
// File: {"version": 2, "folder": <path>, "savedAt": <seconds since 2001-01-01>,
//        "marks": {<absolute path>: <marks>},
//        "files": {<path relative to the folder>: {"marks": <marks>, "size": <bytes>}}}
// Paths are compared after Unicode canonical composition (NFC).
//
// Thread safety: every function may run on any thread; there is no shared
// state. Callers that may save the same folder from several threads serialize
// the writes themselves (SessionWriter).

#include <QHash>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <vector>

#include "library/photo_marks.h"

namespace SessionStore {

// Larger than the session of any folder needs (about 150 bytes a photo). A
// session file is read only when it is a regular file (never through a
// symbolic link, never blocking on a named pipe) of at most this size.
inline constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;

struct Entry {
    PhotoMarks marks;
    std::optional<std::int64_t> size;
};

struct Session {
    std::int64_t version = 2;
    QString folder;
    double savedAt = 0;
    QHash<QString, PhotoMarks> marks;  // absolute path → marks
    QHash<QString, Entry> files;       // relative path → entry

    QByteArray encode() const;
    // Without `unreadable`, strict: a missing required key or a value of the
    // wrong type fails the whole text. With it, only text that is not a JSON
    // object fails; each value of the wrong type is skipped (a "marks" or
    // "files" entry costs only that entry) and counted in `unreadable` with
    // the missing required keys.
    static std::optional<Session> decode(const QByteArray& data, int* unreadable = nullptr);
};

// What loading found wrong with the folder's own file, which was then kept
// under another name in the same directory (never overwritten, and never
// taken for a session of another folder).
struct Damage {
    int unreadableValues = 0;  // values left out; 0 when the whole file could not be read
    QString keptAs;            // the path of the kept copy; empty when keeping it failed
};

// The notice strip's text for a damaged file found when the folder was opened.
QString damageNotice(const Damage& damage);

struct LoadResult {
    QHash<QString, PhotoMarks> marks;  // by absolute path
    std::optional<Damage> damage;
};

// Drops default marks and writes the folder's session file (relative keys with
// file sizes for photos under the folder). With nothing left, writes an empty
// session only when the file already exists. Returns the error text of a
// failed write; nothing on success or when nothing had to be written.
std::optional<QString> save(const QUrl& folder, const QHash<QString, PhotoMarks>& marks);

// The folder's saved marks by absolute path; when its own file is missing or
// unreadable, the session of a moved copy of it (matched by relative names and
// sizes of `urls`) is adopted, rewritten under this folder and used. Empty map
// when nothing is found. Never fails.
//
// A file of the folder that cannot be read whole is kept first: one that is
// not a JSON object, or not a regular file of at most kMaxFileBytes (a named
// pipe, a device, a link, a folder), is renamed aside (then the moved-folder
// search runs); one
// with values of the wrong type gives the marks of its readable entries, is
// copied aside and rewritten with them. The copy's name is the file's name
// followed by ".danificado-" and the UTC time (yyyyMMdd-HHmmss), "-2", "-3"…
// when taken.
LoadResult loadReporting(const QUrl& folder, const std::vector<QUrl>& urls);
QHash<QString, PhotoMarks> load(const QUrl& folder, const std::vector<QUrl>& urls);  // loadReporting().marks

QString directory();
QString fileURL(const QUrl& folder);  // the session file's path

// Writes atomically, creating the directory. Returns the error text on failure.
std::optional<QString> write(const Session& session, const QString& path);
// Nothing when the file is missing, unreadable, not a session, or not a
// regular file of at most kMaxFileBytes.
std::optional<Session> read(const QString& path);

std::optional<Session> findMovedSession(const QUrl& folder, const std::vector<QUrl>& urls);
QHash<QString, PhotoMarks> absoluteMarks(const Session& session, const QUrl& folder);
// The size of a regular file as it is now (one stat), nothing when it cannot
// be read: a file rewritten, truncated, replaced or deleted since an earlier
// call is seen as it is.
std::optional<std::int64_t> fileSize(const QString& path);
std::optional<QString> relativeKey(const QString& path, const QUrl& folder);

// Seconds since 2001-01-01 00:00:00 UTC, now.
double referenceNow();

}  // namespace SessionStore
