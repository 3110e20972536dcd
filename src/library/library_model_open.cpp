// Opening a folder or a set of dropped files, and the folder scan.

#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <algorithm>

#include "analysis/feature_print_store.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library/lightroom_handoff.h"
#include "settings/analysis_store.h"

namespace {

// The six supported families: JPEG, HEIC/HEIF, PNG, TIFF, WebP, camera RAW.
bool conformsToSupported(const QMimeType& type) {
    if (!type.isValid()) return false;
    static const char* const kTypes[] = {"image/jpeg", "image/heic", "image/heif",   "image/png",
                                         "image/tiff", "image/webp", "image/x-dcraw"};
    for (const char* name : kTypes)
        if (type.inherits(QLatin1String(name))) return true;
    return false;
}

bool readPairFlag() {
    return AnalysisStore::read(
        [](const AnalysisSettings& s) { return s.export_.includeRawPairs && s.export_.pairRawWithJpeg; });
}

// Recursive walk: hidden entries skipped, symlinked folders followed once
// (a folder already visited, by device and inode, is not entered again).
void walk(const QString& dirPath, QSet<QPair<quint64, quint64>>& visited, std::vector<QUrl>& out,
          const QMimeDatabase& mimes, const std::atomic<bool>* cancelled) {
    if (cancelled && cancelled->load()) return;
    struct stat st {};
    if (::stat(QFile::encodeName(dirPath).constData(), &st) != 0) return;
    const QPair<quint64, quint64> id(static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino));
    if (visited.contains(id)) return;
    visited.insert(id);

    const QDir dir(dirPath);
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
        const QMimeType type = mimes.mimeTypeForFile(entry, QMimeDatabase::MatchDefault);
        const QString name = type.isValid() && !type.isDefault() ? type.name() : QString();
        if (LibraryModel::isSupportedImage(url, name)) out.push_back(url);
    }
}

}  // namespace

bool LibraryModel::hasSupportedExtension(const QUrl& url) {
    const QString suffix = QFileInfo(FileUrl::path(url)).suffix();
    if (suffix.isEmpty()) return false;
    if (LightroomHandoff::rawExtensions().contains(suffix.toLower())) return true;
    static const QMimeDatabase mimes;
    for (const QMimeType& type : mimes.mimeTypesForFileName(QStringLiteral("x.") + suffix))
        if (conformsToSupported(type)) return true;
    return false;
}

bool LibraryModel::isSupportedImage(const QUrl& url, const QString& contentType) {
    if (!contentType.isEmpty()) {
        static const QMimeDatabase mimes;
        if (conformsToSupported(mimes.mimeTypeForName(contentType))) return true;
    }
    return hasSupportedExtension(url);
}

std::vector<QUrl> LibraryModel::enumerateImages(const QUrl& folder, const std::atomic<bool>* cancelled) {
    std::vector<QUrl> urls;
    const QString root = FileUrl::path(folder);
    if (root.isEmpty() || !QFileInfo(root).isDir()) return urls;
    QSet<QPair<quint64, quint64>> visited;
    const QMimeDatabase mimes;
    walk(root, visited, urls, mimes, cancelled);
    std::stable_sort(urls.begin(), urls.end(), [](const QUrl& a, const QUrl& b) {
        return compareFileNames(FileUrl::lastPathComponent(a), FileUrl::lastPathComponent(b)) < 0;
    });
    return urls;
}

