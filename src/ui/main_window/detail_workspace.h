#pragma once

// The detail area of the main window, right of the filter sidebar: from the
// model's state it shows the progress of reading a folder, the culling
// summary, the grid, the compare view, the loupe layout of the current photo,
// or an empty state (the welcome with "Abrir pasta…", an empty filter, or
// "Selecione uma foto", which selects the first visible photo while nothing
// is selected). Every choice comes from DetailWorkspacePresenter; the views
// of the culling subsystem are created in createView() only.
//
// A change of view mode closes the summary. A change of presentation
// discards the previous view; the loupe layout stays while only its photo
// changes. Main thread; the services outlive the area.

#include <QWidget>
#include <optional>

#include "ui/culling/culling_services.h"
#include "ui/main_window/detail_workspace_presenter.h"
#include "ui/workspace/workspace_services.h"

class LoupeWorkspace;
class QStackedLayout;

// The same services as the culling views (grid, compare, summary, lights-out) take them.
inline CullingServices cullingServices(const WorkspaceServices& s) {
    return {s.model, s.commands, s.desktop, s.thumbnailSource, s.thumbnailCache, s.previews};
}

class DetailWorkspace final : public QWidget {
    Q_OBJECT
  public:
    explicit DetailWorkspace(const WorkspaceServices& services, QWidget* parent = nullptr);

    DetailWorkspacePresenter::Content content() const { return m_content; }
    QWidget* currentView() const { return m_view; }
    // The loupe layout, while it is shown.
    LoupeWorkspace* loupeWorkspace() const;

    // Chooses the presentation again from the model; `rowsReplaced`: the
    // current photo's row is handed to the loupe layout even when its id is the
    // same.
    void refresh(bool rowsReplaced = false);

  private:
    QWidget* createView(DetailWorkspacePresenter::Content content);
    void onRowsChanged(const QList<int>& rows, RowChanges what);
    void selectFirstVisible();

    WorkspaceServices m_services;
    QStackedLayout* m_stack;
    QWidget* m_view = nullptr;
    DetailWorkspacePresenter::Content m_content = DetailWorkspacePresenter::Content::welcome;
    bool m_hasContent = false;
};
