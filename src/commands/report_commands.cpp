/*
 * Builds the CSV report of every library photo and saves it through the save panel. saveReport
 * returns early on an empty library or a cancelled panel, and remembers the chosen folder. It then
 * sorts a copy of the items and renders the CSV before handing only the atomic write to the
 * worker. The completion, holding the model and desktop by reference, sets the export status and
 * on success asks FileReveal to show the file.
 */
#include "commands/report_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "commands/csv_report.h"
#include "commands/file_reveal.h"
#include "commands/file_worker.h"
#include "commands/folder_commands.h"
#include "library/library_model.h"
#include "library/photo_order.h"
#include "platform/desktop/desktop.h"
#include "settings/atomic_file.h"

void ReportCommands::saveReport() {
    LibraryModel& model = m_s.model;
    if (model.items().empty()) return;
    SavePanel panel;
    panel.message = QStringLiteral("Relatório com score, problemas, estrelas e pré-seleção de cada foto.");
    panel.suggestedName =
        model.folderName().value_or(QStringLiteral("Vantelio")) + QStringLiteral(" - triagem.csv");
    panel.nameFilter = QStringLiteral("CSV (*.csv)");
    panel.defaultSuffix = QStringLiteral("csv");
    panel.directory =
        panelDirectory(m_lastFolder, model.recentFolders(),
                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath());
    const std::optional<QString> path = m_s.desktop.chooseSaveFile(panel);
    // A panel that returns an empty path counts as cancelled, like no path, and m_lastFolder is
    // left as it was.
    if (!path || path->isEmpty()) return;
    m_lastFolder = QFileInfo(*path).absolutePath();
    std::vector<PhotoItem> photos = model.items();
    // stable_sort keeps the model's order among photos that compare equal under
    // byCaptureDateThenName.
    std::stable_sort(photos.begin(), photos.end(), byCaptureDateThenName);
    const QByteArray bytes = Report::csv(photos, Report::groupMap(model.groups()));
    Desktop& desktop = m_s.desktop;
    m_s.worker.run(
        [target = *path, bytes] { return writeFileAtomically(target, bytes); },
        [&model, &desktop, target = *path](std::optional<std::optional<QString>> error) {
            if (!error) {
                model.setExportStatus(CommandServices::unexpectedFailure());
            } else if (*error) {
                model.setExportStatus(QStringLiteral("Não foi possível salvar o relatório: ") + **error);
            } else {
                const QString status = QStringLiteral("Relatório salvo: ") + QFileInfo(target).fileName();
                model.setExportStatus(status);
                FileReveal::revealAfter(model, desktop, {target}, status, FileReveal::fileNotShown(target));
            }
        });
}

QString ReportCommands::panelDirectory(const std::optional<QString>& lastFolder,
                                       const QList<QUrl>& recentFolders, const QString& pictures,
                                       const QString& home) {
    // A remembered folder that is no longer a directory falls through to the folder panel's choice
    // among the other three.
    if (lastFolder && QFileInfo(*lastFolder).isDir()) return *lastFolder;
    return FolderCommands::panelDirectory(recentFolders, pictures, home);
}
