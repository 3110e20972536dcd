/*
 * Fills the detail area with a stacked layout holding a welcome widget and a placeholder, and
 * switches between them by what DetailPresenter derives from the model. The constructor and each
 * connected model or workspace-state signal call refresh(). Once setWorkspace hands the area to a
 * single workspace widget, refresh returns at once. The welcome and placeholder widgets are then
 * deleted and left null, so that early return is what keeps refresh from touching them.
 */
#include "ui/main_window/detail_host.h"

#include <QStackedLayout>

#include "library/library_model.h"
#include "library/workspace_state.h"
#include "ui/kit/brand_welcome.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/theme.h"

DetailHost::DetailHost(LibraryModel& model, std::function<void()> openFolder, QWidget* parent)
    : QWidget(parent), m_model(model) {
    Theme::setSurface(this, Surface::canvas);
    m_stack = new QStackedLayout(this);
    m_welcome = new BrandWelcome(false, DetailPresenter::welcomeMessage(model.lastError()),
                                 QStringLiteral("Abrir pasta…"), std::move(openFolder));
    m_placeholder = new EmptyState(QStringLiteral("photo"), QString(), QString());
    m_stack->addWidget(m_welcome);
    m_stack->addWidget(m_placeholder);

    for (auto signal : {&LibraryModel::itemsChanged, &LibraryModel::isReadingFolderChanged,
                        &LibraryModel::viewModeChanged, &LibraryModel::lastErrorChanged})
        connect(&model, signal, this, &DetailHost::refresh);
    connect(&model.workspace(), &WorkspaceState::showingSummaryChanged, this, &DetailHost::refresh);
    refresh();
}

void DetailHost::setWorkspace(QWidget* workspace) {
    // A second call replaces the previous workspace and deletes it.
    if (m_workspace) delete m_workspace;
    m_workspace = workspace;
    m_stack->addWidget(workspace);
    m_stack->setCurrentWidget(workspace);
    delete m_welcome;
    delete m_placeholder;
    m_welcome = nullptr;
    m_placeholder = nullptr;
}

void DetailHost::refresh() {
    if (m_workspace) return;
    using DetailPresenter::Content;
    const Content next = DetailPresenter::content(!m_model.items().empty(), m_model.isReadingFolder(),
                                                  m_model.workspace().showingSummary(), m_model.viewMode());
    // Marks change the rows often; the placeholders only follow the content.
    if (next == m_content && next != Content::welcome && m_stack->currentWidget() == m_placeholder) return;
    m_content = next;
    // The welcome message is set on every refresh, even when the content is unchanged, because the
    // last error can change while the content stays welcome.
    if (m_content == Content::welcome) {
        m_welcome->setMessage(DetailPresenter::welcomeMessage(m_model.lastError()));
        m_stack->setCurrentWidget(m_welcome);
        return;
    }
    // Welcome never reaches this point, so placeholder() is only asked for reading, loupe, grid,
    // compare or summary.
    const DetailPresenter::Placeholder p = DetailPresenter::placeholder(m_content);
    m_placeholder->setSymbol(p.symbol);
    m_placeholder->setTitle(p.title);
    m_placeholder->setDescription(p.description);
    m_stack->setCurrentWidget(m_placeholder);
}
