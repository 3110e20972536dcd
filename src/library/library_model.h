#pragma once

// LibraryModel: the one model of the opened folder.
//
// Thread: every member is used on the main thread only. Background work
// (scan, capture dates, analysis, enrichment, organizing, session writes) runs
// on thread pools the model owns, with values copied in, and its results come
// back through queued calls that first compare the run's import token (and,
// for organizing, the organizing generation) with the current one; stale
// results are dropped. No lock guards the model.
//
// Lifetime: the model has one owner (the application, a tool or a test), who
// calls shutdown() before the application object goes; the destructor calls
// it too. After shutdown() no worker of the model runs and none is started.
//
// Notification: each observed property has a change signal that is emitted
// only when a setter receives a different value; `items` notifies on every
// write, and counters changed in place by the pipeline always notify.
//
// The implementation is split by concern: library_model.cpp (state, setters),
// library_model_open.cpp (opening and scanning), library_model_pipeline.cpp
// (the staged run), library_model_results.cpp (flushes and the report),
// library_model_organize.cpp (organizing, avatars, re-scoring),
// library_model_selection.cpp (selection moves, session saves),
// library_model_browsing.cpp (filtered and visible lists),
// library_model_commands.cpp (session flush, undo, export candidates, eye
// lessons, recent folders).

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/photo_filter.h"
#include "analysis/photo_item.h"
#include "library/ai_preselection.h"
#include "library/filter_counts.h"
#include "library/library_model_types.h"
#include "library/photo_marks.h"
#include "library/photo_order.h"
#include "library/security_scope.h"
#include "library/session_writer.h"
#include "library/task_pool.h"

struct PhotoWork;

class LibraryModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isReadingFolder READ isReadingFolder NOTIFY isReadingFolderChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(qint64 processedCount READ processedCount NOTIFY processedCountChanged)
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(qint64 enrichedCount READ enrichedCount NOTIFY enrichedCountChanged)
    Q_PROPERTY(qint64 enrichTotal READ enrichTotal NOTIFY enrichTotalChanged)
    Q_PROPERTY(bool isExporting READ isExporting WRITE setIsExporting NOTIFY isExportingChanged)
    Q_PROPERTY(bool showsAnalysisPanel READ showsAnalysisPanel WRITE setShowsAnalysisPanel NOTIFY
                   showsAnalysisPanelChanged)
    Q_PROPERTY(bool showsFilterBar READ showsFilterBar WRITE setShowsFilterBar NOTIFY showsFilterBarChanged)
    Q_PROPERTY(bool showsLoupeInfo READ showsLoupeInfo WRITE setShowsLoupeInfo NOTIFY showsLoupeInfoChanged)
    Q_PROPERTY(int lightsLevel READ lightsLevel WRITE setLightsLevel NOTIFY lightsLevelChanged)
    Q_PROPERTY(
        bool showingShortcuts READ showingShortcuts WRITE setShowingShortcuts NOTIFY showingShortcutsChanged)
    Q_PROPERTY(bool showingSummary READ showingSummary WRITE setShowingSummary NOTIFY showingSummaryChanged)
    Q_PROPERTY(double activeSeconds READ activeSeconds WRITE setActiveSeconds NOTIFY activeSecondsChanged)
    Q_PROPERTY(bool autoAdvance READ autoAdvance WRITE setAutoAdvance NOTIFY autoAdvanceChanged)
    Q_PROPERTY(bool canUndo READ canUndo WRITE setCanUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool isSessionRestored READ isSessionRestored NOTIFY isSessionRestoredChanged)
    Q_PROPERTY(qint64 restoredSessionCount READ restoredSessionCount WRITE setRestoredSessionCount NOTIFY
                   restoredSessionCountChanged)
    Q_PROPERTY(
        bool gridStacksBursts READ gridStacksBursts WRITE setGridStacksBursts NOTIFY gridStacksBurstsChanged)
    Q_PROPERTY(bool gridHidesRejected READ gridHidesRejected WRITE setGridHidesRejected NOTIFY
                   gridHidesRejectedChanged)
    Q_PROPERTY(bool gridOnlyIssues READ gridOnlyIssues WRITE setGridOnlyIssues NOTIFY gridOnlyIssuesChanged)
    Q_PROPERTY(
        bool gridSortsByScore READ gridSortsByScore WRITE setGridSortsByScore NOTIFY gridSortsByScoreChanged)
    Q_PROPERTY(bool isFlushScheduled READ isFlushScheduled NOTIFY isFlushScheduledChanged)
    Q_PROPERTY(QUuid importToken READ importToken NOTIFY importTokenChanged)

  public:
    using AnalysisStage = ::AnalysisStage;
    using UndoEntry = QHash<QUuid, PhotoMarks>;

    // The folder walk's result: supported files in name order and how many RAW
    // files were hidden by RAW+JPEG pairing.
    struct ScanResult {
        std::vector<QUrl> urls;
        std::int64_t pairCount = 0;
    };

    // Reads the preference "autoAdvance" and the recent folders, and sets the
    // vision libraries' thread counts for lane-parallel analysis (once per
    // process). Main thread.
    explicit LibraryModel(QObject* parent = nullptr);
    // shutdown(), then the model goes.
    ~LibraryModel() override;

    // Writes the open folder's marks synchronously (when they were restored),
    // cancels the scan, the capture-date reading, the analysis lanes and
    // organizing, and waits for every pool the model started; photos being
    // analysed finish first. Afterwards the model starts no work and drops
    // every delivery. Idempotent; main thread.
    void shutdown();
    bool isShutDown() const { return m_isShutDown; }

    // ---- stored state (Part of the model's table; main thread) ----
    const std::vector<PhotoItem>& items() const { return m_items; }
    void setItems(std::vector<PhotoItem> items);  // notifies on every write
    const std::vector<PhotoGroup>& groups() const { return m_groups; }
    const std::vector<PersonCluster>& people() const { return m_people; }
    const QHash<QUuid, QImage>& personAvatars() const { return m_personAvatars; }
    PhotoFilter filter() const { return m_filter; }
    void setFilter(PhotoFilter filter);
    std::optional<QUuid> selectedPersonID() const { return m_selectedPersonID; }
    void setSelectedPersonID(std::optional<QUuid> id);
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
    std::optional<QString> preselectStatus() const { return m_preselectStatus; }
    void setPreselectStatus(std::optional<QString> text);
    bool isExporting() const { return m_isExporting; }
    void setIsExporting(bool value);
    DetailMode viewMode() const { return m_viewMode; }
    void setViewMode(DetailMode mode);
    ColumnVisibility columnVisibility() const { return m_columnVisibility; }
    void setColumnVisibility(ColumnVisibility value);
    bool showsAnalysisPanel() const { return m_showsAnalysisPanel; }
    void setShowsAnalysisPanel(bool value);
    bool showsFilterBar() const { return m_showsFilterBar; }
    void setShowsFilterBar(bool value);
    bool showsLoupeInfo() const { return m_showsLoupeInfo; }
    void setShowsLoupeInfo(bool value);
    int lightsLevel() const { return m_lightsLevel; }
    void setLightsLevel(int value);
    std::optional<LoupeCommand> loupeCommand() const { return m_loupeCommand; }
    void setLoupeCommand(std::optional<LoupeCommand> command);
    const QList<QUrl>& recentFolders() const { return m_recentFolders; }
    void setRecentFolders(QList<QUrl> folders);
    bool showingShortcuts() const { return m_showingShortcuts; }
    void setShowingShortcuts(bool value);
    bool showingSummary() const { return m_showingSummary; }
    void setShowingSummary(bool value);
    double activeSeconds() const { return m_activeSeconds; }
    void setActiveSeconds(double value);
    std::optional<QDateTime> lastMarkAt() const { return m_lastMarkAt; }  // not observed
    void setLastMarkAt(std::optional<QDateTime> when) { m_lastMarkAt = std::move(when); }
    bool autoAdvance() const { return m_autoAdvance; }
    void setAutoAdvance(bool value);  // also stores the preference "autoAdvance"
    bool canUndo() const { return m_canUndo; }
    void setCanUndo(bool value);
    std::optional<QUrl> sessionFolder() const { return m_sessionFolder; }
    bool isSessionRestored() const { return m_isSessionRestored; }
    qint64 restoredSessionCount() const { return m_restoredSessionCount; }
    void setRestoredSessionCount(qint64 value);
    const std::vector<QUuid>& compareIDs() const { return m_compareIDs; }
    void setCompareIDs(std::vector<QUuid> ids);
    bool gridStacksBursts() const { return m_gridStacksBursts; }
    void setGridStacksBursts(bool value);
    bool gridHidesRejected() const { return m_gridHidesRejected; }
    void setGridHidesRejected(bool value);
    bool gridOnlyIssues() const { return m_gridOnlyIssues; }
    void setGridOnlyIssues(bool value);
    bool gridSortsByScore() const { return m_gridSortsByScore; }
    void setGridSortsByScore(bool value);
    AnalysisStage analysisStage() const { return m_analysisStage; }
    qint64 enrichedCount() const { return m_enrichedCount; }
    qint64 enrichTotal() const { return m_enrichTotal; }
    const QStringList& accessedURLs() const { return m_scope.held(); }  // not observed
    QUuid importToken() const { return m_importToken; }
    const std::vector<UndoEntry>& undoStack() const { return m_undoStack; }
    void setUndoStack(std::vector<UndoEntry> stack);  // notifies on every write
    bool hasPendingSave() const;                      // a debounced session save is waiting
    const std::vector<std::pair<QUuid, ImageAnalysis>>& pendingAnalyses() const { return m_pendingAnalyses; }
    const std::vector<std::pair<QUuid, QString>>& pendingFailures() const { return m_pendingFailures; }
    const std::vector<ImageAnalysis>& pendingEnriched() const { return m_pendingEnriched; }
    bool isFlushScheduled() const { return m_isFlushScheduled; }
    std::uint64_t organizationGeneration() const { return m_organizationGeneration; }  // not observed

    // ---- opening (library_model_open.cpp) ----
    // Asynchronous: return at once; the scan and the run continue in the event
    // loop. Failures are reported through lastError.
    void openFolder(const QUrl& folder);
    void openFiles(const std::vector<QUrl>& urls);
    void stopAccessingFolders();
    void resetForNewFolder();
    // Off the main thread; touch no model state. A set `cancelled` stops the
    // walk early (the result is then incomplete).
    static ScanResult scanFolder(const QUrl& folder, bool pair, const std::atomic<bool>* cancelled = nullptr);
    static std::vector<QUrl> enumerateImages(const QUrl& folder,
                                             const std::atomic<bool>* cancelled = nullptr);
    // contentType: a MIME type name, or empty when unknown.
    static bool isSupportedImage(const QUrl& url, const QString& contentType);
    static bool hasSupportedExtension(const QUrl& url);
    static std::pair<std::vector<QUrl>, std::int64_t> pairRawAndJpeg(const std::vector<QUrl>& urls);

    // ---- the staged run (library_model_pipeline.cpp) ----
    void startAnalysis(std::vector<QUrl> urls, QUuid runToken, std::int64_t pairCount);
    // Off the main thread. With `cancelled` set midway the result is empty.
    static std::vector<std::pair<QUrl, std::optional<QDateTime>>> readCaptureDates(
        const std::vector<QUrl>& urls, const std::atomic<bool>* cancelled = nullptr);

    // ---- results (library_model_results.cpp) ----
    void scheduleFlush();
    void flushPending();
    // stage1End: milliseconds from the start; startMs: a QElapsedTimer started at the run's start.
    void reportAnalysisDone(std::int64_t photoCount, const QElapsedTimer& start,
                            std::optional<qint64> stage1EndMs);
    // The report text (without the trailing line feed) for the given figures.
    static QString reportText(std::int64_t photoCount, double elapsedSeconds,
                              std::optional<double> stage1Seconds, int lanes);
    // Sets the analysis-derived fields of a row from one analysis, with the live settings.
    static void applyAnalysis(PhotoItem& item, const ImageAnalysis& analysis);

    // ---- organizing (library_model_organize.cpp) ----
    // Asynchronous; `done` runs on the main thread once the result was applied or dropped.
    void organize(std::function<void()> done = {});
    void loadPersonAvatars(std::uint64_t generation);
    static std::optional<QImage> cropFace(const PersonCluster& person, const PhotoItem& item,
                                          const QImage& thumbnail);
    void rescoreAll();

    // ---- selection and sessions (library_model_selection.cpp) ----
    void scheduleSessionSave();
    QSet<QUuid> selectedIDs() const;
    std::optional<QUuid> nextAfterMark(bool force) const;
    void moveSelection(int step);
    std::vector<PhotoItem> transferItems(const std::optional<std::vector<QUuid>>& ids) const;
    void removeItems(const std::vector<QUuid>& ids);
    static QUrl uniqueDestination(const QString& fileName, const QUrl& folder);
    // Marks of every row by standardized path (the first row of a path counts).
    QHash<QString, PhotoMarks> marksMap() const;

    // ---- browsing (library_model_browsing.cpp) ----
    std::vector<PhotoItem> filteredItems() const;
    std::vector<PhotoItem> visibleItems() const;
    std::vector<PhotoItem> gridOrdered(std::vector<PhotoItem> list) const;
    std::optional<int> indexOf(const QUuid& id) const;

    // ---- commands (library_model_commands.cpp) ----
    void flushSession();
    void undoLastMark();
    std::vector<PhotoItem> exportCandidates() const;
    void recordEyeLesson(const PhotoItem& photo, bool isClosed);
    static QList<QUrl> loadRecentFolders();
    static void saveRecentFolders(const QUrl& folder);

    // Blocks until queued session writes have landed (termination, tests).
    void waitForSessionWrites();

  Q_SIGNALS:
    void itemsChanged();
    void groupsChanged();
    void peopleChanged();
    void personAvatarsChanged();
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
    void preselectStatusChanged();
    void isExportingChanged();
    void viewModeChanged();
    void columnVisibilityChanged();
    void showsAnalysisPanelChanged();
    void showsFilterBarChanged();
    void showsLoupeInfoChanged();
    void lightsLevelChanged();
    void loupeCommandChanged();
    void recentFoldersChanged();
    void showingShortcutsChanged();
    void showingSummaryChanged();
    void activeSecondsChanged();
    void autoAdvanceChanged();
    void canUndoChanged();
    void sessionFolderChanged();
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
    void undoStackChanged();
    void saveTaskChanged();
    void isFlushScheduledChanged();
    // A session file was written (after the write landed); main thread.
    void sessionWritten(const QString& folderPath);

  private:
    struct Run;
    struct StageBatch;

    template <class T, class Signal>
    void assign(T& field, T value, Signal signal) {
        if (field == value) return;
        field = std::move(value);
        Q_EMIT(this->*signal)();
    }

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
    void setIsFlushScheduled(bool value);
    void setGroups(std::vector<PhotoGroup> groups);
    void setPeople(std::vector<PersonCluster> people);
    void setPersonAvatars(QHash<QUuid, QImage> avatars);
    void cancelAnalysisTask();
    void cancelPendingSave();
    // The delivery of a run with this token still belongs to the open folder.
    bool isCurrent(const QUuid& token) const { return !m_isShutDown && token == m_importToken; }

    // Pipeline steps (library_model_pipeline.cpp).
    void beginRun(std::shared_ptr<Run> run, std::vector<std::pair<QUrl, std::optional<QDateTime>>> dated);
    void runFacePass(std::shared_ptr<Run> run, std::vector<PhotoWork> work);
    void afterFacePass(std::shared_ptr<Run> run);
    void runEnrichment(std::shared_ptr<Run> run, std::vector<ImageAnalysis> list);
    void finishRun(std::shared_ptr<Run> run);
    // Feeds `count` elements to at most `lanes` threads of m_stagePool, one at
    // a time, stopping between elements when `cancelled` is set; `finished`
    // is queued to the main thread after the last element has finished.
    void runSlidingWindow(std::size_t count, const std::shared_ptr<std::atomic<bool>>& cancelled,
                          std::function<void(std::size_t)> child, std::function<void()> finished);
    void loadNextAvatar(std::uint64_t generation, std::shared_ptr<std::vector<PersonCluster>> people,
                        std::size_t index);
    void onSessionWriteDone(const QString& folderPath, const std::optional<QString>& error);

    // ---- state ----
    std::vector<PhotoItem> m_items;
    std::vector<PhotoGroup> m_groups;
    std::vector<PersonCluster> m_people;
    QHash<QUuid, QImage> m_personAvatars;
    PhotoFilter m_filter = PhotoFilter::all;
    std::optional<QUuid> m_selectedPersonID;
    std::optional<QUuid> m_selection;
    std::optional<QString> m_folderName;
    bool m_isReadingFolder = false;
    bool m_isProcessing = false;
    qint64 m_processedCount = 0;
    qint64 m_totalCount = 0;
    std::optional<QString> m_lastError;
    std::optional<QString> m_exportStatus;
    std::optional<QString> m_preselectStatus;
    bool m_isExporting = false;
    DetailMode m_viewMode = DetailMode::loupe;
    ColumnVisibility m_columnVisibility = ColumnVisibility::all;
    bool m_showsAnalysisPanel = true;
    bool m_showsFilterBar = true;
    bool m_showsLoupeInfo = false;
    int m_lightsLevel = 0;
    std::optional<LoupeCommand> m_loupeCommand;
    QList<QUrl> m_recentFolders;
    bool m_showingShortcuts = false;
    bool m_showingSummary = false;
    double m_activeSeconds = 0;
    std::optional<QDateTime> m_lastMarkAt;
    bool m_autoAdvance = false;
    bool m_canUndo = false;
    std::optional<QUrl> m_sessionFolder;
    bool m_isSessionRestored = false;
    qint64 m_restoredSessionCount = 0;
    mutable QHash<QUuid, int> m_indexCache;
    std::vector<QUuid> m_compareIDs;
    bool m_gridStacksBursts = true;
    bool m_gridHidesRejected = false;
    bool m_gridOnlyIssues = false;
    bool m_gridSortsByScore = false;
    AnalysisStage m_analysisStage = AnalysisStage::idle;
    qint64 m_enrichedCount = 0;
    qint64 m_enrichTotal = 0;
    SecurityScope m_scope;
    QUuid m_importToken = QUuid::createUuid();
    std::vector<UndoEntry> m_undoStack;
    std::vector<std::pair<QUuid, ImageAnalysis>> m_pendingAnalyses;
    std::vector<std::pair<QUuid, QString>> m_pendingFailures;
    std::vector<ImageAnalysis> m_pendingEnriched;
    QHash<QUuid, ImageAnalysis> m_needsEnrichment;
    bool m_isFlushScheduled = false;
    std::shared_ptr<std::atomic<bool>> m_analysisTask;  // cancellation flag of the running stage
    std::uint64_t m_organizationGeneration = 0;

    // Set when a folder or file set is opened and by shutdown(): stops the
    // previous open's scan and capture-date reading.
    std::shared_ptr<std::atomic<bool>> m_openCancelled = std::make_shared<std::atomic<bool>>(false);
    bool m_isShutDown = false;

    QTimer m_flushTimer;  // 0.2 s after the first pending delivery
    QTimer m_saveTimer;   // 0.4 s after the last session-save request
    QUrl m_pendingSaveFolder;
    SessionWriter m_sessionWriter;
    TaskPool m_lanes;      // the lanes of the analysis stages
    TaskPool m_tasks;      // the folder scan and the capture-date reading
    TaskPool m_organizer;  // organizing runs, one at a time

    // ---- Browsing and marking ----
    // Marks, counts, navigation, compare and the AI pre-selection. Main thread.
  public:
    using FilterCounts = ::FilterCounts;
    // A change of one photo's marks: reads the photo's id and marks, writes the marks.
    using MarkChange = std::function<void(const QUuid& id, PhotoMarks& marks)>;
    using MarkClock = std::function<QDateTime()>;
    using PreviewPrefetcher = std::function<void(const std::vector<QUrl>&)>;

    // -- marking (library_model_marking.cpp) --
    // The one mark-change routine: applies `change` to every photo of `ids`; when
    // some photo's marks really change, records one undo step (at most 200 kept),
    // adds the time since the previous effective mark (0…90 s) to activeSeconds,
    // writes the rows once and asks for the debounced session save.
    void applyMarks(const QSet<QUuid>& ids, const MarkChange& change);
    void eraseMarks(const QSet<QUuid>& ids);
    void setFlag(const QSet<QUuid>& ids, bool picked);
    void pick(const QSet<QUuid>& ids);
    void unflag(const QSet<QUuid>& ids);
    void reject(const QSet<QUuid>& ids);
    void toggleFlag(const QSet<QUuid>& ids);
    void applyRating(const QSet<QUuid>& ids, std::int64_t rating);  // not limited here
    void adjustRating(const QSet<QUuid>& ids, std::int64_t delta);
    void clearMarks(const QSet<QUuid>& ids);
    void setPicked(const QSet<QUuid>& ids, bool value);
    void applyAIPicks(const QSet<QUuid>& ids, const QSet<QUuid>& picks, const AIPreselectOptions& options);
    void togglePick(const QSet<QUuid>& ids);
    void toggleAIPick(const QSet<QUuid>& ids);
    void toggleReject(const QSet<QUuid>& ids);
    void toggleRating(const QSet<QUuid>& ids, std::int64_t rating);
    void toggleColorLabel(const QSet<QUuid>& ids, std::optional<ColorLabel> label);
    void toggleChosen(const QSet<QUuid>& ids);
    void setRating(std::int64_t rating, bool advance);
    void toggleCurrent(bool reject);
    void pickAllInFilter();
    void clearPreselection();
    // The wall clock of the culling time (tests inject their own); null restores the real one.
    void setMarkClock(MarkClock clock);

    // -- filters and counts (library_model_counts.cpp) --
    FilterCounts filterCounts() const;  // over all rows; kept up to date by the mark routine
    qint64 pickedCount() const;
    qint64 aiPickedCount() const;
    void selectPerson(const QUuid& personID);
    std::optional<QImage> avatar(const QUuid& personID) const;
    std::vector<PersonCluster> people(const PhotoItem& in) const;
    std::optional<PersonCluster> person(const QUuid& forFace) const;

    // -- navigation (library_model_navigation.cpp) --
    std::optional<PhotoItem> currentItem() const;
    std::optional<PhotoGroup> group(const QUuid& containing) const;
    std::vector<PhotoItem> items(const PhotoGroup& in) const;  // library order
    void jumpGroup(int direction);
    void repairSelection();
    void prefetchNeighbours(const QUuid& id);
    // Where neighbour previews are requested (tests); null restores the preview cache.
    void setPreviewPrefetcher(PreviewPrefetcher prefetcher);

    // -- compare (library_model_compare.cpp) --
    void startCompare();
    std::vector<PhotoItem> compareItems() const;
    QString compareTitle() const;
    std::optional<QString> compareCaption() const;
    std::optional<QUuid> bestInCompare() const;
    bool compareHasChoice() const;
    void toggleCompareChoice(int at);
    void resolveCompare();

    // -- AI pre-selection (library_model_preselect.cpp) --
    void runAIPreselect(const AIPreselectOptions& options);
    void promoteAIPicks();

  private:
    friend struct LibraryModelTestAccess;
    QDateTime markNow() const;
    void invalidateFilterCounts() { m_filterCounts.reset(); }

    mutable std::optional<FilterCounts> m_filterCounts;  // cache over m_items; reset by setItems
    MarkClock m_markClock;
    PreviewPrefetcher m_previewPrefetcher;
};
