/*
 * Finds files that share a photo's name in its folder: RAW files beside a non-RAW photo, and XMP
 * sidecars. Every lookup goes through one process-wide ListingCache, guarded by its mutex. The
 * cache holds the listing of a single folder plus indices from lower-cased base name to its RAW
 * entries and its ".xmp" entries. listedLocked refills the cache when another folder is asked for
 * or the listing is 10 seconds old, and forgetListings forces the next lookup to list again. Paths
 * stay as the file system's bytes, and rawCompanions leaves out names that are not valid UTF-8.
 */
#include "commands/raw_companions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

namespace LightroomHandoff {

namespace {

struct Entry {
    QByteArray path;  // folder + "/" + name, as the file system gave the name
    QString name;     // the name decoded; a name that is not UTF-8 has replacement characters
    bool validName = true;
    bool isFile = false;  // a regular file, or a link to one
    bool isFolder = false;
};

// Only one folder is held at a time. Asking for another folder replaces the whole listing, so
// alternating between two folders lists again on every call.
struct ListingCache {
    std::mutex lock;
    QByteArray folder;
    // Empty before the first listing and after forgetListings, which forces a new listing.
    std::optional<std::chrono::steady_clock::time_point> listedAt;
    std::vector<Entry> entries;  // hidden entries skipped, in name order
    // Lower-cased name without extension → indices of the RAW files / the sidecars of that name.
    QHash<QString, std::vector<std::size_t>> rawByBase;
    QHash<QString, std::vector<std::size_t>> xmpByBase;
};

ListingCache& cache() {
    static ListingCache value;
    return value;
}

// For example, "a.jpg" gives ".", "/a.jpg" gives "/", and "/p/a.jpg" gives "/p".
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray folderKey(QByteArray folder) {
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder.isEmpty() ? QByteArrayLiteral(".") : folder;
}

QString lowerText(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toLower();
}

bool isValidUtf8(const QByteArray& bytes) {
    // The whole array is decoded in one stateless pass, and any invalid sequence sets hasError.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

std::vector<Entry> listFolder(const QByteArray& folder) {
    std::vector<Entry> entries;
    DIR* dir = ::opendir(folder.constData());
    // A folder that cannot be opened lists as empty rather than failing.
    if (!dir) return entries;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    while (const dirent* d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name.startsWith('.')) continue;  // ".", ".." and hidden files
        Entry e;
        e.path = prefix + name;
        e.name = QString::fromUtf8(name);
        e.validName = isValidUtf8(name);
        struct stat st {};
        // stat follows links, so a link to a regular file counts as a file. An entry that stat
        // fails on is kept, as neither a file nor a folder.
        if (::stat(e.path.constData(), &st) == 0) {
            e.isFile = S_ISREG(st.st_mode);
            e.isFolder = S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    // Entries are sorted by decoded name. Names that decode alike, such as different invalid bytes
    // both decoded to replacement characters, are ordered by their raw path bytes.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int byName = QString::compare(a.name, b.name);
        return byName != 0 ? byName < 0 : a.path < b.path;
    });
    return entries;
}

// The cache entry of `folder`, listed again unless it was listed less than 10
// seconds ago. Only with the cache's lock held.
const ListingCache& listedLocked(ListingCache& c, const QByteArray& folder) {
    constexpr auto validity = std::chrono::seconds(10);
    const QByteArray key = folderKey(folder);
    const auto now = std::chrono::steady_clock::now();
    // The listing is reused only for the same folder key and only if it is less than 10 seconds
    // old.
    if (c.listedAt && c.folder == key && now - *c.listedAt < validity) return c;
    c.entries = listFolder(key);
    c.rawByBase.clear();
    c.xmpByBase.clear();
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const Entry& e = c.entries[i];
        if (e.isFolder) continue;
        const QByteArray name = fileNameOf(e.path);
        const QByteArray base = baseNameOf(name);
        // A name with no dot past its first byte, such as "IMG", is skipped as having no
        // extension.
        if (base.size() == name.size()) continue;  // no extension
        const QString extension = lowerText(name.mid(base.size() + 1));
        // A RAW entry must be a regular file, while a sidecar may be any non-folder entry. Base
        // names and extensions are lower-cased, so "IMG_1.XMP" is filed under "img_1" just like
        // "img_1.xmp".
        if (e.isFile && rawExtensions().contains(extension)) c.rawByBase[lowerText(base)].push_back(i);
        if (extension == QLatin1String("xmp")) c.xmpByBase[lowerText(base)].push_back(i);
    }
    c.folder = key;
    c.listedAt = now;
    return c;
}

bool exists(const QByteArray& path) {
    struct stat st {};
    // lstat is used, so a dangling link still counts as existing.
    return ::lstat(path.constData(), &st) == 0;
}

}  // namespace

