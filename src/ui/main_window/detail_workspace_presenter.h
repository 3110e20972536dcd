#pragma once

// What fills the detail area, from the model's state: the folder-reading
// progress, the summary, the grid, the compare view, the loupe layout or one
// of three empty states. Pure functions; main thread.

#include <QString>
#include <QUuid>
#include <optional>

#include "analysis/photo_filter.h"
#include "library/library_model_types.h"

namespace DetailWorkspacePresenter {

enum class Content { readingFolder, summary, grid, compare, loupe, welcome, filterEmpty, selectPhoto };

struct State {
    bool isReadingFolder = false;
    bool showingSummary = false;
    bool hasItems = false;
    DetailMode viewMode = DetailMode::loupe;
    bool hasFilteredItems = false;
    bool hasCurrentItem = false;
};

Content content(const State& state);

// The welcome message: the model's error text when there is one.
QString welcomeMessage(const std::optional<QString>& lastError);
inline QString welcomeAction() {
    return QStringLiteral("Abrir pasta…");
}
inline QString readingFolderText() {
    return QStringLiteral("Lendo pasta…");
}

// "Nenhuma foto neste filtro" with the filter's title in the description.
QString filterEmptyTitle();
QString filterEmptyDescription(PhotoFilter filter);
QString selectPhotoTitle();
QString selectPhotoDescription();

}  // namespace DetailWorkspacePresenter
