// Opening a folder or a set of dropped files.

#include <QFileInfo>

#include "analysis/feature_print_store.h"
#include "library/analysis_run.h"
#include "library/file_url.h"
#include "library/folder_scan.h"
#include "library/library_model.h"
#include "library/workspace_state.h"
#include "platform/tasks/task_pool.h"
#include "settings/analysis_store.h"

namespace {

// Pairing is on only when both export settings are set; both opening paths read it again on each
// opening.
bool readPairFlag() {
    return AnalysisStore::read(
        [](const AnalysisSettings& s) { return s.export_.includeRawPairs && s.export_.pairRawWithJpeg; });
}

}  // namespace

void LibraryModel::stopAccessingFolders() {
    m_scope.stopAll();
}

// The old flag is set before it is replaced: a scan still holding the old pointer sees the cancel,
// while the new opening starts with a cleared flag.
void LibraryModel::resetForNewFolder() {
    m_run->cancel();
    m_openCancelled->store(true);
    m_openCancelled = std::make_shared<std::atomic<bool>>(false);
    setIsSessionRestored(false);
    setRestoredSessionCount(0);
    setUndoStack({});
    setCanUndo(false);
    setAnalysisStage(AnalysisStage::idle);
    // Compare mode does not survive a new folder; it falls back to the loupe.
    if (m_browse.viewMode == DetailMode::compare) setViewMode(DetailMode::loupe);
    m_workspace->setShowingSummary(false);
    setActiveSeconds(0);
    m_lastMarkAt.reset();
    // The replaced run ends without a word; nothing else would clear this when
    // the new opening finds no photo.
    setIsProcessing(false);
}

// Clears the previous folder's state, then scans in the background; the fresh import token makes
// isCurrent reject anything still arriving from an earlier opening.
void LibraryModel::openFolder(const QUrl& folder) {
    if (m_isShutDown) return;
    flushSession();
    stopAccessingFolders();
    m_scope.start(FileUrl::path(folder));
    FeaturePrintStore::shared().removeAll();
    setGroups({});
    setPeople({});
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
    resetRows({});
    setProcessedCount(0);
    setTotalCount(0);
    // Read once here, on the calling thread, and handed to the scan by value.
    const bool pair = readPairFlag();

    // The lambda copies the shared pointer, so the flag outlives a later resetForNewFolder that
    // replaces m_openCancelled.
    const auto cancelled = m_openCancelled;
    m_tasks->run(
        this, [folder, pair, cancelled] { return FolderScan::scanFolder(folder, pair, cancelled.get()); },
        [this, token, name](std::optional<FolderScan::Result> scanned) {
            if (!isCurrent(token)) return;  // another folder was opened meanwhile
            setIsReadingFolder(false);
            // A scan that produced no result is treated like a folder without images, so the error
            // is still shown.
            FolderScan::Result result = scanned.value_or(FolderScan::Result{});
            if (result.urls.empty()) {
                setLastError(QStringLiteral("Nenhuma imagem JPEG/RAW encontrada em ") + name +
                             QStringLiteral("."));
                return;
            }
            m_run->start(std::move(result.urls), token, result.pairCount);
        });
}

// Runs without a background scan: the files are filtered by extension, paired when the setting
// asks, and the run starts at once.
void LibraryModel::openFiles(const std::vector<QUrl>& urls) {
    if (m_isShutDown) return;
    flushSession();
    stopAccessingFolders();
    for (const QUrl& url : urls) m_scope.start(FileUrl::path(url));
    if (!urls.empty()) {
        // The folder name and session folder come from the parent directory of the first file
        // only.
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
    setSelectedPersonID(std::nullopt);

    std::vector<QUrl> kept;
    for (const QUrl& url : urls)
        if (FolderScan::hasSupportedExtension(url)) kept.push_back(url);
    std::int64_t pairCount = 0;
    if (readPairFlag()) {
        auto [paired, count] = FolderScan::pairRawAndJpeg(kept);
        kept = std::move(paired);
        pairCount = count;
    }
    if (kept.empty()) {
        setLastError(QStringLiteral("Nenhuma imagem suportada no envio."));
        // The rows are cleared only here; when some file is kept, the run's start replaces them.
        resetRows({});
        return;
    }
    m_run->start(std::move(kept), token, pairCount);
}