QByteArray fileNameOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QByteArray baseNameOf(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    // For example, "a.b.jpg" gives "a.b". Names such as ".jpg" or "a" stay whole, because the dot
    // must come after the first byte.
    return dot > 0 ? name.left(dot) : name;
}

std::vector<QByteArray> rawCompanionFiles(const QByteArray& photoPath) {
    const QByteArray name = fileNameOf(photoPath);
    // A photo that is itself RAW has no RAW companions. The check uses the decoded name.
    if (isRawFile(QString::fromUtf8(name))) return {};
    ListingCache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    const ListingCache& listed = listedLocked(c, folderOf(photoPath));
    std::vector<QByteArray> files;
    // The match ignores case, so "IMG_1.jpg" finds every RAW file whose base name is "img_1" in
    // any letter case.
    for (const std::size_t i : listed.rawByBase.value(lowerText(baseNameOf(name))))
        files.push_back(listed.entries[i].path);
    return files;
}

QStringList rawCompanions(const QString& photoPath) {
    // The path is made absolute and cleaned, so relative and absolute spellings reach the same
    // folder key.
    const QString absolute = QDir::cleanPath(QFileInfo(photoPath).absoluteFilePath());
    QStringList files;
    for (const QByteArray& file : rawCompanionFiles(QFile::encodeName(absolute)))
        if (isValidUtf8(fileNameOf(file))) files.append(QFile::decodeName(file));
    return files;
}

std::vector<QByteArray> sidecarFiles(const QByteArray& filePath) {
    // This applies to any file, RAW or not. Because the key is the base name, "a.jpg" and "a.tif"
    // share the same sidecars.
    const QByteArray base = baseNameOf(fileNameOf(filePath));
    ListingCache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    const ListingCache& listed = listedLocked(c, folderOf(filePath));
    std::vector<QByteArray> files;
    for (const std::size_t i : listed.xmpByBase.value(lowerText(base)))
        files.push_back(listed.entries[i].path);
    return files;
}

std::vector<QByteArray> rawFilesNamed(const QByteArray& folder, const QByteArray& base) {
    ListingCache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    // `base` is taken without its extension and lower-cased the same way the index keys are.
    const ListingCache& listed = listedLocked(c, folder);
    std::vector<QByteArray> files;
    for (const std::size_t i : listed.rawByBase.value(lowerText(base)))
        files.push_back(listed.entries[i].path);
    return files;
}

QString sidecarPath(const QString& rawPath) {
    const QByteArray raw = QFile::encodeName(rawPath);
    const QByteArray name = fileNameOf(raw);
    const QByteArray exact =
        raw.left(raw.size() - name.size()) + baseNameOf(name) + QByteArrayLiteral(".xmp");
    // The exact name is checked on disk first, without using the cache.
    if (exists(exact)) return QFile::decodeName(exact);
    // The listing may be up to 10 seconds old: a sidecar found there must still be there.
    for (const QByteArray& found : sidecarFiles(raw))
        if (exists(found))
            return rawPath.left(rawPath.size() - QFileInfo(rawPath).fileName().size()) +
                   QFile::decodeName(fileNameOf(found));
    // When no sidecar is found, the exact-case path built above is returned.
    return QFile::decodeName(exact);
}

void forgetListings() {
    ListingCache& c = cache();
    std::lock_guard<std::mutex> guard(c.lock);
    // Only the timestamp is cleared, so the next lookup of any folder lists it again.
    c.listedAt.reset();
}

QStringList uniqueFiles(const QStringList& paths) {
    QStringList unique;
    QSet<QString> seen;
    for (const QString& path : paths) {
        // Only cleanPath is applied, so "a/./b" and "a/b" count as one path, while paths differing
        // in case do not. The first spelling of each path is kept, in input order.
        const QString clean = QDir::cleanPath(path);
        if (seen.contains(clean)) continue;
        seen.insert(clean);
        unique.append(clean);
    }
    return unique;
}

}  // namespace LightroomHandoff
