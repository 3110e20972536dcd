// The folder walk and RAW+JPEG pairing of an opening.

#include "library/folder_scan.h"

#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <algorithm>

#include "library/file_url.h"
#include "library/lightroom_handoff.h"
#include "library/photo_order.h"

namespace FolderScan {

namespace {

// The six supported families: JPEG, HEIC/HEIF, PNG, TIFF, WebP, camera RAW.
bool conformsToSupported(const QMimeType& type) {
    // QMimeType::inherits follows the MIME hierarchy, so a camera format declared as a subtype of
    // one of these names also matches.
    if (!type.isValid()) return false;
    static const char* const kTypes[] = {"image/jpeg", "image/heic", "image/heif",   "image/png",
                                         "image/tiff", "image/webp", "image/x-dcraw"};
    for (const char* name : kTypes)
        if (type.inherits(QLatin1String(name))) return true;
    return false;
}

// Recursive walk: hidden entries skipped, symlinked folders followed once
// (a folder already visited, by device and inode, is not entered again).
void walk(const QString& dirPath, QSet<QPair<quint64, quint64>>& visited, std::vector<QUrl>& out,
          const QMimeDatabase& mimes, const std::atomic<bool>* cancelled) {
    // Checked once per folder: a set flag lets the current listing finish, but each subfolder
    // returns at once.
    if (cancelled && cancelled->load()) return;
    struct stat st {};
    // stat follows symlinks, so a linked folder is identified by its target's device and inode; a
    // link back to an ancestor is then found in `visited` and not entered. A folder that cannot be
    // stat'ed is skipped silently.
    if (::stat(QFile::encodeName(dirPath).constData(), &st) != 0) return;
    const QPair<quint64, quint64> id(static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino));
    if (visited.contains(id)) return;
    visited.insert(id);

    const QDir dir(dirPath);
    // QDir::System also lists broken links and special files, which the isFile check below drops;
    // no sorting here, since the whole list is sorted once at the end.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.'))) continue;
        if (entry.isDir()) {
            walk(entry.filePath(), visited, out, mimes, cancelled);
            continue;
        }
        if (!entry.isFile()) continue;  // sockets, devices, dangling links
        const QUrl url = QUrl::fromLocalFile(entry.filePath());
        // A default type (no better match than generic binary) becomes an empty name, so the
        // extension decides.
        const QMimeType type = mimes.mimeTypeForFile(entry, QMimeDatabase::MatchDefault);
        const QString name = type.isValid() && !type.isDefault() ? type.name() : QString();
        if (isSupportedImage(url, name)) out.push_back(url);
    }
}

}  // namespace

bool hasSupportedExtension(const QUrl& url) {
    const QString suffix = QFileInfo(FileUrl::path(url)).suffix();
    if (suffix.isEmpty()) return false;
    // QFileInfo::suffix is the text after the last dot, so "a.tar.gz" gives "gz"; the dummy name
    // "x." lets the database match by extension alone.
    if (LightroomHandoff::rawExtensions().contains(suffix.toLower())) return true;
    static const QMimeDatabase mimes;
    for (const QMimeType& type : mimes.mimeTypesForFileName(QStringLiteral("x.") + suffix))
        if (conformsToSupported(type)) return true;
    return false;
}

bool isSupportedImage(const QUrl& url, const QString& contentType) {
    if (!contentType.isEmpty()) {
        static const QMimeDatabase mimes;
        if (conformsToSupported(mimes.mimeTypeForName(contentType))) return true;
    }
    return hasSupportedExtension(url);
}

std::vector<QUrl> enumerateImages(const QUrl& folder, const std::atomic<bool>* cancelled) {
    std::vector<QUrl> urls;
    const QString root = FileUrl::path(folder);
    // A missing folder, or one that is not a directory, gives an empty list.
    if (root.isEmpty() || !QFileInfo(root).isDir()) return urls;
    QSet<QPair<quint64, quint64>> visited;
    const QMimeDatabase mimes;
    walk(root, visited, urls, mimes, cancelled);
    // Stable, so files of equal name in different folders keep their walk order.
    std::stable_sort(urls.begin(), urls.end(), [](const QUrl& a, const QUrl& b) {
        return compareFileNames(FileUrl::lastPathComponent(a), FileUrl::lastPathComponent(b)) < 0;
    });
    return urls;
}

std::pair<std::vector<QUrl>, std::int64_t> pairRawAndJpeg(const std::vector<QUrl>& urls) {
    // The path without its extension, lower-cased: "/a/IMG_1.CR2" and "/a/img_1.jpg" both give
    // "/a/img_1", so the CR2 is dropped. The folder stays in the key, so files in different
    // folders never pair.
    auto pairingKey = [](const QUrl& url) {
        const QString path = FileUrl::path(url);
        const QFileInfo info(path);
        const QString suffix = info.suffix();
        const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
        return QDir::cleanPath(base).toLower();
    };
    auto isRaw = [](const QUrl& url) { return LightroomHandoff::isRawFile(FileUrl::path(url)); };
    QSet<QString> keys;
    for (const QUrl& url : urls)
        if (!isRaw(url)) keys.insert(pairingKey(url));
    std::vector<QUrl> kept;
    kept.reserve(urls.size());
    std::int64_t dropped = 0;
    for (const QUrl& url : urls) {
        if (isRaw(url) && keys.contains(pairingKey(url))) {
            ++dropped;
            continue;
        }
        kept.push_back(url);
    }
    return {std::move(kept), dropped};
}

Result scanFolder(const QUrl& folder, bool pair, const std::atomic<bool>* cancelled) {
    Result result;
    result.urls = enumerateImages(folder, cancelled);
    // Without pairing, pairCount stays 0.
    if (pair) {
        auto [kept, count] = pairRawAndJpeg(result.urls);
        result.urls = std::move(kept);
        result.pairCount = count;
    }
    return result;
}

}  // namespace FolderScan
