/*
 * Runs the export of the pre-selection and the copy of its file names. exportPreselection gathers
 * the items, reads the mode and asks for a folder, then exportMarked hands a runExport job to the
 * shared FileWorker. Progress reports from the worker thread are queued back onto this object's
 * thread, and the completion callback goes to finish, which updates the model and then either
 * hands the folder to LightroomCommands or reveals the written files. The model's isExporting flag
 * spans the whole run and keeps a second one from starting; m_lastTarget remembers the folder for
 * the next panel.
 */
#include "commands/export_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include "commands/file_reveal.h"
#include "commands/file_transfer.h"
#include "commands/file_worker.h"
#include "commands/lightroom_commands.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "platform/desktop/desktop.h"
#include "settings/analysis_store.h"

ExportCommands::ExportCommands(CommandServices services, LightroomCommands& lightroom, QObject* parent)
    : QObject(parent), m_s(services), m_lightroom(lightroom) {}

void ExportCommands::exportPreselection(const std::optional<std::vector<QUuid>>& ids) {
    LibraryModel& model = m_s.model;
    if (model.isExporting()) return;
    const std::vector<PhotoItem> items = model.transferItems(ids);
    if (items.empty()) {
        model.setExportStatus(QStringLiteral("Nenhuma foto para exportar."));
        return;
    }
    // The mode is read before the panel because its prompt and message depend on it.
    const ExportMode mode = AnalysisStore::read([](const AnalysisSettings& s) { return s.export_.mode; });
    const bool moving = mode == ExportMode::move;
    FolderPanel panel;
    panel.canCreateDirectories = true;
    panel.prompt = moving ? QStringLiteral("Mover") : QStringLiteral("Copiar");
    panel.message = moving
                        ? QStringLiteral("Escolha a pasta da pré-seleção. As fotos serão movidas para lá.")
                        : QStringLiteral("Escolha a pasta da pré-seleção. As fotos serão copiadas para lá.");
    panel.directory = panelDirectory(m_lastTarget, model.sessionFolder());
    const std::optional<QString> folder = m_s.desktop.chooseFolder(panel);
    // isExporting is checked again after the panel returns, so no second run starts if one began
    // while the panel was open.
    if (!folder || folder->isEmpty() || model.isExporting()) return;
    // Only a folder actually chosen is remembered; cancelling the panel keeps the previous one.
    m_lastTarget = *folder;
    // The mode stays the one the panel announced; the other export settings are read after the
    // panel closes.
    const ExportSettings settings = AnalysisStore::read([](const AnalysisSettings& s) { return s.export_; });
    exportMarked(items, *folder, mode, settings.includeRawPairs, settings.openInLightroom);
}

void ExportCommands::exportMarked(const std::vector<PhotoItem>& items, const QString& folder, ExportMode mode,
                                  bool includeRawPairs, bool openInLightroom) {
    LibraryModel& model = m_s.model;
    // Set before the job starts and cleared in both completion branches (finish and the failure
    // path).
    model.setIsExporting(true);
    ExportRequest request;
    request.folder = folder;
    request.mode = mode;
    request.includeRawPairs = includeRawPairs;
    for (const PhotoItem& p : items)
        request.photos.push_back(ExportPhoto{p.id, FileTransfer::nativePath(p.url)});
    // Shows "0 of N" at once, before the worker reports its first photo.
    showProgress(mode, 0, static_cast<qsizetype>(request.photos.size()));
    // The worker is shut down before this object goes, so `this` outlives the job.
    const std::atomic<bool>* cancelled = m_s.worker.cancelled();
    m_s.worker.run(
        [this, mode, request = std::move(request), cancelled] {
            return runExport(request, cancelled, [this, mode](qsizetype done, qsizetype total) {
                // The progress callback runs on the worker thread; invokeMethod with `this` as
                // context queues the update onto this object's thread.
                QMetaObject::invokeMethod(
                    this,
                    [this, mode, done, total] {
                        // A progress report queued behind the end of the run is stale.
                        if (!m_s.model.isExporting()) return;
                        showProgress(mode, done, total);
                        Q_EMIT progress(done, total);
                    },
                    Qt::QueuedConnection);
            });
        },
        [this, mode, folder, openInLightroom](std::optional<ExportResult> result) {
            // No result means the job ended in an unexpected error: the flag is cleared and
            // finished is still emitted so listeners are not left waiting.
            if (!result) {
                m_s.model.setIsExporting(false);
                m_s.model.setExportStatus(CommandServices::unexpectedFailure());
                Q_EMIT finished();
                return;
            }
            finish(mode, folder, openInLightroom, *result);
        });
}

