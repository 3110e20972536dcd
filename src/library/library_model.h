#pragma once

// LibraryModel: the one model of the opened folder, the seam the windows bind
// to.
//
// Rows: one row table (photo_table.h), read through at(row) and row(id)
// without copies. The visible list (visible_list.h) is kept as table rows,
// computed from the browse state (filter, person, view mode, grid switches),
// cached and recomputed only when something it depends on changed.
//
// Notification: each property the windows observe has a change signal
// emitted only when a setter receives a different value. Changes of rows are
// told by row: rowsChanged(rows, what) names the table rows whose content changed;
// rowsReset() means the whole table was replaced (another folder, a new run);
// rowOrderChanged() means rows were removed or moved, so table rows changed
// while each photo's content did not. itemsChanged() follows every one of
// them. visibleRowsChanged() is emitted when the visible list's membership or
// order changed. View-only state lives in WorkspaceState (workspace()).
//
// Thread: every member is used on the main thread only. Background work
// (scan, session reads and writes, organizing) runs on thread pools the model
// owns, with values copied in; an analysis run (capture dates and saved
// marks, rows, stages, organizing hand-off, report) is the model's
// AnalysisRun (analysis_run.h), which tells the model what to apply, batches
// tagged with the import token among them. Results come back through queued calls that first compare the
// run's import token (and, for organizing, the organizing generation) with the current one; stale results are
// dropped. No lock guards the model.
//
// Lifetime: the model has one owner (the application, a tool or a test), who
// calls shutdown() before the application object goes; the destructor calls
// it too. After shutdown() no worker of the model runs and none is started.
//
// The implementation is split by concern: library_model.cpp (state, setters,
// the row table and the visible list), library_model_open.cpp (opening),
// library_model_pipeline.cpp (applying what a run delivers),
// library_model_results.cpp (applying the run's batches), library_model_organize.cpp (organizing and
// re-scoring), library_model_selection.cpp (selection moves, session saves),
// library_model_navigation.cpp (current photo, groups, jumps), and the
// browsing and marking files (marking, counts, compare, pre-selection,
// commands).

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/photo_filter.h"
#include "analysis/photo_item.h"
#include "library/browse_state.h"
#include "library/filter_counts.h"
#include "library/library_model_types.h"
#include "library/photo_marks.h"
#include "library/photo_table.h"
#include "library/security_scope.h"

class AnalysisRun;
class QTimer;
class SessionWriter;
class TaskPool;
class WorkspaceState;
struct AIPreselectOptions;
struct AnalysisBatch;
struct AnalysisStart;
struct AnalysisSettings;

class LibraryModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isReadingFolder READ isReadingFolder NOTIFY isReadingFolderChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(qint64 processedCount READ processedCount NOTIFY processedCountChanged)
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(qint64 enrichedCount READ enrichedCount NOTIFY enrichedCountChanged)
    Q_PROPERTY(qint64 enrichTotal READ enrichTotal NOTIFY enrichTotalChanged)
    Q_PROPERTY(bool isExporting READ isExporting WRITE setIsExporting NOTIFY isExportingChanged)
    Q_PROPERTY(double activeSeconds READ activeSeconds NOTIFY activeSecondsChanged)
    Q_PROPERTY(bool autoAdvance READ autoAdvance WRITE setAutoAdvance NOTIFY autoAdvanceChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool isSessionRestored READ isSessionRestored NOTIFY isSessionRestoredChanged)
    Q_PROPERTY(qint64 restoredSessionCount READ restoredSessionCount NOTIFY restoredSessionCountChanged)
    Q_PROPERTY(
        bool gridStacksBursts READ gridStacksBursts WRITE setGridStacksBursts NOTIFY gridStacksBurstsChanged)
    Q_PROPERTY(bool gridHidesRejected READ gridHidesRejected WRITE setGridHidesRejected NOTIFY
                   gridHidesRejectedChanged)
    Q_PROPERTY(bool gridOnlyIssues READ gridOnlyIssues WRITE setGridOnlyIssues NOTIFY gridOnlyIssuesChanged)
    Q_PROPERTY(
        bool gridSortsByScore READ gridSortsByScore WRITE setGridSortsByScore NOTIFY gridSortsByScoreChanged)
    Q_PROPERTY(QUuid importToken READ importToken NOTIFY importTokenChanged)

  public:
    using AnalysisStage = ::AnalysisStage;
    using UndoEntry = QHash<QUuid, PhotoMarks>;
    using FilterCounts = ::FilterCounts;

    // Reads the preference "autoAdvance" and the recent folders. Main thread.
    // The program configures the vision libraries before (see
    // PhotoAnalyzer::configureVisionLibraries).
    explicit LibraryModel(QObject* parent = nullptr);
    // shutdown(), then the model goes.
    ~LibraryModel() override;

    // Cancels the scan and the analysis run (every lane stops within one step
    // of the photo it has), writes the open folder's marks synchronously (when
    // they were restored), the one session write on the main thread, then
    // joins every pool the model and its run started; organizing finishes
    // first. Afterwards the model starts no work, drops every delivery and
    // writes no file. With `laneBound`, the run's lanes (the only threads
    // that may still be inside a long step then, one that only reads and
    // computes) get at most that long: the answer is whether they finished.
    // When they have not, the model must not be destroyed before the process
    // ends (the owner ends the process without destroying it). Idempotent
    // (a later call gives the first one's answer); main thread.
    bool shutdown(std::optional<std::chrono::milliseconds> laneBound = std::nullopt);

    // The window state that does not follow the folder.
    WorkspaceState& workspace() { return *m_workspace; }
    const WorkspaceState& workspace() const { return *m_workspace; }

    // ---- rows (no copies; references stay valid until the next change of rows) ----
    int rowCount() const { return m_table.size(); }
    const PhotoItem& at(int row) const { return m_table.at(row); }
    std::optional<int> row(const QUuid& id) const { return m_table.row(id); }
    // Every row in library order.
    const std::vector<PhotoItem>& items() const { return m_table.rows(); }
    // The visible list as table rows (see visible_list.h); cached.
    const std::vector<int>& visibleRows() const;
    // The position of the photo in visibleRows(), or nothing when it is hidden
    // or unknown; constant time.
    std::optional<int> visiblePosition(const QUuid& id) const;

    // ---- folder state ----
    const std::vector<PhotoGroup>& groups() const { return m_groups; }
    const std::vector<PersonCluster>& people() const { return m_people; }
    PhotoFilter filter() const { return m_browse.filter; }
    void setFilter(PhotoFilter filter);
    std::optional<QUuid> selectedPersonID() const { return m_browse.selectedPersonID; }
    std::optional<QUuid> selection() const { return m_selection; }
    void setSelection(std::optional<QUuid> id);
    std::optional<QString> folderName() const { return m_folderName; }
    bool isReadingFolder() const { return m_isReadingFolder; }
    bool isProcessing() const { return m_isProcessing; }
    qint64 processedCount() const { return m_processedCount; }
    qint64 totalCount() const { return m_totalCount; }
    std::optional<QString> lastError() const { return m_lastError; }
    void setLastError(std::optional<QString> text);
    std::optional<QString> exportStatus() const { return m_exportStatus; }
    void setExportStatus(std::optional<QString> text);
    // What the notice strip says about the marks' file: a damaged file kept
    // aside when the folder was opened, or a save that failed (cleared by the
    // next save that lands).
    std::optional<QString> sessionNotice() const { return m_sessionNotice; }
    void setSessionNotice(std::optional<QString> text);
    std::optional<QString> preselectStatus() const { return m_preselectStatus; }
    void setPreselectStatus(std::optional<QString> text);
    bool isExporting() const { return m_isExporting; }
    void setIsExporting(bool value);
    DetailMode viewMode() const { return m_browse.viewMode; }
    void setViewMode(DetailMode mode);
    const QList<QUrl>& recentFolders() const { return m_recentFolders; }
    void setRecentFolders(QList<QUrl> folders);
    double activeSeconds() const { return m_activeSeconds; }
    bool autoAdvance() const { return m_autoAdvance; }
    void setAutoAdvance(bool value);  // also stores the preference "autoAdvance"
    bool canUndo() const { return m_canUndo; }
    std::optional<QUrl> sessionFolder() const { return m_sessionFolder; }
    bool isSessionRestored() const { return m_isSessionRestored; }
    qint64 restoredSessionCount() const { return m_restoredSessionCount; }
    // Set by the run from the saved marks; the reset of the marks clears it.
    void setRestoredSessionCount(qint64 value);
    const std::vector<QUuid>& compareIDs() const { return m_compareIDs; }
    bool gridStacksBursts() const { return m_browse.gridStacksBursts; }
    void setGridStacksBursts(bool value);
    bool gridHidesRejected() const { return m_browse.gridHidesRejected; }
    void setGridHidesRejected(bool value);
    bool gridOnlyIssues() const { return m_browse.gridOnlyIssues; }
    void setGridOnlyIssues(bool value);
    bool gridSortsByScore() const { return m_browse.gridSortsByScore; }
    void setGridSortsByScore(bool value);
    AnalysisStage analysisStage() const { return m_analysisStage; }
    qint64 enrichedCount() const { return m_enrichedCount; }
    qint64 enrichTotal() const { return m_enrichTotal; }
    QUuid importToken() const { return m_importToken; }
    // The generation of the latest organizing run (person avatars of an older one are dropped).
    std::uint64_t organizationGeneration() const { return m_organizationGeneration; }

    // ---- opening (library_model_open.cpp) ----
    // Asynchronous: return at once; the scan and the run continue in the event
    // loop. Failures are reported through lastError.
    void openFolder(const QUrl& folder);
    void openFiles(const std::vector<QUrl>& urls);

    // ---- organizing (library_model_organize.cpp) ----
    // Asynchronous; `done` runs on the main thread once the result was applied
    // or dropped.
    void organize(std::function<void()> done = {});
    // Derives every analysed photo's flags, eye state and score again from its
    // analysis with the live settings.
    void rescoreAll();

    // ---- selection and sessions (library_model_selection.cpp) ----
    QSet<QUuid> selectedIDs() const;
    std::optional<QUuid> nextAfterMark(bool force) const;
    void moveSelection(int step);
    // After the visible list changed under the user (a filter chosen, the
    // photo placeholder shown): keeps the selection when `keep` accepts it,
    // otherwise selects the first visible photo; with nothing visible the
    // selection stays as it is.
    void settleSelection(SelectionKeep keep);
    // Copies of the photos a command takes, in library order.
    std::vector<PhotoItem> transferItems(const std::optional<std::vector<QUuid>>& ids) const;
    void removeItems(const std::vector<QUuid>& ids);

    // ---- browsing ----
    // The rows the filter lets through, in library order.
    std::vector<int> filteredRows() const;

    // ---- commands (library_model_commands.cpp) ----
    // Writes the open folder's marks now, on the session writer's thread (after
    // the writes asked for before, before any later one), when they were
    // restored; a pending debounced save is cancelled. Opening another folder
    // and the reset of the marks call it; shutdown() writes synchronously
    // instead. A failed write is told through lastError.
    void flushSession();
    void undoLastMark();
    std::vector<PhotoItem> exportCandidates() const;
    // Asynchronous: the configuration file is written off the main thread; the
    // photos are re-scored and organized when it is.
    void recordEyeLesson(const PhotoItem& photo, bool isClosed);
    static QList<QUrl> loadRecentFolders();

  Q_SIGNALS:
    // A change of rows: the sorted table rows whose content changed and what
    // changed in them.
    void rowsChanged(const QList<int>& rows, RowChanges what);
    // The whole table was replaced.
    void rowsReset();
    // Rows were removed or reordered: table rows changed, contents did not.
    void rowOrderChanged();
    // After each of the three above.
    void itemsChanged();
    // The visible list's membership or order changed.
    void visibleRowsChanged();

    void groupsChanged();
    void peopleChanged();
    void filterChanged();
    void selectedPersonIDChanged();
    void selectionChanged();
    void folderNameChanged();
    void isReadingFolderChanged();
    void isProcessingChanged();
    void processedCountChanged();
    void totalCountChanged();
    void lastErrorChanged();
    void exportStatusChanged();
    void sessionNoticeChanged();
    void preselectStatusChanged();
    void isExportingChanged();
    void viewModeChanged();
    void recentFoldersChanged();
    void activeSecondsChanged();
    void autoAdvanceChanged();
    void canUndoChanged();
    void isSessionRestoredChanged();
    void restoredSessionCountChanged();
    void compareIDsChanged();
    void gridStacksBurstsChanged();
    void gridHidesRejectedChanged();
    void gridOnlyIssuesChanged();
    void gridSortsByScoreChanged();
    void analysisStageChanged();
    void enrichedCountChanged();
    void enrichTotalChanged();
    void importTokenChanged();
    // A session file was written (after the write landed); main thread.
    void sessionWritten(const QString& folderPath);

    // ---- Browsing and marking ----
    // Marks, counts, navigation, compare and the AI pre-selection. Main thread.
  public:
    // A change of one photo's marks: reads the photo's id and marks, writes the marks.
    using MarkChange = std::function<void(const QUuid& id, PhotoMarks& marks)>;
    using MarkClock = std::function<QDateTime()>;
    using PreviewPrefetcher = std::function<void(const std::vector<QUrl>&)>;

    // -- marking (library_model_marking.cpp) --
    void eraseMarks(const QSet<QUuid>& ids);
    void pick(const QSet<QUuid>& ids);
    void unflag(const QSet<QUuid>& ids);
    void reject(const QSet<QUuid>& ids);
    void toggleFlag(const QSet<QUuid>& ids);
    void adjustRating(const QSet<QUuid>& ids, std::int64_t delta);
    void clearMarks(const QSet<QUuid>& ids);
    void togglePick(const QSet<QUuid>& ids);
    void toggleAIPick(const QSet<QUuid>& ids);
    void toggleReject(const QSet<QUuid>& ids);
    void toggleRating(const QSet<QUuid>& ids, std::int64_t rating);
    void toggleColorLabel(const QSet<QUuid>& ids, std::optional<ColorLabel> label);
    void setRating(std::int64_t rating, bool advance);
    void toggleCurrent(bool reject);
    void pickAllInFilter();
    void clearPreselection();

    // -- filters and counts (library_model_counts.cpp) --
    FilterCounts filterCounts() const;  // over all rows; kept up to date by the mark routine
    qint64 pickedCount() const;
    void selectPerson(const QUuid& personID);
    std::vector<PersonCluster> people(const PhotoItem& in) const;
    std::optional<PersonCluster> person(const QUuid& forFace) const;

    // -- navigation (library_model_navigation.cpp) --
    // The row of the selection, or nothing; valid until the next change of rows.
    const PhotoItem* currentItem() const;
    // The group of the photo, or nothing; valid until groups change.
    const PhotoGroup* group(const QUuid& containing) const;
    // The group's photos that are in the table, as rows in library order.
    std::vector<int> rows(const PhotoGroup& in) const;
    void jumpGroup(int direction);
    void repairSelection();
    void prefetchNeighbours(const QUuid& id);
    // Where neighbour previews are requested (the preview cache of the
    // windows); without one nothing is prefetched.
    void setPreviewPrefetcher(PreviewPrefetcher prefetcher);

    // -- compare (library_model_compare.cpp) --
    void startCompare();
    // The rows of compareIDs, in that order (ids no longer in the table skipped).
    std::vector<int> compareRows() const;
    std::optional<QUuid> bestInCompare() const;
    bool compareHasChoice() const;
    void toggleCompareChoice(int at);
    void resolveCompare();

    // -- AI pre-selection (library_model_preselect.cpp) --
    void runAIPreselect(const AIPreselectOptions& options);
    void promoteAIPicks();

  private:
    friend struct LibraryModelTestAccess;
    template <class T, class Signal>
    void assign(T& field, T value, Signal signal) {
        if (field == value) return;
        field = std::move(value);
        Q_EMIT(this->*signal)();
    }

    // ---- rows and the visible list (library_model.cpp) ----
    // Replaces the whole table: rowsReset, itemsChanged, then the visible list.
    void resetRows(std::vector<PhotoItem> rows);
    // Tells rowsChanged and itemsChanged for these rows (any order, may repeat)
    // and updates what depends on them.
    void rowsDidChange(std::vector<int> rows, RowChanges what);
    // Tells rowOrderChanged and itemsChanged and recomputes the visible list.
    void rowOrderDidChange();
    // Something the visible list depends on changed: recompute it and tell
    // visibleRowsChanged when it differs (always after rows moved).
    void refreshVisibleRows(bool rowsMoved = false);
    void setBrowse(const BrowseState& next);
    template <class T>
    void setBrowseField(T BrowseState::*field, T value) {
        BrowseState next = m_browse;
        next.*field = std::move(value);
        setBrowse(next);
    }

    // ---- setters that can break an invariant (the pipeline's and the mark routine's) ----
    void setFolderName(std::optional<QString> name);
    void setIsReadingFolder(bool value);
    void setIsProcessing(bool value);
    void setProcessedCount(qint64 value);
    void setTotalCount(qint64 value);
    void setSessionFolder(std::optional<QUrl> folder);
    void setIsSessionRestored(bool value);
    void setAnalysisStage(AnalysisStage stage);
    void setEnrichedCount(qint64 value);
    void setEnrichTotal(qint64 value);
    void setImportToken(QUuid token);
    void setGroups(std::vector<PhotoGroup> groups);
    void setPeople(std::vector<PersonCluster> people);
    void setActiveSeconds(double value);
    void setCanUndo(bool value);
    void setUndoStack(std::vector<UndoEntry> stack);
    void setCompareIDs(std::vector<QUuid> ids);
    void cancelPendingSave();
    // What set lastError: a failed session save is cleared by the next save
    // that lands; any other notice stays until its owner replaces it.
    enum class ErrorKind { other, sessionSave };
    void setLastError(std::optional<QString> text, ErrorKind kind);
    // The delivery of a run with this token still belongs to the open folder.
    bool isCurrent(const QUuid& token) const { return !m_isShutDown && token == m_importToken; }
    void onSessionWriteDone(const QString& folderPath, const std::optional<QString>& error);
    // Queues a write of the rows' marks for `folder` on the session writer.
    void enqueueSessionWrite(const QUrl& folder);
    // Writes the open folder's marks before returning (the final write at
    // quit); a failure is also logged with the folder and the file.
    void writeSessionNow();
    // Every row's URL and marks in library order, for a session save: a copy
    // without string work, cheap on the main thread at any folder size.
    std::vector<std::pair<QUrl, PhotoMarks>> sessionRows() const;

    // ---- opening (library_model_open.cpp) ----
    void resetForNewFolder();

    // ---- what a run delivers (library_model_pipeline.cpp, library_model_results.cpp) ----
    // The model's run, its host calls bound to this model.
    AnalysisRun* makeRun();
    // The run's rows are built: they replace the table, stage 1 starts.
    void beginAnalysis(AnalysisStart start);
    // Applies one batch of the run to the rows: one change of rows, the
    // counters, and the notice of the last failure. Dropped when stale.
    void applyBatch(AnalysisBatch batch);
    // The run has ended: the stage goes back to idle, the report (when there
    // is one) goes to the status line and to standard error.
    void finishAnalysis(std::optional<QString> report);

    // ---- opening, organizing, sessions and browsing: the model's own steps ----
    void stopAccessingFolders();
    static void saveRecentFolders(const QUrl& folder);
    void scheduleSessionSave();
    bool hasPendingSave() const;  // a debounced save waits
    void setSelectedPersonID(std::optional<QUuid> id);
    // Copies of the filtered rows (for commands that take the photos away).
    std::vector<PhotoItem> filteredItems() const;

    // ---- marking (library_model_marking.cpp) ----
    // The one mark-change routine: applies `change` to every photo of `ids`; when
    // some photo's marks really change, records one undo step (at most 200 kept),
    // adds the time since the previous effective mark (0…90 s) to activeSeconds,
    // writes the rows once and asks for the debounced session save.
    void applyMarks(const QSet<QUuid>& ids, const MarkChange& change);
    void setFlag(const QSet<QUuid>& ids, bool picked);
    void applyRating(const QSet<QUuid>& ids, std::int64_t rating);  // not limited here
    void setPicked(const QSet<QUuid>& ids, bool value);
    void applyAIPicks(const QSet<QUuid>& ids, const QSet<QUuid>& picks, const AIPreselectOptions& options);
    void toggleChosen(const QSet<QUuid>& ids);
    // The wall clock of the culling time (tests inject their own); null restores the real one.
    void setMarkClock(MarkClock clock);
    QDateTime markNow() const;
    // Writes the marks into the rows (no limit on the rating), keeping the
    // counts and the visible list in step; tells rowsChanged once.
    void writeRowMarks(const std::vector<std::pair<int, PhotoMarks>>& changes);

    // ---- state ----
    PhotoTable m_table;
    BrowseState m_browse;
    mutable std::vector<int> m_visibleRows;
    mutable std::vector<int> m_visibleOfRow;  // table row → position in m_visibleRows, or −1
    mutable bool m_visibleDirty = true;
    std::vector<PhotoGroup> m_groups;
    std::vector<PersonCluster> m_people;
    std::optional<QUuid> m_selection;
    std::optional<QString> m_folderName;
    bool m_isReadingFolder = false;
    bool m_isProcessing = false;
    qint64 m_processedCount = 0;
    qint64 m_totalCount = 0;
    std::optional<QString> m_lastError;
    ErrorKind m_lastErrorKind = ErrorKind::other;
    std::optional<QString> m_exportStatus;
    std::optional<QString> m_sessionNotice;
    bool m_sessionNoticeTellsFailedSave = false;
    std::optional<QString> m_preselectStatus;
    bool m_isExporting = false;
    QList<QUrl> m_recentFolders;
    double m_activeSeconds = 0;
    std::optional<QDateTime> m_lastMarkAt;
    bool m_autoAdvance = false;
    bool m_canUndo = false;
    std::optional<QUrl> m_sessionFolder;
    bool m_isSessionRestored = false;
    qint64 m_restoredSessionCount = 0;
    std::vector<QUuid> m_compareIDs;
    AnalysisStage m_analysisStage = AnalysisStage::idle;
    qint64 m_enrichedCount = 0;
    qint64 m_enrichTotal = 0;
    SecurityScope m_scope;
    QUuid m_importToken = QUuid::createUuid();
    std::vector<UndoEntry> m_undoStack;
    std::uint64_t m_organizationGeneration = 0;
    mutable std::optional<FilterCounts> m_filterCounts;  // over the table; reset when rows change
    MarkClock m_markClock;
    PreviewPrefetcher m_previewPrefetcher;
    WorkspaceState* m_workspace;  // child

    // Set when a folder or file set is opened and by shutdown(): stops the
    // previous open's scan.
    std::shared_ptr<std::atomic<bool>> m_openCancelled;
    bool m_isShutDown = false;
    bool m_isJoined = true;  // what shutdown() answered

    QTimer* m_saveTimer;  // child; 0.4 s after the last session-save request
    QUrl m_pendingSaveFolder;
    std::unique_ptr<SessionWriter> m_sessionWriter;
    std::unique_ptr<TaskPool> m_tasks;                   // the folder scan
    std::unique_ptr<TaskPool> m_organizer;               // organizing runs, one at a time
    std::unique_ptr<TaskPool> m_settingsWriter;          // eye lessons' configuration writes, one at a time
    std::unique_ptr<AnalysisSettings> m_lessonSettings;  // the settings of the last lesson being written
    int m_lessonsInFlight = 0;
    AnalysisRun* m_run;  // child; joined by shutdown()
};
