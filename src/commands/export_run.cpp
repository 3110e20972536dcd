#include "commands/export_run.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "commands/file_transfer.h"
#include "commands/raw_companions.h"

ExportResult runExport(const ExportRequest& request, const std::atomic<bool>* cancelled,
                       const std::function<void(qsizetype, qsizetype)>& progress) {
    ExportResult result;
    QSet<QString> handled;
    const qsizetype total = static_cast<qsizetype>(request.photos.size());
    qsizetype done = 0;
    for (const ExportPhoto& photo : request.photos) {
        QStringList files{photo.path};
        if (request.includeRawPairs) files.append(LightroomHandoff::rawCompanions(photo.path));
        for (const QString& file : files) {
            if (cancelled && cancelled->load()) return result;
            const QString key = QDir::cleanPath(file);
            if (handled.contains(key)) continue;
            handled.insert(key);
            const bool isOwnFile = file == photo.path;
            const Transfer<QString> outcome =
                FileTransfer::exportToFolder(file, request.folder, request.mode);
            if (outcome.ok()) {
                result.written.append(outcome.value());
                if (request.mode == ExportMode::move && isOwnFile) result.moved.push_back(photo.id);
                continue;
            }
            result.failures.append(QFileInfo(file).fileName() + QStringLiteral(": ") + outcome.error());
            if (request.mode == ExportMode::move && isOwnFile) break;  // the companions stay with the photo
        }
        ++done;
        if (progress) progress(done, total);
    }
    return result;
}
