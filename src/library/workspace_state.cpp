/*
 * Holds the window-level view settings as Qt properties. Every setter goes through assign, which
 * writes the field and emits that field's change signal only when the new value differs.
 */
#include "library/workspace_state.h"

namespace {

// Equality is by ==, so two optional loupe commands are equal when both are empty or their
// commands compare equal. `signal` is a pointer to a member signal, emitted on `state`.
template <class T, class Signal>
void assign(WorkspaceState* state, T& field, T value, Signal signal) {
    if (field == value) return;
    // The field is written before the signal, so slots that read the getter see the new value.
    field = std::move(value);
    Q_EMIT(state->*signal)();
}

}  // namespace

WorkspaceState::WorkspaceState(QObject* parent) : QObject(parent) {}

void WorkspaceState::setColumnVisibility(ColumnVisibility v) {
    assign(this, m_columnVisibility, v, &WorkspaceState::columnVisibilityChanged);
}
void WorkspaceState::setShowsAnalysisPanel(bool v) {
    assign(this, m_showsAnalysisPanel, v, &WorkspaceState::showsAnalysisPanelChanged);
}
void WorkspaceState::setShowsFilterBar(bool v) {
    assign(this, m_showsFilterBar, v, &WorkspaceState::showsFilterBarChanged);
}
void WorkspaceState::setShowsLoupeInfo(bool v) {
    assign(this, m_showsLoupeInfo, v, &WorkspaceState::showsLoupeInfoChanged);
}
void WorkspaceState::setLightsLevel(int v) {
    assign(this, m_lightsLevel, v, &WorkspaceState::lightsLevelChanged);
}
void WorkspaceState::setLoupeCommand(std::optional<LoupeCommand> v) {
    assign(this, m_loupeCommand, v, &WorkspaceState::loupeCommandChanged);
}
void WorkspaceState::setShowingShortcuts(bool v) {
    assign(this, m_showingShortcuts, v, &WorkspaceState::showingShortcutsChanged);
}
void WorkspaceState::setShowingSummary(bool v) {
    assign(this, m_showingSummary, v, &WorkspaceState::showingSummaryChanged);
}
