#pragma once

// Folders and image files dropped on the main window. Only local files count:
// a drop that carries no local file (text, web addresses) is refused. Exactly
// one folder opens as the library's folder; any other list (several items,
// files, folders mixed with files) opens as a set of files, whose opening
// keeps only the supported images. Main thread.

#include <QUrl>
#include <vector>

class LibraryModel;
class QMimeData;

namespace DropImport {

// The local file URLs of the drop, in its order; other URLs are skipped.
std::vector<QUrl> localFiles(const QMimeData& data);

// Whether the window takes the drop: it carries at least one local file.
bool accepts(const QMimeData& data);

// Opens the dropped URLs: nothing for an empty list; one URL that is a
// directory as a folder; anything else as files.
void openDropped(LibraryModel& model, const std::vector<QUrl>& urls);

}  // namespace DropImport
