#pragma once

// Small path helpers for file URLs, shared by the library's operations.

#include <QDir>
#include <QString>
#include <QUrl>

namespace FileUrl {

// The path of the standardized file URL: "." and ".." resolved lexically, no
// trailing "/" (except for the root), symlinks left alone.
inline QString standardizedPath(const QUrl& url) {
    const QString local = url.isLocalFile() ? url.toLocalFile() : url.path();
    return local.isEmpty() ? QString() : QDir::cleanPath(local);
}

inline QUrl standardized(const QUrl& url) {
    return QUrl::fromLocalFile(standardizedPath(url));
}

// The path as the URL gives it (not standardized).
inline QString path(const QUrl& url) {
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

// Last path component ("" for the root).
inline QString lastPathComponent(const QUrl& url) {
    QString p = path(url);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

}  // namespace FileUrl
