/*
 * Assembles the loupe view: the photo loupe above a strip holding the filmstrip and action bar,
 * with the verdict panel on the right, all sharing one FocusedFace. setItem passes the new item to
 * the loupe, action bar and verdict panel and refreshes the group note. A single-shot timer
 * prefetches neighbouring photos kPrefetchDelayMs after a photo is shown, and it restarts only
 * when the photo changes. Workspace-state signals drive the loupe command, the info overlay and
 * which panels show; group changes redo the note, and settings changes redo the loupe's minimum
 * size.
 */
#include "ui/workspace/loupe_workspace.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "library/library_model.h"
#include "library/workspace_state.h"
#include "settings/analysis_store.h"
#include "ui/kit/hairline.h"
#include "ui/workspace/filmstrip.h"
#include "ui/workspace/focused_face.h"
#include "ui/workspace/group_texts.h"
#include "ui/workspace/loupe_action_bar.h"
#include "ui/workspace/photo_loupe.h"
#include "ui/workspace/verdict_panel.h"

LoupeWorkspace::LoupeWorkspace(const WorkspaceServices& services, const PhotoItem& item, QWidget* parent)
    : QWidget(parent), m_services(services), m_item(item), m_focus(new FocusedFace(this)) {
    LibraryModel& model = services.model;
    WorkspaceState& state = model.workspace();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    m_loupe = new PhotoLoupe(services, *m_focus, item, state.loupeCommand(), this);
    m_loupe->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Stretch 1: the loupe takes all the spare height above the strips.
    left->addWidget(m_loupe, 1);
    m_strips = new QWidget(this);
    auto* strips = new QVBoxLayout(m_strips);
    strips->setContentsMargins(0, 0, 0, 0);
    strips->setSpacing(0);
    strips->addWidget(new Hairline(Qt::Horizontal, m_strips));
    m_filmstrip = new Filmstrip(services, m_strips);
    strips->addWidget(m_filmstrip);
    strips->addWidget(new Hairline(Qt::Horizontal, m_strips));
    m_actionBar = new LoupeActionBar(
        model, item, {ColorLabel::red, ColorLabel::yellow, ColorLabel::green, ColorLabel::blue}, m_strips);
    strips->addWidget(m_actionBar);
    left->addWidget(m_strips);
    // The left column takes the spare width; the side panel gets no stretch.
    row->addLayout(left, 1);

    m_side = new QWidget(this);
    auto* side = new QHBoxLayout(m_side);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    side->addWidget(new Hairline(Qt::Vertical, m_side));
    m_verdict = new VerdictPanel(services, *m_focus, item, m_side);
    side->addWidget(m_verdict);
    row->addWidget(m_side);

    m_prefetch.setSingleShot(true);
    m_prefetch.setInterval(kPrefetchDelayMs);
    // Reads m_item when the timer fires, so the prefetch is for the photo current at that moment.
    connect(&m_prefetch, &QTimer::timeout, this, [this] { m_services.model.prefetchNeighbours(m_item.id); });

    connect(&state, &WorkspaceState::loupeCommandChanged, this,
            [this, &state] { m_loupe->setCommand(state.loupeCommand()); });
    connect(&state, &WorkspaceState::showsLoupeInfoChanged, this,
            [this, &state] { m_loupe->setShowsInfo(state.showsLoupeInfo()); });
    connect(&state, &WorkspaceState::showsAnalysisPanelChanged, this, &LoupeWorkspace::refreshPanels);
    connect(&state, &WorkspaceState::showsFilterBarChanged, this, &LoupeWorkspace::refreshPanels);
    connect(&model, &LibraryModel::groupsChanged, this, &LoupeWorkspace::refreshGroupNote);
    connect(&AnalysisStore::shared(), &AnalysisStore::settingsChanged, this,
            &LoupeWorkspace::refreshMinimumSize);

    // The initial values are pulled here because the connections only report later changes.
    m_loupe->setShowsInfo(state.showsLoupeInfo());
    refreshGroupNote();
    refreshPanels();
    refreshMinimumSize();
    m_prefetch.start();
}

void LoupeWorkspace::setItem(const PhotoItem& item, RowChanges changed) {
    // Compared before m_item is overwritten.
    const bool otherPhoto = item.id != m_item.id;
    m_item = item;
    m_loupe->setItem(item, changed);
    m_actionBar->setItem(item);
    m_verdict->setItem(item, changed);
    refreshGroupNote();
    if (otherPhoto) m_prefetch.start();  // restarting cancels the pending prefetch
}

void LoupeWorkspace::refreshPanels() {
    const WorkspaceState& state = m_services.model.workspace();
    // Each container is shown or hidden by its own workspace flag.
    m_side->setVisible(state.showsAnalysisPanel());
    m_strips->setVisible(state.showsFilterBar());
}

void LoupeWorkspace::refreshGroupNote() {
    // The note comes from the item and the model's group for its id.
    m_loupe->setGroupNote(GroupTexts::loupeNote(m_item, m_services.model.group(m_item.id)));
}

void LoupeWorkspace::refreshMinimumSize() {
    const UISettings& ui = AnalysisStore::shared().settings().ui;
    // Non-finite or non-positive settings become 0; others are rounded up, so 600.2 gives 601.
    const auto side = [](double v) { return std::isfinite(v) && v > 0 ? static_cast<int>(std::ceil(v)) : 0; };
    m_loupe->setMinimumRoom(QSize(side(ui.loupeMinWidth), side(ui.loupeMinHeight)));
}
