/*
 * Builds the grid mode of the detail area as one column: options bar, hairline, a stack holding
 * either the grid or the empty-state placeholder, hairline, action bar. The photo list's insert,
 * remove and reset signals drive refresh, which picks the stack page and passes the row count to
 * the action bar. A change to the thumbnail-size preference reaches both the grid and the slider.
 */
#include "ui/culling/photo_grid_view.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "library/library_model.h"
#include "ui/culling/grid_action_bar.h"
#include "ui/culling/grid_options_bar.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/hairline.h"
#include "ui/kit/photo_list_model.h"
#include "ui/kit/preferences.h"
#include "ui/kit/theme.h"

// Delegates the whole layout to the other constructor, then adds the context menu that the
// services make for this view.
PhotoGridView::PhotoGridView(const CullingServices& services, QWidget* parent)
    : PhotoGridView(services.model, services.thumbnailSource, parent) {
    setContextMenu(services.photoMenu(this));
}

PhotoGridView::PhotoGridView(LibraryModel& model, ThumbnailSource& thumbnailSource, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setAttribute(Qt::WA_StyledBackground);
    Theme::setSurface(this, Surface::canvas);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_options = new GridOptionsBar(model);
    m_grid = new PhotoGrid(model, thumbnailSource);
    m_grid->setThumbSize(Preferences::shared().gridThumbSize());
    m_empty = new EmptyState(QStringLiteral("square.grid.3x3"), QStringLiteral("Nada para mostrar"),
                             QStringLiteral("Nenhuma foto passa pelas opções ligadas acima."));
    m_content = new QStackedWidget;
    m_content->addWidget(m_grid);
    m_content->addWidget(m_empty);
    m_actions = new GridActionBar(model);

    column->addWidget(m_options);
    column->addWidget(new Hairline(Qt::Horizontal));
    column->addWidget(m_content, 1);
    column->addWidget(new Hairline(Qt::Horizontal));
    column->addWidget(m_actions);

    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString& key) {
        // Only the grid thumbnail size key matters here; every other changed preference is
        // ignored.
        if (key != PreferenceKey::gridThumbSize) return;
        const double size = Preferences::shared().gridThumbSize();
        m_grid->setThumbSize(size);
        m_actions->setThumbSize(size);
    });
    PhotoListModel& list = m_grid->photoList();
    // Moves and data changes keep the row count, so only these three signals need to switch
    // between grid and placeholder.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&list, signal, this, &PhotoGridView::refresh);
    connect(&list, &QAbstractItemModel::modelReset, this, &PhotoGridView::refresh);
    // Runs once here so that the first page and the count match a list that already has rows
    // before any signal arrives.
    refresh();
}

bool PhotoGridView::showsPlaceholder() const {
    return m_content->currentWidget() == m_empty;
}

void PhotoGridView::refresh() {
    const int count = m_grid->photoList().rowCount();
    m_content->setCurrentWidget(count > 0 ? static_cast<QWidget*>(m_grid) : static_cast<QWidget*>(m_empty));
    m_actions->setCount(count);
}

void PhotoGridView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Repairs the library selection each time the view appears, after the base handling.
    m_model.repairSelection();
}
