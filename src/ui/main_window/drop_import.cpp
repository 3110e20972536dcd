/*
 * Turns a drop into the local file URLs it carries and opens them in the model.
 */
#include "ui/main_window/drop_import.h"

#include <QFileInfo>
#include <QMimeData>

#include "library/library_model.h"

namespace DropImport {

std::vector<QUrl> localFiles(const QMimeData& data) {
    std::vector<QUrl> out;
    if (!data.hasUrls()) return out;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) out.push_back(url);
    return out;
}

bool accepts(const QMimeData& data) {
    return !localFiles(data).empty();
}

void openDropped(LibraryModel& model, const std::vector<QUrl>& urls) {
    if (urls.empty()) return;
    // A single file, or several folders, go to openFiles.
    if (urls.size() == 1 && QFileInfo(urls.front().toLocalFile()).isDir()) {
        model.openFolder(urls.front());
        return;
    }
    model.openFiles(urls);
}

}  // namespace DropImport
