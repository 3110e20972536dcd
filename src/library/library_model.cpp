/*
 * Holds the model's state, its change-only setters, the row table and the cached visible list, and
 * the session-save plumbing. A mark asks for a save through a single-shot 400 ms timer; its
 * timeout queues a write on the session writer, whose result returns to the main thread through
 * onSessionWriteDone, which sets or clears the failed-save notice. The visible list is computed
 * lazily with an inverse index from table row to position, and refreshVisibleRows emits
 * visibleRowsChanged only when the list really differs, unless rows moved. shutdown() cancels
 * work, writes the marks synchronously and joins every pool, the run last.
 */
#include "library/library_model.h"

#include <QDebug>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <algorithm>

#include "analysis/photo_analyzer.h"
#include "library/analysis_run.h"
#include "library/file_url.h"
#include "library/pipeline_steps.h"
#include "library/session_store.h"
#include "library/session_writer.h"
#include "library/visible_list.h"
#include "library/workspace_state.h"
#include "platform/tasks/task_pool.h"
#include "settings/analysis_settings.h"

// Members are initialised in declaration order, and m_run is declared last, so makeRun() runs
// after the pools and the session writer exist.
LibraryModel::LibraryModel(QObject* parent)
    : QObject(parent),
      m_workspace(new WorkspaceState(this)),
      m_openCancelled(std::make_shared<std::atomic<bool>>(false)),
      m_saveTimer(new QTimer(this)),
      m_sessionWriter(std::make_unique<SessionWriter>()),
      m_tasks(std::make_unique<TaskPool>(1)),
      m_organizer(std::make_unique<TaskPool>(1)),
      m_settingsWriter(std::make_unique<TaskPool>(1)),
      m_run(makeRun()) {
    m_autoAdvance = QSettings().value(QStringLiteral("autoAdvance"), false).toBool();
    m_recentFolders = loadRecentFolders();

    m_saveTimer->setSingleShot(true);
    m_saveTimer->setTimerType(Qt::PreciseTimer);
    m_saveTimer->setInterval(400);
    // The timer restarts with each save request, so the write runs once, 400 ms after the last
    // one, for the folder pending at that moment.
    connect(m_saveTimer, &QTimer::timeout, this, [this] {
        const QUrl folder = m_pendingSaveFolder;
        // A folder that is no longer this model's session had its marks written
        // when it was left; nothing of the current rows belongs to it.
        if (!m_isSessionRestored || !m_sessionFolder || *m_sessionFolder != folder) return;
        enqueueSessionWrite(folder);
    });
}

LibraryModel::~LibraryModel() {
    shutdown();
    // Runs only after shutdown() has joined the pools.
    m_scope.stopAll();
}

bool LibraryModel::shutdown(std::optional<std::chrono::milliseconds> laneBound) {
    // A second call does nothing and returns the first call's answer.
    if (m_isShutDown) return m_isJoined;
    // Nothing new starts from here; the marks are written while the lanes
    // still running reach their next step and stop, then every pool is joined.
    m_openCancelled->store(true);
    m_run->cancel();
    // Written before the pools are shut, with the rows as they stand; writeSessionNow also stops a
    // pending debounced save.
    writeSessionNow();
    m_isShutDown = true;
    m_saveTimer->stop();
    m_tasks->shutdown();
    m_organizer->shutdown();
    m_settingsWriter->shutdown(TaskPool::Queued::run);  // a lesson being written is kept
    m_sessionWriter->waitForDone();
    // Last: its bound runs after every pool that writes has been joined.
    m_isJoined = m_run->shutdown(laneBound);
    return m_isJoined;
}

void LibraryModel::enqueueSessionWrite(const QUrl& folder) {
    // The callback runs on the writer thread, so the result is posted as a queued call; the
    // QPointer check drops it if the model was destroyed in between.
    QPointer<LibraryModel> self(this);
    m_sessionWriter->enqueue(folder, sessionRows(),
                             [self](const QString& path, const std::optional<QString>& error) {
                                 // Writer thread: the model outlives it (shutdown() joins it).
                                 QMetaObject::invokeMethod(
                                     self.data(),
                                     [self, path, error] {
                                         if (self) self->onSessionWriteDone(path, error);
                                     },
                                     Qt::QueuedConnection);
                             });
}

void LibraryModel::writeSessionNow() {
    if (!m_isSessionRestored || !m_sessionFolder) return;
    // The synchronous write carries the same rows a pending debounced save would, so that save is
    // dropped.
    cancelPendingSave();
    const auto error = m_sessionWriter->writeNow(*m_sessionFolder, sessionRows());
    if (error)
        qWarning().noquote() << QStringLiteral("Vantelio: as marcas da pasta %1 não foram gravadas em %2: %3")
                                    .arg(FileUrl::path(*m_sessionFolder),
                                         SessionStore::fileURL(*m_sessionFolder), *error);
    // Reported through the same handler as an asynchronous write, so a failure raises the notice
    // and a success clears a failed-save notice.
    onSessionWriteDone(FileUrl::standardizedPath(*m_sessionFolder), error);
}

