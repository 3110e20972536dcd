#pragma once

// Showing in the file manager what a command wrote or the user asked to see,
// and, when the file manager could not show it, saying so with its path in
// the export status instead of leaving the user to look for a window that
// never opened. Main thread.

#include <QString>
#include <QStringList>

class Desktop;
class LibraryModel;

namespace FileReveal {

// The sentences that say the folder, or the file, at `path` could not be shown.
QString folderNotShown(const QString& path);
QString fileNotShown(const QString& path);

// Shows `paths` after a command set `status` as the export status; when they
// could not be shown, `notShown` follows that status as a sentence of its
// own, unless another status took its place meanwhile.
void revealAfter(LibraryModel& model, Desktop& desktop, const QStringList& paths, const QString& status,
                 const QString& notShown);
// Shows `paths` for a command that reports nothing else; when they could not
// be shown, `notShown` becomes the export status.
void reveal(LibraryModel& model, Desktop& desktop, const QStringList& paths, const QString& notShown);

}  // namespace FileReveal
