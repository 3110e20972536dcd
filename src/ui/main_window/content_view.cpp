/*
 * Assembles the main window's content: the toolbar, then the top strips over a row of the filter
 * sidebar and a detail area that later hosts a workspace widget. Refresh sets the strips' and
 * sidebar's visibility from the model's items and the workspace flags. The lights overlay follows
 * the lights level, and the shortcuts sheet opens and closes with the showingShortcuts flag. Both
 * sheets are created on demand and deleted on close. Drops of local files are accepted on enter
 * and move, and opened through a queued call.
 */
#include "ui/main_window/content_view.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>

#include "commands/library_commands.h"
#include "library/library_model.h"
#include "library/workspace_state.h"
#include "ui/culling/shortcut_rows.h"
#include "ui/culling/shortcuts_help_view.h"
#include "ui/kit/hairline.h"
#include "ui/kit/theme.h"
#include "ui/main_window/ai_preselect_sheet.h"
#include "ui/main_window/content_presenter.h"
#include "ui/main_window/drop_import.h"
#include "ui/main_window/filter_sidebar.h"
#include "ui/main_window/lights_overlay.h"
#include "ui/main_window/main_toolbar.h"
#include "ui/main_window/notice_strip.h"
#include "ui/main_window/progress_strip.h"

namespace {

constexpr int kSidebarWidth = 236;

}  // namespace

ContentView::ContentView(LibraryModel& model, LibraryCommands& commands, PersonAvatars* avatars, Hooks hooks,
                         QWidget* parent)
    : QWidget(parent), m_model(model) {
    Theme::setSurface(this, Surface::canvas);
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The toolbar's AI hook opens the sheet through this view, and the settings hook is passed
    // through unchanged.
    m_toolbar = new MainToolbar(model, commands, {[this] { openAIPreselect(); }, hooks.openSettings});
    column->addWidget(m_toolbar);

    auto* bodyWidget = new QWidget;
    auto* body = new QVBoxLayout(bodyWidget);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_strips = new QWidget;
    auto* strips = new QVBoxLayout(m_strips);
    strips->setContentsMargins(0, 0, 0, 0);
    strips->setSpacing(0);
    m_progress = new ProgressStrip(model);
    m_notices = new NoticeStrip(model, commands.folders());
    strips->addWidget(m_progress);
    strips->addWidget(m_notices);
    strips->addWidget(new Hairline(Qt::Horizontal));
    body->addWidget(m_strips);

    auto* workspaceRow = new QHBoxLayout;
    workspaceRow->setContentsMargins(0, 0, 0, 0);
    workspaceRow->setSpacing(0);
    m_sidebarColumn = new QWidget;
    auto* sidebarRow = new QHBoxLayout(m_sidebarColumn);
    sidebarRow->setContentsMargins(0, 0, 0, 0);
    sidebarRow->setSpacing(0);
    m_sidebar = new FilterSidebar(model, avatars);
    m_sidebar->setFixedWidth(kSidebarWidth);
    sidebarRow->addWidget(m_sidebar);
    // The sidebar and its vertical hairline share one column widget, so hiding the column hides
    // both.
    sidebarRow->addWidget(new Hairline(Qt::Vertical));
    workspaceRow->addWidget(m_sidebarColumn);
    m_detail = new QWidget;
    Theme::setSurface(m_detail, Surface::canvas);
    auto* detail = new QVBoxLayout(m_detail);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(0);
    // The detail area's stretch of 1 takes all the width the sidebar leaves.
    workspaceRow->addWidget(m_detail, 1);
    body->addLayout(workspaceRow, 1);
    column->addWidget(bodyWidget, 1);

    m_lights = new LightsOverlay(this);
    // The overlay is first sized over this view and covers the window again on each parent change
    // and show.
    m_lights->cover(this);  // the window, once this view is placed in one

    for (auto signal : {&LibraryModel::itemsChanged}) connect(&model, signal, this, &ContentView::refresh);
    WorkspaceState& workspace = model.workspace();
    connect(&workspace, &WorkspaceState::showsFilterBarChanged, this, &ContentView::refresh);
    connect(&workspace, &WorkspaceState::columnVisibilityChanged, this, &ContentView::refresh);
    connect(&workspace, &WorkspaceState::lightsLevelChanged, this, &ContentView::refreshLights);
    connect(&workspace, &WorkspaceState::showingShortcutsChanged, this, &ContentView::refreshShortcuts);
    // The first refresh calls set the layout and lights before any signal arrives.
    refresh();
    refreshLights();
}