// For a copy at its third of ten photos: "Copiando 3 de 10 foto(s)…".
QString ExportCommands::progressText(ExportMode mode, qsizetype done, qsizetype total) {
    return (mode == ExportMode::move ? QStringLiteral("Movendo ") : QStringLiteral("Copiando ")) +
           QString::number(done) + QStringLiteral(" de ") + QString::number(total) +
           QStringLiteral(" foto(s)…");
}

void ExportCommands::showProgress(ExportMode mode, qsizetype done, qsizetype total) {
    m_s.model.setExportStatus(progressText(mode, done, total));
}

QString ExportCommands::panelDirectory(const std::optional<QString>& lastTarget,
                                       const std::optional<QUrl>& openedFolder) {
    // The last target is offered only while it is still a directory.
    if (lastTarget && QFileInfo(*lastTarget).isDir()) return *lastTarget;
    if (openedFolder) {
        QDir above(FileUrl::path(*openedFolder));
        // cdUp fails for the root folder, and the panel then opens at home.
        if (above.cdUp()) return above.absolutePath();
    }
    return QDir::homePath();
}

QString ExportCommands::statusText(ExportMode mode, const ExportResult& result) {
    const QString verb = mode == ExportMode::move ? QStringLiteral("Movidas") : QStringLiteral("Copiadas");
    const QString written = QString::number(result.photos);
    // With no failures: "Copiadas 5 foto(s)."; with failures only the first two failure texts
    // follow, e.g. "Copiadas 4. Falhou 2. a: x b: y", while finish puts every failure into
    // lastError.
    if (result.failures.isEmpty()) return verb + QLatin1Char(' ') + written + QStringLiteral(" foto(s).");
    return verb + QLatin1Char(' ') + written + QStringLiteral(". Falhou ") +
           QString::number(result.failures.size()) + QStringLiteral(". ") +
           result.failures.mid(0, 2).join(QLatin1Char(' '));
}

void ExportCommands::finish(ExportMode mode, const QString& folder, bool openInLightroom,
                            const ExportResult& result) {
    LibraryModel& model = m_s.model;
    // Moved photos leave the model before isExporting is cleared.
    if (!result.moved.empty()) model.removeItems(result.moved);
    model.setIsExporting(false);
    // Any failure skips both the Lightroom step and the reveal, even when some files were written.
    if (!result.failures.isEmpty()) {
        model.setExportStatus(statusText(mode, result));
        model.setLastError(result.failures.join(QLatin1Char('\n')));
        Q_EMIT finished();
        return;
    }
    if (openInLightroom && !result.written.isEmpty()) {
        // The count stays in front of whatever the Lightroom step has to say.
        const QString count = statusText(mode, result);
        model.setExportStatus(count);
        // The Lightroom step answers later; the QPointer keeps the callback from touching a
        // destroyed object, and finished is emitted from the callback, not here.
        QPointer<ExportCommands> self(this);
        m_lightroom.openFolderInLightroom(folder, [self, count](const QString& text) {
            if (!self) return;
            self->m_s.model.setExportStatus(count + QLatin1Char(' ') + text);
            Q_EMIT self->finished();
        });
        return;
    }
    const QString status = statusText(mode, result);
    model.setExportStatus(status);
    // The reveal runs only when something was written; folderNotShown(folder) supplies the text
    // used when the files cannot be shown.
    if (!result.written.isEmpty())
        FileReveal::revealAfter(model, m_s.desktop, result.written, status,
                                FileReveal::folderNotShown(folder));
    Q_EMIT finished();
}

void ExportCommands::copyFileNames() {
    QStringList names;
    // Uses the export candidates, not an id list, unlike exportPreselection.
    for (const PhotoItem& p : m_s.model.exportCandidates()) names.append(FileUrl::lastPathComponent(p.url));
    if (names.isEmpty()) {
        m_s.model.setExportStatus(QStringLiteral("Nenhuma foto para copiar."));
        return;
    }
    m_s.desktop.setClipboardText(names.join(QLatin1Char('\n')));
    m_s.model.setExportStatus(QString::number(names.size()) + QStringLiteral(" nome(s) copiado(s)."));
}
