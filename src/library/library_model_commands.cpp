// Folder-wide commands the pipeline relies on: writing the session at once,
// undoing the last mark, the export candidates, eye lessons, recent folders.

#include <QFileInfo>
#include <QSettings>
#include <algorithm>

#include "analysis/face_metrics.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library/photo_order.h"
#include "platform/tasks/task_pool.h"
#include "settings/analysis_store.h"

void LibraryModel::flushSession() {
    // Nothing is written before a session has been restored or when no session folder is set.
    if (!m_isSessionRestored || !m_sessionFolder) return;
    // The pending delayed save is cancelled before the immediate write is queued.
    cancelPendingSave();
    enqueueSessionWrite(*m_sessionFolder);
}

void LibraryModel::undoLastMark() {
    if (m_undoStack.empty()) return;
    // The newest entry maps each photo id to its marks from before that change.
    const UndoEntry entry = m_undoStack.back();
    m_undoStack.pop_back();
    std::vector<std::pair<int, PhotoMarks>> restored;
    for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
        const auto r = m_table.row(it.key());
        // Photos no longer in the table are skipped.
        if (!r) continue;
        PhotoMarks marks = it.value();
        // The restored rating is held to 0–5 before it is written back.
        marks.rating = std::clamp<std::int64_t>(marks.rating, 0, 5);
        restored.emplace_back(*r, marks);
    }
    // Sorting by row gives writeRowMarks its changes in table order.
    std::sort(restored.begin(), restored.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // writeRowMarks is called directly rather than applyMarks, so the undo pushes no new undo
    // entry and adds no culling time.
    writeRowMarks(restored);
    setCanUndo(!m_undoStack.empty());
    // When exactly one photo was undone, it becomes the selection.
    if (entry.size() == 1) setSelection(entry.cbegin().key());
    setExportStatus(QStringLiteral("Marca desfeita."));
    scheduleSessionSave();
}

// Candidates are the picked, non-rejected photos; when there are none, every non-rejected photo in
// the current filter is used instead, and both results are sorted by capture date, then name.
std::vector<PhotoItem> LibraryModel::exportCandidates() const {
    std::vector<PhotoItem> result;
    for (const PhotoItem& p : m_table.rows())
        if (p.isPicked && !p.isRejected) result.push_back(p);
    if (result.empty()) {
        for (PhotoItem& p : filteredItems())
            if (!p.isRejected) result.push_back(std::move(p));
    }
    std::stable_sort(result.begin(), result.end(), byCaptureDateThenName);
    return result;
}

void LibraryModel::recordEyeLesson(const PhotoItem& photo, bool isClosed) {
    // A photo without analysis teaches nothing, and a configuration error stops before any setting
    // changes.
    if (!photo.analysis) return;
    if (const auto configError = AnalysisStore::configErrorMessage()) {
        setLastError(*configError);
        setExportStatus(QStringLiteral(
            "Não gravei o exemplo: o arquivo de configuração está com erro. Veja em Configuração."));
        return;
    }
    // When lessonFaces gives no value, the lesson is stored with 0.0.
    const double ear = FaceMetrics::lessonFaces(photo.analysis->faces).value_or(0.0);
    // A lesson taught while the previous one is still being written builds on it.
    AnalysisSettings settings = m_lessonSettings ? *m_lessonSettings : AnalysisStore::shared().settings();
    const QString path = FileUrl::path(photo.url);
    auto& lessons = settings.closedEyes.lessons;
    // An earlier lesson for the same file is replaced, so each path keeps only its latest lesson
    // and override.
    lessons.erase(
        std::remove_if(lessons.begin(), lessons.end(), [&](const EyeLesson& l) { return l.path == path; }),
        lessons.end());
    lessons.push_back(
        EyeLesson{QUuid::createUuid(), path, FileUrl::lastPathComponent(photo.url), ear, isClosed});
    settings.closedEyes.overrides[path] = isClosed;
    // The learned threshold is recomputed from all lessons each time one is added.
    settings.closedEyes.learnedClosedEAR =
        FaceMetrics::learnedClosedEAR(lessons, settings.closedEyes.minLessonsPerClass);
    // m_lessonSettings holds the newest settings until every queued write has finished, and
    // m_lessonsInFlight counts those writes.
    m_lessonSettings = std::make_unique<AnalysisSettings>(settings);
    ++m_lessonsInFlight;

    // The file is written and the settings put into effect off the main
    // thread, one lesson after another; re-scoring and organizing follow on it.
    m_settingsWriter->run(
        this,
        [settings] {
            // The settings are applied even when the write fails; the task returns the failure
            // message, or nullopt on success.
            const std::optional<QString> failure = AnalysisStore::write(settings);
            AnalysisStore::apply(settings, failure, false);
            return failure;
        },
        [this](std::optional<std::optional<QString>> written) {
            // Once the last queued write finishes, the pending copy is dropped, so the next lesson
            // starts from the shared settings again.
            if (--m_lessonsInFlight == 0) m_lessonSettings.reset();
            AnalysisStore::shared().setSettings(AnalysisStore::currentSettingsCopy());
            // A failed write still puts the settings into effect for this run:
            // say that the lesson was not stored rather than letting it pass as kept.
            if (!written || *written) {
                setLastError(AnalysisStore::writeErrorMessage().value_or(
                    QStringLiteral("Não foi possível gravar o arquivo de configuração.")));
                setExportStatus(
                    QStringLiteral("Não gravei o exemplo no arquivo de configuração: ele vale só até o "
                                   "Vantelio fechar. Veja em Configuração."));
            }
            // Every finished write is followed by a rescore and a reorganize.
            rescoreAll();
            organize();
        });
}

QList<QUrl> LibraryModel::loadRecentFolders() {
    const QStringList stored = QSettings().value(QStringLiteral("recentFolders")).toStringList();
    QList<QUrl> folders;
    // Stored paths that no longer exist are left out of the result but stay in the settings.
    for (const QString& path : stored)
        if (QFileInfo::exists(path)) folders.append(QUrl::fromLocalFile(path));
    return folders;
}

void LibraryModel::saveRecentFolders(const QUrl& folder) {
    const QString path = FileUrl::standardizedPath(folder);
    QSettings settings;
    QStringList stored = settings.value(QStringLiteral("recentFolders")).toStringList();
    // The folder moves to the front: stored [B, A, C] and saving A gives [A, B, C]; past ten
    // entries the oldest are dropped.
    stored.removeAll(path);
    stored.prepend(path);
    while (stored.size() > 10) stored.removeLast();
    settings.setValue(QStringLiteral("recentFolders"), stored);
}
