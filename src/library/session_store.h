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
    static std::optional<Session> decode(const QByteArray& data);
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
QHash<QString, PhotoMarks> load(const QUrl& folder, const std::vector<QUrl>& urls);

QString directory();
QString fileURL(const QUrl& folder);  // the session file's path

// Writes atomically, creating the directory. Returns the error text on failure.
std::optional<QString> write(const Session& session, const QString& path);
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