void LibraryModel::onSessionWriteDone(const QString& folderPath, const std::optional<QString>& error) {
    if (error) {
        // The folder may no longer be the open one: it is named. The marks stay
        // in the rows; every mark asks for a save of them all again.
        const QString text = QStringLiteral("Não consegui gravar as marcas da pasta ") +
                             FileUrl::lastPathComponent(QUrl::fromLocalFile(folderPath)) +
                             QStringLiteral(": ") + *error;
        setLastError(text, ErrorKind::sessionSave);
        setSessionNotice(text +
                         QStringLiteral(". As marcas estão só na memória; tento gravar de novo na próxima "
                                        "marcação."));
        m_sessionNoticeTellsFailedSave = true;
        return;
    }
    // Only the notice this handler raised is cleared, and lastError only when a session save set
    // it; a damaged-file notice or another error stays.
    if (m_sessionNoticeTellsFailedSave) {
        m_sessionNoticeTellsFailedSave = false;
        setSessionNotice(std::nullopt);
        if (m_lastErrorKind == ErrorKind::sessionSave) setLastError(std::nullopt);
    }
    Q_EMIT sessionWritten(folderPath);
}

bool LibraryModel::hasPendingSave() const {
    return m_saveTimer->isActive();
}

void LibraryModel::cancelPendingSave() {
    m_saveTimer->stop();
}

// ---- rows and the visible list ----

void LibraryModel::resetRows(std::vector<PhotoItem> rows) {
    m_table.reset(std::move(rows));
    m_filterCounts.reset();
    // The cached list holds row numbers of the old table.
    m_visibleDirty = true;  // the cached list names rows of the old table
    Q_EMIT rowsReset();
    Q_EMIT itemsChanged();
    // With rowsMoved true, visibleRowsChanged is emitted without comparing.
    refreshVisibleRows(true);
}

void LibraryModel::rowsDidChange(std::vector<int> rows, RowChanges what) {
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    // The rows are sorted and deduplicated before they are told: {5, 2, 5} becomes {2, 5}.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Marks keep the counts themselves (see applyMarks); anything else is recounted on the next read.
    if (what != RowChanges(RowChange::marks)) m_filterCounts.reset();
    Q_EMIT rowsChanged(QList<int>(rows.begin(), rows.end()), what);
    Q_EMIT itemsChanged();
    // Marks decide for themselves whether the visible list moved (applyMarks);
    // the analysis changes nothing while every row shows in library order.
    const bool everyRowShows = m_browse.filter == PhotoFilter::all && m_browse.viewMode != DetailMode::grid;
    // An analysis change only matters when a filter or the grid view can hide or reorder rows by
    // it.
    if (what.testFlag(RowChange::organization) || (what.testFlag(RowChange::analysis) && !everyRowShows))
        refreshVisibleRows();
}

void LibraryModel::rowOrderDidChange() {
    m_filterCounts.reset();
    m_visibleDirty = true;  // the cached list names rows that moved
    Q_EMIT rowOrderChanged();
    Q_EMIT itemsChanged();
    refreshVisibleRows(true);
}

const std::vector<int>& LibraryModel::visibleRows() const {
    if (m_visibleDirty) {
        // Filled lazily: e.g. a table of 5 rows with visible rows {4, 1} gives m_visibleOfRow [-1,
        // 1, -1, -1, 0].
        m_visibleRows = VisibleList::compute(m_table, m_groups, m_browse);
        m_visibleOfRow.assign(static_cast<std::size_t>(m_table.size()), -1);
        for (std::size_t i = 0; i < m_visibleRows.size(); ++i)
            m_visibleOfRow[static_cast<std::size_t>(m_visibleRows[i])] = static_cast<int>(i);
        m_visibleDirty = false;
    }
    return m_visibleRows;
}

std::optional<int> LibraryModel::visiblePosition(const QUuid& id) const {
    const auto r = m_table.row(id);
    if (!r) return std::nullopt;
    // Called for its side effect: it brings m_visibleOfRow up to date before the lookup.
    visibleRows();
    const int position = m_visibleOfRow[static_cast<std::size_t>(*r)];
    if (position < 0) return std::nullopt;
    return position;
}

void LibraryModel::refreshVisibleRows(bool rowsMoved) {
    // While rows keep their places, an unchanged list has the same row numbers.
    const bool comparable = !m_visibleDirty && !rowsMoved;
    std::vector<int> before;
    // The old list is taken out so that visibleRows() below recomputes it and the two can be
    // compared.
    if (comparable) before.swap(m_visibleRows);
    m_visibleDirty = true;
    // When not comparable, the list is left dirty and recomputed on its next read.
    if (comparable && before == visibleRows()) return;
    Q_EMIT visibleRowsChanged();
}

std::vector<int> LibraryModel::filteredRows() const {
    return VisibleList::filteredRows(m_table, m_browse);
}

