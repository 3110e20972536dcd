/*
 * Carries out the XMP command. writeXMPSidecars copies each item's path, rating and rejection into
 * plain Photo values on the main thread and sets isExporting. It then runs selectTargets and
 * writeSidecarsBatch on the worker, returning both in one Run. The completion clears isExporting
 * and turns the Run into the status, with all failures also joined into lastError. The two static
 * steps touch only files, never the model.
 */
#include "commands/xmp_commands.h"

#include <QFileInfo>

#include "commands/file_worker.h"
#include "commands/raw_companions.h"
#include "commands/xmp_sidecar.h"
#include "library/file_url.h"
#include "library/library_model.h"

XmpCommands::Selection XmpCommands::selectTargets(const std::vector<Photo>& photos) {
    Selection selection;
    for (const Photo& photo : photos) {
        // A RAW photo contributes just itself; any other photo contributes each of its RAW
        // companions.
        const QStringList files = LightroomHandoff::isRawFile(photo.path)
                                      ? QStringList{photo.path}
                                      : LightroomHandoff::rawCompanions(photo.path);
        for (const QString& file : files) {
            // The sidecar is checked first, so an unrated, unrejected file that already has a
            // sidecar still gets its rating set to 0. A file with neither is skipped.
            const bool hasSidecar = QFileInfo::exists(XMPSidecar::sidecarPath(file));
            if (photo.rating < 1 && !photo.isRejected && !hasSidecar) continue;
            // A DNG is counted only when it would otherwise have been written. For example, a
            // rated JPEG with one CR3 and one DNG companion gives one target and a dngCount of 1.
            if (QFileInfo(file).suffix().toLower() == QLatin1String("dng")) {
                ++selection.dngCount;
                continue;
            }
            selection.targets.push_back(Target{file, photo.rating, photo.isRejected});
        }
    }
    return selection;
}

XmpCommands::Outcome XmpCommands::writeSidecarsBatch(const std::vector<Target>& targets) {
    Outcome outcome;
    for (const Target& target : targets) {
        const Transfer<bool> written = XMPSidecar::write(target.rawPath, target.rating, target.isRejected);
        // Each failure's text is kept, and the batch goes on with the next target.
        if (!written.ok())
            outcome.failures.append(written.error());
        else if (written.value())
            ++outcome.created;
        else
            ++outcome.updated;
    }
    return outcome;
}

QString XmpCommands::statusText(const Outcome& outcome, int dngCount) {
    QString text = QStringLiteral("XMP: ") + QString::number(outcome.created) +
                   QStringLiteral(" criado(s), ") + QString::number(outcome.updated) +
                   QStringLiteral(" atualizado(s).");
    // Only the first failure's text appears in the status; lastError receives all of them.
    if (!outcome.failures.isEmpty())
        text += QStringLiteral(" Falhou ") + QString::number(outcome.failures.size()) + QStringLiteral(": ") +
                outcome.failures.front();
    if (dngCount > 0)
        text += QLatin1Char(' ') + QString::number(dngCount) + QStringLiteral(" DNG ignorado(s).");
    return text + QStringLiteral(" No Lightroom: Metadados → Ler metadados dos arquivos.");
}

qint64 XmpCommands::ratedCount() const {
    return m_s.model.filterCounts().rated;
}

qint64 XmpCommands::rejectedCount() const {
    return m_s.model.filterCounts().rejected;
}

void XmpCommands::writeXMPSidecars() {
    LibraryModel& model = m_s.model;
    // Returns at once while isExporting is set, so this run never overlaps another that holds the
    // flag.
    if (model.isExporting()) return;
    std::vector<Photo> photos;
    photos.reserve(model.items().size());
    for (const PhotoItem& p : model.items())
        photos.push_back(Photo{FileUrl::path(p.url), p.rating, p.isRejected});
    model.setIsExporting(true);
    struct Run {
        Selection selection;
        Outcome outcome;
    };
    m_s.worker.run(
        [photos = std::move(photos)] {
            LightroomHandoff::forgetListings();  // sidecars made or renamed since the last listing count
            Run run;
            run.selection = selectTargets(photos);
            run.outcome = writeSidecarsBatch(run.selection.targets);
            return run;
        },
        [&model](std::optional<Run> run) {
            model.setIsExporting(false);
            if (!run) {
                model.setExportStatus(CommandServices::unexpectedFailure());
                return;
            }
            // With no target, the message only tells "only DNG files" apart from "nothing marked";
            // no counts are shown.
            if (run->selection.targets.empty()) {
                model.setExportStatus(
                    run->selection.dngCount > 0
                        ? QStringLiteral(
                              "Só há DNG marcados: o Lightroom lê a nota de dentro do DNG — use o botão "
                              "Lightroom.")
                        : QStringLiteral(
                              "Nenhum RAW com estrelas ou rejeitado. O Lightroom não lê .xmp de JPEG — "
                              "use o botão Lightroom."));
                return;
            }
            if (!run->outcome.failures.isEmpty())
                model.setLastError(run->outcome.failures.join(QLatin1Char('\n')));
            model.setExportStatus(statusText(run->outcome, run->selection.dngCount));
        });
}
