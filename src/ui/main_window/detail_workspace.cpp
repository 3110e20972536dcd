/*
 * Owns the single view that fills the detail area and swaps it when DetailWorkspacePresenter's
 * choice changes. Model and workspace-state signals all end in refresh(). refresh() gathers the
 * model's flags into a State, asks the presenter for a Content, and then either updates the
 * current view in place or discards it and builds a new one through createView(). Row-level
 * changes reach only the loupe layout, through onRowsChanged. m_content and m_view always change
 * together, which is what lets loupeWorkspace() and the in-place updates cast m_view to its
 * concrete type.
 */
#include "ui/main_window/detail_workspace.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "commands/library_commands.h"
#include "library/library_model.h"
#include "library/workspace_state.h"
#include "ui/culling/compare_view.h"
#include "ui/culling/photo_grid_view.h"
#include "ui/culling/summary_view.h"
#include "ui/kit/brand_welcome.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/spinner.h"
#include "ui/kit/theme.h"
#include "ui/workspace/loupe_workspace.h"

using Content = DetailWorkspacePresenter::Content;

namespace {

// Builds the folder-reading view: a spinner and a secondary callout label, centred between two
// equal stretches.
QWidget* readingFolder() {
    auto* area = new QWidget;
    auto* column = new QVBoxLayout(area);
    column->addStretch(1);
    auto* spinner = new Spinner(area);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = new QLabel(DetailWorkspacePresenter::readingFolderText(), area);
    Theme::setTextStyle(label, TextStyle::callout);
    Theme::setTone(label, TextTone::secondary);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return area;
}

}  // namespace

DetailWorkspace::DetailWorkspace(const WorkspaceServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_stack(new QStackedLayout(this)) {
    Theme::setSurface(this, Surface::canvas);
    setAttribute(Qt::WA_StyledBackground);
    LibraryModel& model = services.model;
    WorkspaceState& state = model.workspace();
    for (auto signal : {&LibraryModel::isReadingFolderChanged, &LibraryModel::lastErrorChanged,
                        &LibraryModel::filterChanged, &LibraryModel::selectedPersonIDChanged,
                        &LibraryModel::selectionChanged, &LibraryModel::visibleRowsChanged})
        connect(&model, signal, this, [this] { refresh(); });
    // Replaced or moved rows: the current photo's row is taken afresh.
    for (auto signal : {&LibraryModel::rowsReset, &LibraryModel::rowOrderChanged})
        connect(&model, signal, this, [this] { refresh(true); });
    connect(&model, &LibraryModel::rowsChanged, this, &DetailWorkspace::onRowsChanged);
    connect(&state, &WorkspaceState::showingSummaryChanged, this, [this] { refresh(); });
    // The summary is closed before refresh() runs, so the new mode is chosen without
    // showingSummary still set.
    connect(&model, &LibraryModel::viewModeChanged, this, [this, &state] {
        state.setShowingSummary(false);
        refresh();
    });
    refresh();
}

LoupeWorkspace* DetailWorkspace::loupeWorkspace() const {
    return m_content == Content::loupe ? static_cast<LoupeWorkspace*>(m_view) : nullptr;
}

void DetailWorkspace::refresh(bool rowsReplaced) {
    LibraryModel& model = m_services.model;
    const PhotoItem* current = model.currentItem();
    DetailWorkspacePresenter::State state;
    state.isReadingFolder = model.isReadingFolder();
    state.showingSummary = model.workspace().showingSummary();
    state.hasItems = model.rowCount() > 0;
    state.viewMode = model.viewMode();
    state.hasFilteredItems = !model.filteredRows().empty();
    state.hasCurrentItem = current != nullptr;
    const Content content = DetailWorkspacePresenter::content(state);

    // m_hasContent makes the first call always build a view, even though m_content starts as
    // welcome.
    if (m_hasContent && content == m_content) {
        // The same presentation: the loupe follows the current photo; the
        // welcome follows the error text; the empty filter names the filter.
        if (content == Content::loupe && (rowsReplaced || loupeWorkspace()->item().id != current->id))
            loupeWorkspace()->setItem(*current);
        if (content == Content::welcome)
            static_cast<BrandWelcome*>(m_view)->setMessage(
                DetailWorkspacePresenter::welcomeMessage(model.lastError()));
        if (content == Content::filterEmpty)
            static_cast<EmptyState*>(m_view)->setDescription(
                DetailWorkspacePresenter::filterEmptyDescription(model.filter()));
        return;
    }
    // The old view is taken out of the stack and hidden at once but destroyed later from the event
    // loop, which lets any call still running in it finish first.
    if (m_view) {
        m_stack->removeWidget(m_view);
        m_view->hide();
        m_view->deleteLater();
    }
    m_content = content;
    m_hasContent = true;
    m_view = createView(content);
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_view);
    // Selecting the first photo is posted rather than done here, so it runs after this refresh
    // returns, and any refresh it causes starts afresh instead of inside this one.
    if (content == Content::selectPhoto) QTimer::singleShot(0, this, &DetailWorkspace::selectFirstVisible);
}

QWidget* DetailWorkspace::createView(Content content) {
    LibraryModel& model = m_services.model;
    switch (content) {
        case Content::readingFolder:
            return readingFolder();
        case Content::loupe:
            // Reached only for loupe, which the presenter picks only when there is a current item.
            return new LoupeWorkspace(m_services, *model.currentItem());
        case Content::welcome: {
            LibraryCommands& commands = m_services.commands;
            return new BrandWelcome(false, DetailWorkspacePresenter::welcomeMessage(model.lastError()),
                                    DetailWorkspacePresenter::welcomeAction(),
                                    [&commands] { commands.folders().chooseFolder(); });
        }
        case Content::filterEmpty:
            return new EmptyState(QStringLiteral("line.3.horizontal.decrease.circle"),
                                  DetailWorkspacePresenter::filterEmptyTitle(),
                                  DetailWorkspacePresenter::filterEmptyDescription(model.filter()));
        case Content::selectPhoto:
            return new EmptyState(QStringLiteral("photo"), DetailWorkspacePresenter::selectPhotoTitle(),
                                  DetailWorkspacePresenter::selectPhotoDescription());
        case Content::grid:
            return new PhotoGridView(cullingServices(m_services));
        case Content::compare:
            return new CompareView(cullingServices(m_services));
        case Content::summary:
            return new SummaryView(cullingServices(m_services));
    }
    // Reached only for a value outside the listed Contents; the empty widget keeps the stack from
    // being left empty.
    return new QWidget;
}

void DetailWorkspace::onRowsChanged(const QList<int>& rows, RowChanges what) {
    LibraryModel& model = m_services.model;
    const PhotoItem* current = model.currentItem();
    // Only the loupe layout takes row changes, and only when the current photo's row is among the
    // changed rows; what changed is passed along.
    if (m_content == Content::loupe && current) {
        const auto row = model.row(current->id);
        if (row && rows.contains(*row)) loupeWorkspace()->setItem(*current, what);
    }
}

void DetailWorkspace::selectFirstVisible() {
    // The content may have changed between posting this call and running it; in that case there is
    // nothing to select.
    if (m_content != Content::selectPhoto) return;
    m_services.model.settleSelection(SelectionKeep::whenSet);
}