std::pair<std::vector<QUrl>, std::int64_t> LibraryModel::pairRawAndJpeg(const std::vector<QUrl>& urls) {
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

LibraryModel::ScanResult LibraryModel::scanFolder(const QUrl& folder, bool pair,
                                                  const std::atomic<bool>* cancelled) {
    ScanResult result;
    result.urls = enumerateImages(folder, cancelled);
    if (pair) {
        auto [kept, count] = pairRawAndJpeg(result.urls);
        result.urls = std::move(kept);
        result.pairCount = count;
    }
    return result;
}

void LibraryModel::stopAccessingFolders() {
    m_scope.stopAll();
}

void LibraryModel::resetForNewFolder() {
    cancelAnalysisTask();
    m_openCancelled->store(true);
    m_openCancelled = std::make_shared<std::atomic<bool>>(false);
    setIsSessionRestored(false);
    setRestoredSessionCount(0);
    setUndoStack({});
    setCanUndo(false);
    m_pendingAnalyses.clear();
    m_pendingFailures.clear();
    m_pendingEnriched.clear();
    m_needsEnrichment.clear();
    setAnalysisStage(AnalysisStage::idle);
    if (m_viewMode == DetailMode::compare) setViewMode(DetailMode::loupe);
    setShowingSummary(false);
    setActiveSeconds(0);
    m_lastMarkAt.reset();
    // The replaced run ends without a word; nothing else would clear this when
    // the new opening finds no photo.
    setIsProcessing(false);
}

void LibraryModel::openFolder(const QUrl& folder) {
    if (m_isShutDown) return;
    flushSession();
    stopAccessingFolders();
    m_scope.start(FileUrl::path(folder));
    FeaturePrintStore::shared().removeAll();
    setGroups({});
    setPeople({});
    setPersonAvatars({});
    setSelectedPersonID(std::nullopt);
    const QString name = FileUrl::lastPathComponent(folder);
    setFolderName(name);
    setSessionFolder(FileUrl::standardized(folder));
    saveRecentFolders(folder);
    setRecentFolders(loadRecentFolders());
    resetForNewFolder();
    const QUuid token = QUuid::createUuid();
    setImportToken(token);
    setIsReadingFolder(true);
    setLastError(std::nullopt);
    setExportStatus(std::nullopt);
    setPreselectStatus(std::nullopt);
    setFilter(PhotoFilter::all);
    setSelection(std::nullopt);
    setItems({});
    setProcessedCount(0);
    setTotalCount(0);
    const bool pair = readPairFlag();

    const auto cancelled = m_openCancelled;
    m_tasks.run(
        this, [folder, pair, cancelled] { return scanFolder(folder, pair, cancelled.get()); },
        [this, token, name](std::optional<ScanResult> scanned) {
            if (!isCurrent(token)) return;  // another folder was opened meanwhile
            setIsReadingFolder(false);
            ScanResult result = scanned.value_or(ScanResult{});
            if (result.urls.empty()) {
                setLastError(QStringLiteral("Nenhuma imagem JPEG/RAW encontrada em ") + name +
                             QStringLiteral("."));
                return;
            }
            startAnalysis(std::move(result.urls), token, result.pairCount);
        });
}

void LibraryModel::openFiles(const std::vector<QUrl>& urls) {
    if (m_isShutDown) return;
    flushSession();
    stopAccessingFolders();
    for (const QUrl& url : urls) m_scope.start(FileUrl::path(url));
    if (!urls.empty()) {
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(FileUrl::path(urls.front())).path());
        setFolderName(FileUrl::lastPathComponent(folder));
        setSessionFolder(FileUrl::standardized(folder));
    } else {
        setFolderName(std::nullopt);
        setSessionFolder(std::nullopt);
    }
    resetForNewFolder();
    const QUuid token = QUuid::createUuid();
    setImportToken(token);
    setLastError(std::nullopt);
    setExportStatus(std::nullopt);
    setPreselectStatus(std::nullopt);
    setFilter(PhotoFilter::all);
    setSelection(std::nullopt);
    setIsReadingFolder(false);
    FeaturePrintStore::shared().removeAll();
    setGroups({});
    setPeople({});
    setPersonAvatars({});
    setSelectedPersonID(std::nullopt);

    std::vector<QUrl> kept;
    for (const QUrl& url : urls)
        if (hasSupportedExtension(url)) kept.push_back(url);
    std::int64_t pairCount = 0;
    if (readPairFlag()) {
        auto [paired, count] = pairRawAndJpeg(kept);
        kept = std::move(paired);
        pairCount = count;
    }
    if (kept.empty()) {
        setLastError(QStringLiteral("Nenhuma imagem suportada no envio."));
        setItems({});
        return;
    }
    startAnalysis(std::move(kept), token, pairCount);
}
