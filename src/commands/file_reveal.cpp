/*
 * Builds the pt-BR sentences that say a folder or file could not be shown, and asks the desktop to
 * reveal paths. A failure is reported later, in the library model's export status, from the reveal
 * callback. A QPointer guards that callback, so a model destroyed meanwhile is skipped.
 */
#include "commands/file_reveal.h"

#include <QDir>
#include <QPointer>

#include "library/library_model.h"
#include "platform/desktop/desktop.h"

namespace FileReveal {

QString folderNotShown(const QString& path) {
    return QStringLiteral("Não foi possível mostrar a pasta no gerenciador de arquivos. Ela está em ") +
           QDir::toNativeSeparators(path);
}

QString fileNotShown(const QString& path) {
    return QStringLiteral("Não foi possível mostrar o arquivo no gerenciador de arquivos. Ele está em ") +
           QDir::toNativeSeparators(path);
}

void revealAfter(LibraryModel& model, Desktop& desktop, const QStringList& paths, const QString& status,
                 const QString& notShown) {
    desktop.revealItems(paths, [model = QPointer<LibraryModel>(&model), status, notShown](bool shown) {
        // Appends only while the status it follows is still current; a newer status stays
        // untouched.
        if (shown || !model || model->exportStatus() != status) return;
        // "Done." gets " " before notShown, "Done" gets ". ", so notShown stands as its own
        // sentence.
        const bool sentence = status.endsWith(QLatin1Char('.'));
        model->setExportStatus(status + (sentence ? QStringLiteral(" ") : QStringLiteral(". ")) + notShown);
    });
}

void reveal(LibraryModel& model, Desktop& desktop, const QStringList& paths, const QString& notShown) {
    desktop.revealItems(paths, [model = QPointer<LibraryModel>(&model), notShown](bool shown) {
        if (!shown && model) model->setExportStatus(notShown);
    });
}

}  // namespace FileReveal
