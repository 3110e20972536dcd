#include "library/library_model.h"

#include <QPointer>
#include <QSettings>

#include "analysis/photo_analyzer.h"

LibraryModel::LibraryModel(QObject* parent) : QObject(parent), m_lanes(2), m_tasks(2), m_organizer(1) {
    PhotoAnalyzer::configureThreads();
    m_autoAdvance = QSettings().value(QStringLiteral("autoAdvance"), false).toBool();
    m_recentFolders = loadRecentFolders();

    m_flushTimer.setSingleShot(true);
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    m_flushTimer.setInterval(200);
    connect(&m_flushTimer, &QTimer::timeout, this, &LibraryModel::flushPending);

    m_saveTimer.setSingleShot(true);
    m_saveTimer.setTimerType(Qt::PreciseTimer);
    m_saveTimer.setInterval(400);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        const QUrl folder = m_pendingSaveFolder;
        Q_EMIT saveTaskChanged();
        // A folder that is no longer this model's session had its marks written
        // when it was left; nothing of the current rows belongs to it.
        if (!m_isSessionRestored || !m_sessionFolder || *m_sessionFolder != folder) return;
        QHash<QString, PhotoMarks> marks = marksMap();
        QPointer<LibraryModel> self(this);
        m_sessionWriter.enqueue(folder, std::move(marks),
                                [self](const QString& path, const std::optional<QString>& error) {
                                    // Writer thread: hop to the model's thread; dropped if it is gone.
                                    if (!self) return;
                                    QMetaObject::invokeMethod(
                                        self.data(),
                                        [self, path, error] {
                                            if (self) self->onSessionWriteDone(path, error);
                                        },
                                        Qt::QueuedConnection);
                                });
    });

    m_lanes.threads().setExpiryTimeout(10000);
}

LibraryModel::~LibraryModel() {
    shutdown();
    m_scope.stopAll();
}

void LibraryModel::shutdown() {
    if (m_isShutDown) return;
    flushSession();
    m_isShutDown = true;
    m_flushTimer.stop();
    m_saveTimer.stop();
    m_openCancelled->store(true);
    cancelAnalysisTask();
    m_tasks.shutdown();
    m_lanes.shutdown();
    m_organizer.shutdown();
    m_sessionWriter.waitForDone();
}

void LibraryModel::waitForSessionWrites() {
    m_sessionWriter.waitForDone();
}

void LibraryModel::onSessionWriteDone(const QString& folderPath, const std::optional<QString>& error) {
    if (error) {
        setLastError(QStringLiteral("Não consegui gravar as marcas desta pasta: ") + *error);
        return;
    }
    Q_EMIT sessionWritten(folderPath);
}

void LibraryModel::cancelAnalysisTask() {
    if (m_analysisTask) m_analysisTask->store(true);
    m_analysisTask.reset();
}

bool LibraryModel::hasPendingSave() const {
    return m_saveTimer.isActive();
}

void LibraryModel::cancelPendingSave() {
    if (!m_saveTimer.isActive()) return;
    m_saveTimer.stop();
    Q_EMIT saveTaskChanged();
}

// ---- setters: notify only on change (items and the undo stack on every write) ----

