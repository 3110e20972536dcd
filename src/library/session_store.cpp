#include "library/session_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <mutex>

#include "library/file_url.h"

namespace SessionStore {

namespace {

QString nfc(const QString& s) {
    return s.normalized(QString::NormalizationForm_C);
}

std::mutex& sizeLock() {
    static std::mutex m;
    return m;
}

QHash<QString, std::int64_t>& sizeCache() {
    static QHash<QString, std::int64_t> cache;
    return cache;
}

std::optional<std::int64_t> integerOf(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const QVariant var = v.toVariant();
    if (var.typeId() == QMetaType::LongLong || var.typeId() == QMetaType::Int) return var.toLongLong();
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

}  // namespace

double referenceNow() {
    constexpr double kReferenceEpoch = 978307200.0;  // 2001-01-01 in Unix seconds
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kReferenceEpoch;
}

QByteArray Session::encode() const {
    QJsonObject marksObject;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        marksObject.insert(it.key(), it.value().encode());
    QJsonObject filesObject;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QJsonObject entry;
        entry.insert(QStringLiteral("marks"), it.value().marks.encode());
        if (it.value().size) entry.insert(QStringLiteral("size"), static_cast<qint64>(*it.value().size));
        filesObject.insert(it.key(), entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("version"), static_cast<qint64>(version));
    root.insert(QStringLiteral("folder"), folder);
    root.insert(QStringLiteral("savedAt"), savedAt);
    root.insert(QStringLiteral("marks"), marksObject);
    root.insert(QStringLiteral("files"), filesObject);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<Session> Session::decode(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject root = doc.object();
    Session s;
    const auto version = integerOf(root.value(QStringLiteral("version")));
    if (!version) return std::nullopt;
    s.version = *version;
    const QJsonValue folder = root.value(QStringLiteral("folder"));
    if (!folder.isString()) return std::nullopt;
    s.folder = folder.toString();
    const QJsonValue savedAt = root.value(QStringLiteral("savedAt"));
    if (!savedAt.isDouble()) return std::nullopt;
    s.savedAt = savedAt.toDouble();
    const QJsonValue marks = root.value(QStringLiteral("marks"));
    if (!marks.isObject()) return std::nullopt;
    const QJsonObject marksObject = marks.toObject();
    for (auto it = marksObject.begin(); it != marksObject.end(); ++it) {
        auto m = PhotoMarks::decode(it.value());
        if (!m) return std::nullopt;
        s.marks.insert(nfc(it.key()), *m);
    }
    const QJsonValue files = root.value(QStringLiteral("files"));
    if (files.isUndefined() || files.isNull()) return s;
    if (!files.isObject()) return std::nullopt;
    const QJsonObject filesObject = files.toObject();
    for (auto it = filesObject.begin(); it != filesObject.end(); ++it) {
        if (!it.value().isObject()) return std::nullopt;
        const QJsonObject entryObject = it.value().toObject();
        auto m = PhotoMarks::decode(entryObject.value(QStringLiteral("marks")));
        if (!m) return std::nullopt;
        Entry entry{*m, std::nullopt};
        const QJsonValue size = entryObject.value(QStringLiteral("size"));
        if (!size.isUndefined() && !size.isNull()) {
            entry.size = integerOf(size);
            if (!entry.size) return std::nullopt;
        }
        s.files.insert(nfc(it.key()), entry);
    }
    return s;
}

QString directory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return base + QStringLiteral("/Vantelio/Sessions");
}

QString fileURL(const QUrl& folder) {
    const QByteArray digest =
        QCryptographicHash::hash(FileUrl::standardizedPath(folder).toUtf8(), QCryptographicHash::Sha256);
    return directory() + QLatin1Char('/') + QString::fromLatin1(digest.toHex()) + QStringLiteral(".json");
}

std::optional<QString> write(const Session& session, const QString& path) {
    const QByteArray data = session.encode();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(data) != data.size()) {
        const QString message = file.errorString();
        file.cancelWriting();
        return message;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

std::optional<Session> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return Session::decode(file.readAll());
}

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
    {
        std::lock_guard lock(sizeLock());
        const auto it = sizeCache().constFind(path);
        if (it != sizeCache().cend()) return it.value();
    }
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return std::nullopt;
    const std::int64_t size = info.size();
    std::lock_guard lock(sizeLock());
    sizeCache().insert(path, size);
    return size;
}

std::optional<QString> save(const QUrl& folder, const QHash<QString, PhotoMarks>& marks) {
    Session session;
    session.folder = FileUrl::path(folder);
    bool any = false;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        if (it.value().isDefault()) continue;
        any = true;
        if (const auto key = relativeKey(it.key(), folder)) {
            session.files.insert(*key, Entry{it.value(), fileSize(it.key())});
        } else {
            session.marks.insert(nfc(it.key()), it.value());
        }
    }
    const QString target = fileURL(folder);
    if (!any && !QFileInfo::exists(target)) return std::nullopt;
    session.savedAt = referenceNow();
    return write(session, target);
}

QHash<QString, PhotoMarks> absoluteMarks(const Session& session, const QUrl& folder) {
    QHash<QString, PhotoMarks> result = session.marks;
    QString base = nfc(FileUrl::path(folder));
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    for (auto it = session.files.cbegin(); it != session.files.cend(); ++it)
        result.insert(base + it.key(), it.value().marks);
    return result;
}

std::optional<Session> findMovedSession(const QUrl& folder, const std::vector<QUrl>& urls) {
    if (urls.empty()) return std::nullopt;
    QHash<QString, QString> current;  // relative key → absolute path
    for (const QUrl& url : urls) {
        auto key = relativeKey(FileUrl::path(url), folder);
        if (!key) key = relativeKey(FileUrl::standardizedPath(url), folder);
        if (!key) continue;
        current.insert(*key, FileUrl::path(url));
    }
    if (current.isEmpty()) return std::nullopt;

    const QDir dir(directory());
    if (!dir.exists()) return std::nullopt;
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
        if (matched * 10 < total * 6) continue;
        if (checked == 0 || equal * 10 < checked * 9) continue;
        if (equal > bestEqual) {
            best = std::move(session);
            bestEqual = equal;
        }
    }
    return best;
}

QHash<QString, PhotoMarks> load(const QUrl& folder, const std::vector<QUrl>& urls) {
    if (const auto own = read(fileURL(folder))) return absoluteMarks(*own, folder);
    auto moved = findMovedSession(folder, urls);
    if (!moved) return {};
    moved->folder = FileUrl::path(folder);
    moved->savedAt = referenceNow();
    (void)write(*moved, fileURL(folder));  // adoption is best effort; the marks are used either way
    return absoluteMarks(*moved, folder);
}

}  // namespace SessionStore
