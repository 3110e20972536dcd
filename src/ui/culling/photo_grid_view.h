#pragma once

// The grid mode of the detail area: the options bar, the grid of the visible
// photos (or the "Nada para mostrar" placeholder when the options hide every
// photo), and the action bar with the count and the size slider, on the
// canvas. The thumbnail size is the preference "gridThumbSize", brought into
// the slider's range. Appearing repairs the selection so that it is one of
// the cells. Main thread.

#include <QWidget>

#include "ui/culling/culling_services.h"
#include "ui/culling/photo_grid.h"

class EmptyState;
class GridActionBar;
class GridOptionsBar;
class LibraryModel;
class QStackedWidget;

class PhotoGridView final : public QWidget {
    Q_OBJECT
  public:
    PhotoGridView(LibraryModel& model, ThumbnailSource& thumbnailSource, QWidget* parent = nullptr);
    // The grid whose cells open the photo's context menu.
    explicit PhotoGridView(const CullingServices& services, QWidget* parent = nullptr);

    PhotoGrid& grid() { return *m_grid; }
    GridOptionsBar& optionsBar() { return *m_options; }
    GridActionBar& actionBar() { return *m_actions; }
    bool showsPlaceholder() const;
    void setContextMenu(PhotoGrid::ContextMenu menu) { m_grid->setContextMenu(std::move(menu)); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();

    LibraryModel& m_model;
    GridOptionsBar* m_options;
    PhotoGrid* m_grid;
    EmptyState* m_empty;
    QStackedWidget* m_content;
    GridActionBar* m_actions;
};