void LibraryModel::setItems(std::vector<PhotoItem> items) {
    m_items = std::move(items);
    invalidateFilterCounts();
    Q_EMIT itemsChanged();
}
void LibraryModel::setUndoStack(std::vector<UndoEntry> stack) {
    m_undoStack = std::move(stack);
    Q_EMIT undoStackChanged();
}
void LibraryModel::setGroups(std::vector<PhotoGroup> groups) {
    m_groups = std::move(groups);
    Q_EMIT groupsChanged();
}
void LibraryModel::setPeople(std::vector<PersonCluster> people) {
    m_people = std::move(people);
    Q_EMIT peopleChanged();
}
void LibraryModel::setPersonAvatars(QHash<QUuid, QImage> avatars) {
    m_personAvatars = std::move(avatars);
    Q_EMIT personAvatarsChanged();
}
void LibraryModel::setFilter(PhotoFilter v) {
    assign(m_filter, v, &LibraryModel::filterChanged);
}
void LibraryModel::setSelectedPersonID(std::optional<QUuid> v) {
    assign(m_selectedPersonID, v, &LibraryModel::selectedPersonIDChanged);
}
void LibraryModel::setSelection(std::optional<QUuid> v) {
    assign(m_selection, v, &LibraryModel::selectionChanged);
}
void LibraryModel::setFolderName(std::optional<QString> v) {
    assign(m_folderName, std::move(v), &LibraryModel::folderNameChanged);
}
void LibraryModel::setIsReadingFolder(bool v) {
    assign(m_isReadingFolder, v, &LibraryModel::isReadingFolderChanged);
}
void LibraryModel::setIsProcessing(bool v) {
    assign(m_isProcessing, v, &LibraryModel::isProcessingChanged);
}
void LibraryModel::setProcessedCount(qint64 v) {
    assign(m_processedCount, v, &LibraryModel::processedCountChanged);
}
void LibraryModel::setTotalCount(qint64 v) {
    assign(m_totalCount, v, &LibraryModel::totalCountChanged);
}
void LibraryModel::setLastError(std::optional<QString> v) {
    assign(m_lastError, std::move(v), &LibraryModel::lastErrorChanged);
}
void LibraryModel::setExportStatus(std::optional<QString> v) {
    assign(m_exportStatus, std::move(v), &LibraryModel::exportStatusChanged);
}
void LibraryModel::setPreselectStatus(std::optional<QString> v) {
    assign(m_preselectStatus, std::move(v), &LibraryModel::preselectStatusChanged);
}
void LibraryModel::setIsExporting(bool v) {
    assign(m_isExporting, v, &LibraryModel::isExportingChanged);
}
void LibraryModel::setViewMode(DetailMode v) {
    assign(m_viewMode, v, &LibraryModel::viewModeChanged);
}
void LibraryModel::setColumnVisibility(ColumnVisibility v) {
    assign(m_columnVisibility, v, &LibraryModel::columnVisibilityChanged);
}
void LibraryModel::setShowsAnalysisPanel(bool v) {
    assign(m_showsAnalysisPanel, v, &LibraryModel::showsAnalysisPanelChanged);
}
void LibraryModel::setShowsFilterBar(bool v) {
    assign(m_showsFilterBar, v, &LibraryModel::showsFilterBarChanged);
}
void LibraryModel::setShowsLoupeInfo(bool v) {
    assign(m_showsLoupeInfo, v, &LibraryModel::showsLoupeInfoChanged);
}
void LibraryModel::setLightsLevel(int v) {
    assign(m_lightsLevel, v, &LibraryModel::lightsLevelChanged);
}
void LibraryModel::setLoupeCommand(std::optional<LoupeCommand> v) {
    assign(m_loupeCommand, v, &LibraryModel::loupeCommandChanged);
}
void LibraryModel::setRecentFolders(QList<QUrl> v) {
    assign(m_recentFolders, std::move(v), &LibraryModel::recentFoldersChanged);
}
void LibraryModel::setShowingShortcuts(bool v) {
    assign(m_showingShortcuts, v, &LibraryModel::showingShortcutsChanged);
}
void LibraryModel::setShowingSummary(bool v) {
    assign(m_showingSummary, v, &LibraryModel::showingSummaryChanged);
}
void LibraryModel::setActiveSeconds(double v) {
    assign(m_activeSeconds, v, &LibraryModel::activeSecondsChanged);
}
void LibraryModel::setAutoAdvance(bool v) {
    assign(m_autoAdvance, v, &LibraryModel::autoAdvanceChanged);
    QSettings().setValue(QStringLiteral("autoAdvance"), v);
}
void LibraryModel::setCanUndo(bool v) {
    assign(m_canUndo, v, &LibraryModel::canUndoChanged);
}
void LibraryModel::setSessionFolder(std::optional<QUrl> v) {
    assign(m_sessionFolder, std::move(v), &LibraryModel::sessionFolderChanged);
}
void LibraryModel::setIsSessionRestored(bool v) {
    assign(m_isSessionRestored, v, &LibraryModel::isSessionRestoredChanged);
}
void LibraryModel::setRestoredSessionCount(qint64 v) {
    assign(m_restoredSessionCount, v, &LibraryModel::restoredSessionCountChanged);
}
void LibraryModel::setCompareIDs(std::vector<QUuid> v) {
    assign(m_compareIDs, std::move(v), &LibraryModel::compareIDsChanged);
}
void LibraryModel::setGridStacksBursts(bool v) {
    assign(m_gridStacksBursts, v, &LibraryModel::gridStacksBurstsChanged);
}
void LibraryModel::setGridHidesRejected(bool v) {
    assign(m_gridHidesRejected, v, &LibraryModel::gridHidesRejectedChanged);
}
void LibraryModel::setGridOnlyIssues(bool v) {
    assign(m_gridOnlyIssues, v, &LibraryModel::gridOnlyIssuesChanged);
}
void LibraryModel::setGridSortsByScore(bool v) {
    assign(m_gridSortsByScore, v, &LibraryModel::gridSortsByScoreChanged);
}
void LibraryModel::setAnalysisStage(AnalysisStage v) {
    assign(m_analysisStage, v, &LibraryModel::analysisStageChanged);
}
void LibraryModel::setEnrichedCount(qint64 v) {
    assign(m_enrichedCount, v, &LibraryModel::enrichedCountChanged);
}
void LibraryModel::setEnrichTotal(qint64 v) {
    assign(m_enrichTotal, v, &LibraryModel::enrichTotalChanged);
}
void LibraryModel::setImportToken(QUuid v) {
    assign(m_importToken, v, &LibraryModel::importTokenChanged);
}
void LibraryModel::setIsFlushScheduled(bool v) {
    assign(m_isFlushScheduled, v, &LibraryModel::isFlushScheduledChanged);
}