std::vector<PhotoItem> LibraryModel::filteredItems() const {
    std::vector<PhotoItem> out;
    // Each filtered photo is copied into the result.
    for (const int r : filteredRows()) out.push_back(m_table.at(r));
    return out;
}

void LibraryModel::setBrowse(const BrowseState& next) {
    const BrowseState previous = m_browse;
    // The whole browse state is compared first; then one signal per changed field, and the visible
    // list is refreshed once.
    if (previous == next) return;
    m_browse = next;
    if (previous.filter != next.filter) Q_EMIT filterChanged();
    if (previous.selectedPersonID != next.selectedPersonID) Q_EMIT selectedPersonIDChanged();
    if (previous.viewMode != next.viewMode) Q_EMIT viewModeChanged();
    if (previous.gridStacksBursts != next.gridStacksBursts) Q_EMIT gridStacksBurstsChanged();
    if (previous.gridHidesRejected != next.gridHidesRejected) Q_EMIT gridHidesRejectedChanged();
    if (previous.gridOnlyIssues != next.gridOnlyIssues) Q_EMIT gridOnlyIssuesChanged();
    if (previous.gridSortsByScore != next.gridSortsByScore) Q_EMIT gridSortsByScoreChanged();
    refreshVisibleRows();
}

// ---- setters: notify only on change ----

void LibraryModel::setUndoStack(std::vector<UndoEntry> stack) {
    // Emits nothing; canUndo is set through its own setter.
    m_undoStack = std::move(stack);
}
void LibraryModel::setGroups(std::vector<PhotoGroup> groups) {
    // No comparison here: groupsChanged is always emitted, and the visible list is refreshed
    // because it is computed from the groups.
    m_groups = std::move(groups);
    Q_EMIT groupsChanged();
    refreshVisibleRows();
}
void LibraryModel::setPeople(std::vector<PersonCluster> people) {
    m_people = std::move(people);
    Q_EMIT peopleChanged();
}
void LibraryModel::setFilter(PhotoFilter v) {
    setBrowseField(&BrowseState::filter, v);
}
void LibraryModel::setSelectedPersonID(std::optional<QUuid> v) {
    setBrowseField(&BrowseState::selectedPersonID, v);
}
void LibraryModel::setViewMode(DetailMode v) {
    setBrowseField(&BrowseState::viewMode, v);
}
void LibraryModel::setGridStacksBursts(bool v) {
    setBrowseField(&BrowseState::gridStacksBursts, v);
}
void LibraryModel::setGridHidesRejected(bool v) {
    setBrowseField(&BrowseState::gridHidesRejected, v);
}
void LibraryModel::setGridOnlyIssues(bool v) {
    setBrowseField(&BrowseState::gridOnlyIssues, v);
}
void LibraryModel::setGridSortsByScore(bool v) {
    setBrowseField(&BrowseState::gridSortsByScore, v);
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
    setLastError(std::move(v), ErrorKind::other);
}
void LibraryModel::setLastError(std::optional<QString> v, ErrorKind kind) {
    // Clearing the error also resets its kind to other.
    m_lastErrorKind = v ? kind : ErrorKind::other;
    assign(m_lastError, std::move(v), &LibraryModel::lastErrorChanged);
}
void LibraryModel::setExportStatus(std::optional<QString> v) {
    assign(m_exportStatus, std::move(v), &LibraryModel::exportStatusChanged);
}

void LibraryModel::setSessionNotice(std::optional<QString> v) {
    // Clearing the notice drops the failed-save flag, so a later successful save does not clear a
    // notice raised afterwards.
    if (!v) m_sessionNoticeTellsFailedSave = false;
    assign(m_sessionNotice, std::move(v), &LibraryModel::sessionNoticeChanged);
}
void LibraryModel::setPreselectStatus(std::optional<QString> v) {
    assign(m_preselectStatus, std::move(v), &LibraryModel::preselectStatusChanged);
}
void LibraryModel::setIsExporting(bool v) {
    assign(m_isExporting, v, &LibraryModel::isExportingChanged);
}
void LibraryModel::setRecentFolders(QList<QUrl> v) {
    assign(m_recentFolders, std::move(v), &LibraryModel::recentFoldersChanged);
}
void LibraryModel::setActiveSeconds(double v) {
    assign(m_activeSeconds, v, &LibraryModel::activeSecondsChanged);
}
void LibraryModel::setAutoAdvance(bool v) {
    assign(m_autoAdvance, v, &LibraryModel::autoAdvanceChanged);
    // The preference is written on every call, even when the value did not change.
    QSettings().setValue(QStringLiteral("autoAdvance"), v);
}
void LibraryModel::setCanUndo(bool v) {
    assign(m_canUndo, v, &LibraryModel::canUndoChanged);
}
void LibraryModel::setSessionFolder(std::optional<QUrl> v) {
    // No signal: sessionFolder has no change notification.
    m_sessionFolder = std::move(v);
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
