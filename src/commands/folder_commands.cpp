/*
 * Runs the folder-level and layout commands on the main thread through the shared command
 * services. Choosing a folder and opening a recent one both end in a queued
 * LibraryModel::openFolder, so the model reloads only after the calling command has returned.
 * Resetting marks collects the ids of marked photos, asks the desktop for confirmation, erases
 * them and flushes the session. The light and panel switches only change WorkspaceState values.
 * Status reaches the window through the model's export status and last error.
 */
#include "commands/folder_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>

#include "library/file_url.h"
#include "library/library_model.h"
#include "library/workspace_state.h"
#include "platform/desktop/desktop.h"

namespace {

// A photo counts as marked when its marks differ from the default ones; hasAnyMarks and resetMarks
// share this test, so what one reports the other erases.
bool hasMarks(const PhotoItem& p) {
    return !PhotoMarks::of(p).isDefault();
}

// The model is captured by reference, so it must outlive the queued call; the URL is captured by
// value.
void openLater(LibraryModel& model, const QUrl& folder) {
    QMetaObject::invokeMethod(
        &model, [&model, folder] { model.openFolder(folder); }, Qt::QueuedConnection);
}

}  // namespace

void FolderCommands::chooseFolder() {
    FolderPanel panel;
    panel.message = QStringLiteral("Escolha uma pasta com JPEG ou RAW para triagem.");
    panel.directory =
        panelDirectory(m_s.model.recentFolders(),
                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath());
    // A cancelled panel gives no value, and an empty path is treated the same way: nothing is
    // opened and no status changes.
    const std::optional<QString> folder = m_s.desktop.chooseFolder(panel);
    if (!folder || folder->isEmpty()) return;
    openLater(m_s.model, QUrl::fromLocalFile(*folder));
}

QString FolderCommands::panelDirectory(const QList<QUrl>& recentFolders, const QString& pictures,
                                       const QString& home) {
    // Only the newest recent folder is tried. cdUp fails when there is no parent or the parent is
    // gone, and the code then falls back. For example, /photos/trip/day1 opens the panel at
    // /photos/trip.
    if (!recentFolders.isEmpty()) {
        QDir above(FileUrl::path(recentFolders.front()));
        if (above.cdUp()) return above.absolutePath();
    }
    // Pictures is used only when it names an existing folder, and an empty string is skipped
    // before the file system is asked; home is returned unchecked.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return QDir(pictures).absolutePath();
    return home;
}

void FolderCommands::openRecentFolder(const QUrl& folder) {
    // A missing folder is reported through lastError, and the recent list is reloaded with
    // loadRecentFolders instead of being edited here.
    if (!QFileInfo::exists(FileUrl::path(folder))) {
        m_s.model.setLastError(QStringLiteral("A pasta ") + FileUrl::lastPathComponent(folder) +
                               QStringLiteral(" não existe mais (disco desligado?)."));
        m_s.model.setRecentFolders(LibraryModel::loadRecentFolders());
        return;
    }
    openLater(m_s.model, folder);
}

bool FolderCommands::hasAnyMarks() const {
    const auto& items = m_s.model.items();
    return std::any_of(items.begin(), items.end(), hasMarks);
}

void FolderCommands::resetMarks() {
    LibraryModel& model = m_s.model;
    // The ids are gathered first, so the dialog can state their count and eraseMarks gets exactly
    // the set that was counted.
    QSet<QUuid> marked;
    for (const PhotoItem& p : model.items())
        if (hasMarks(p)) marked.insert(p.id);
    const QString n = QString::number(marked.size());
    // With nothing marked no dialog is shown, but the restored-session count is still set to 0, as
    // after a real erase.
    if (marked.isEmpty()) {
        model.setRestoredSessionCount(0);
        model.setExportStatus(QStringLiteral("Esta pasta não tem marcas para apagar."));
        return;
    }
    Alert alert;
    alert.warning = true;
    alert.message = QStringLiteral("Começar a triagem do zero?");
    alert.informativeText = QStringLiteral("Apaga as marcas de ") + n +
                            QStringLiteral(
                                " foto(s) desta pasta: pré-seleção, pré-seleção da IA, estrelas, "
                                "rejeitadas e cores. As fotos não são alteradas. Dá para desfazer "
                                "com Ctrl+Z enquanto a pasta estiver aberta.");
    alert.firstButton = QStringLiteral("Apagar marcas");
    alert.secondButton = QStringLiteral("Cancelar");
    // Cancelling leaves the marks, filter and session untouched.
    if (!m_s.desktop.confirm(alert)) return;
    model.eraseMarks(marked);
    model.setRestoredSessionCount(0);
    model.setPreselectStatus(std::nullopt);
    // Filters that select by marks would show no photos once every mark is gone, so they fall back
    // to all photos; other filters are kept.
    const PhotoFilter filter = model.filter();
    if (filter == PhotoFilter::picked || filter == PhotoFilter::aiPicked || filter == PhotoFilter::rated ||
        filter == PhotoFilter::rejected)
        model.setFilter(PhotoFilter::all);
    // The session is written at once, so the erased state is on disk right after the confirmation.
    model.flushSession();
    model.setExportStatus(QStringLiteral("Marcas apagadas (") + n +
                          QStringLiteral(" foto(s)). Ctrl+Z desfaz."));
}

void FolderCommands::cycleLights() {
    WorkspaceState& workspace = m_s.model.workspace();
    // Cycles 0, 1, 2, 0. A stored value outside that range comes back into it; for example, 5
    // gives (5+1)%3 = 0.
    workspace.setLightsLevel((workspace.lightsLevel() + 1) % 3);
}

void FolderCommands::togglePanels() {
    WorkspaceState& model = m_s.model.workspace();
    // Only the fully collapsed state (detail column alone, no analysis panel) expands, and
    // expanding also shows the filter bar. Any other state collapses the sidebar and analysis
    // panel but leaves the filter bar as it is.
    if (model.columnVisibility() == ColumnVisibility::detailOnly && !model.showsAnalysisPanel()) {
        model.setColumnVisibility(ColumnVisibility::all);
        model.setShowsAnalysisPanel(true);
        model.setShowsFilterBar(true);
        return;
    }
    model.setColumnVisibility(ColumnVisibility::detailOnly);
    model.setShowsAnalysisPanel(false);
}

void FolderCommands::toggleAllPanels() {
    WorkspaceState& model = m_s.model.workspace();
    // One visible part is enough to hide all three, and all three are shown only when all are
    // hidden, so this switch never leaves a mixed state.
    const bool anyShown = model.columnVisibility() != ColumnVisibility::detailOnly ||
                          model.showsAnalysisPanel() || model.showsFilterBar();
    model.setColumnVisibility(anyShown ? ColumnVisibility::detailOnly : ColumnVisibility::all);
    model.setShowsAnalysisPanel(!anyShown);
    model.setShowsFilterBar(!anyShown);
}