ContentView::~ContentView() {
    // The monitor was installed on the application, so it is removed there before the view goes;
    // as a child of this view it is deleted with it.
    if (m_keyMonitor) qApp->removeEventFilter(m_keyMonitor);
    delete m_lights;  // a child of the window, which may outlive this view
}

void ContentView::refresh() {
    const bool hasPhotos = !m_model.items().empty();
    const WorkspaceState& workspace = m_model.workspace();
    m_strips->setVisible(ContentPresenter::showsTopStrips(workspace.showsFilterBar(), hasPhotos));
    m_sidebarColumn->setVisible(ContentPresenter::showsSidebar(workspace.columnVisibility(), hasPhotos));
}

bool ContentView::showsTopStrips() const {
    // isHidden reports the explicit hidden state, whether or not the view itself is shown yet.
    return !m_strips->isHidden();
}

bool ContentView::showsSidebar() const {
    return !m_sidebarColumn->isHidden();
}

bool ContentView::showsLightsOut() const {
    // Any level above zero counts as lights out.
    return m_lights->level() > 0;
}

QWidget* ContentView::lightsLayer() const {
    return m_lights;
}

void ContentView::refreshLights() {
    m_lights->setLevel(m_model.workspace().lightsLevel());
}

void ContentView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A reparent can change the window, so the overlay is moved to cover the new one.
    if (event->type() == QEvent::ParentChange) m_lights->cover(window());
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_lights->cover(window());
}

void ContentView::setLightsOutView(QWidget* view) {
    m_lights->setView(view);
}

void ContentView::setWorkspace(QWidget* workspace) {
    // The previous workspace is deleted before the new one is added (deleting null does nothing);
    // adding it to the detail layout reparents it to the detail area.
    delete m_workspace;
    m_workspace = workspace;
    m_detail->layout()->addWidget(workspace);
}

void ContentView::setKeyMonitor(QObject* monitor) {
    // The old monitor leaves the application's filters and is deleted before the new one is
    // installed. The new monitor must not be null, and parenting it to this view ties its life to
    // the view.
    if (m_keyMonitor) {
        qApp->removeEventFilter(m_keyMonitor);
        delete m_keyMonitor;
    }
    m_keyMonitor = monitor;
    monitor->setParent(this);
    qApp->installEventFilter(monitor);
}

void ContentView::openAIPreselect() {
    // Only one AI sheet opens at a time.
    if (m_aiSheet) return;
    m_aiSheet = new AIPreselectSheet(m_model, window());
    // The sheet deletes itself when it closes, and its parent is the window, so it is modal over
    // the whole window.
    m_aiSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_aiSheet->open();
}

void ContentView::refreshShortcuts() {
    WorkspaceState& workspace = m_model.workspace();
    if (!workspace.showingShortcuts()) {
        // A cleared flag closes the open sheet and opens nothing.
        if (m_shortcutsSheet) m_shortcutsSheet->close();
        return;
    }
    // A set flag with a sheet already open does nothing.
    if (m_shortcutsSheet) return;
    m_shortcutsSheet = new ShortcutsHelpView(cullingShortcutRows(), window());
    m_shortcutsSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_shortcutsSheet->setWindowModality(Qt::WindowModal);
    // Any close, Escape included, clears the workspace flag, which keeps the flag in step with the
    // sheet.
    connect(m_shortcutsSheet, &QDialog::finished, this,
            [this] { m_model.workspace().setShowingShortcuts(false); });
    m_shortcutsSheet->open();
}

void ContentView::dragEnterEvent(QDragEnterEvent* event) {
    // Enter and move use the same test, so a drag is accepted only while its data passes
    // DropImport::accepts.
    if (event->mimeData() && DropImport::accepts(*event->mimeData())) event->acceptProposedAction();
}

void ContentView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() && DropImport::accepts(*event->mimeData())) event->acceptProposedAction();
}

void ContentView::dropEvent(QDropEvent* event) {
    if (!event->mimeData()) return;
    std::vector<QUrl> urls = DropImport::localFiles(*event->mimeData());
    // A drop with no local files is left unaccepted.
    if (urls.empty()) return;
    // The URLs are moved into the queued call, so they outlive this event.
    event->acceptProposedAction();
    // The drop returns at once; the folder or the files open from the event loop.
    QMetaObject::invokeMethod(
        this, [this, urls = std::move(urls)] { DropImport::openDropped(m_model, urls); },
        Qt::QueuedConnection);
}
