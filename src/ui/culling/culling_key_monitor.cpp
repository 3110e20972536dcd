/*
 * Runs culling keys for one window through an application-wide event filter. eventFilter picks one
 * delivery of each key press. handleKeyDown builds the window gates and a snapshot of the model,
 * asks CullingKeyDispatcher for a command, and consumes the event only when the command is
 * handled. perform then applies that command to the model, its workspace or the folder commands.
 * The model is held through a QPointer, so its loss is seen as a closed gate rather than
 * dereferenced.
 */
#include "ui/culling/culling_key_monitor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "commands/folder_commands.h"
#include "library/library_model.h"
#include "library/workspace_state.h"

namespace {

using Action = CullingCommand::Action;

// The marking keys' pattern: the next photo is asked for before the marks
// change, the selection's marks change, then the next photo is selected.
template <class Mark>
void markSelection(LibraryModel& model, bool advance, Mark mark) {
    // The next photo is taken while the selection still has its old marks; setSelection runs only
    // when the model offers one.
    const std::optional<QUuid> next = model.nextAfterMark(advance);
    mark(model.selectedIDs());
    if (next) model.setSelection(next);
}

}  // namespace

CullingKeyMonitor::CullingKeyMonitor(LibraryModel& model, FolderCommands& folders, QObject* parent)
    : QObject(parent), m_model(&model), m_folders(folders) {
    // Every key press of the application reaches eventFilter from here until the destructor
    // removes the filter.
    qApp->installEventFilter(this);
}

CullingKeyMonitor::~CullingKeyMonitor() {
    qApp->removeEventFilter(this);
}

bool CullingKeyMonitor::editsText(const QWidget* widget) {
    if (!widget) return false;
    // Read-only text controls do not count as editing, so culling keys still act while one has
    // focus.
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
    // A combo box edits text only when it is editable.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return false;
}

QWidget* CullingKeyMonitor::monitoredWindow() const {
    const auto* owner = qobject_cast<const QWidget*>(parent());
    // The parent must be a widget; a plain QObject parent, or none, gives no window and closes the
    // monitorInWindow gate.
    return owner ? owner->window() : nullptr;
}

CullingGates CullingKeyMonitor::gatesFor(QWidget* receiver) const {
    CullingGates gates;
    QWidget* window = monitoredWindow();
    gates.hasModel = !m_model.isNull();
    gates.monitorInWindow = window != nullptr;
    // Both sides are compared as top-level windows, so any widget inside the monitored window
    // counts.
    gates.eventInMonitorWindow = window && receiver && receiver->window() == window;
    const QWidget* modal = QApplication::activeModalWidget();
    // Any active modal widget other than the monitored window itself closes the gate.
    gates.sheetAttached = modal && modal != window;
    // Only the focus widget of the monitored window is checked, not the receiver.
    gates.editingText = window && editsText(window->focusWidget());
    return gates;
}

bool CullingKeyMonitor::handleKeyDown(const QKeyEvent& event, QWidget* receiver) {
    const CullingGates gates = gatesFor(receiver);
    CullingState state;
    // Without a model the state keeps its defaults; dispatch passes anyway because the hasModel
    // gate is closed.
    if (gates.hasModel) {
        const LibraryModel& model = *m_model;
        state.canUndo = model.canUndo();
        state.showingSummary = model.workspace().showingSummary();
        state.lightsLevel = model.workspace().lightsLevel();
        state.viewMode = model.viewMode();
        state.hasPhotos = model.rowCount() > 0;
        state.compareCount = static_cast<int>(model.compareIDs().size());
    }
    const CullingCommand command = CullingKeyDispatcher::dispatch(CullingKey::from(event), gates, state);
    if (!command.handled()) return false;
    // A handled command means the hasModel gate was open, so m_model is non-null here.
    perform(*m_model, m_folders, command);
    return true;
}

void CullingKeyMonitor::perform(LibraryModel& model, FolderCommands& folders, const CullingCommand& command) {
    WorkspaceState& workspace = model.workspace();
    const int value = command.value;
    const bool advance = command.advance;
    switch (command.action) {
        case Action::pass:
        case Action::consume:
            return;
        case Action::undo:
            model.undoLastMark();
            return;
        case Action::togglePanels:
            folders.togglePanels();
            return;
        case Action::toggleAllPanels:
            folders.toggleAllPanels();
            return;
        case Action::closeSummary:
            workspace.setShowingSummary(false);
            return;
        case Action::setLightsLevel:
            workspace.setLightsLevel(value);
            return;
        case Action::cycleLights:
            folders.cycleLights();
            return;
        case Action::setViewMode:
            model.setViewMode(static_cast<DetailMode>(value));
            return;
        case Action::toggleShortcuts:
            workspace.setShowingShortcuts(!workspace.showingShortcuts());
            return;
        case Action::toggleLoupeInfo:
            workspace.setShowsLoupeInfo(!workspace.showsLoupeInfo());
            return;
        case Action::toggleZoom:
            if (model.viewMode() != DetailMode::loupe) model.setViewMode(DetailMode::loupe);
            workspace.setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::toggleZoom));
            return;
        case Action::jumpGroup:
            model.jumpGroup(value);
            return;
        case Action::resolveCompare:
            model.resolveCompare();
            return;
        case Action::toggleCompareChoice:
            model.toggleCompareChoice(value);
            return;
        case Action::moveSelection:
            model.moveSelection(value);
            return;
        case Action::setRating:
            model.setRating(value, advance);
            return;
        case Action::toggleFlag:
            markSelection(model, advance, [&](const QSet<QUuid>& ids) { model.toggleFlag(ids); });
            return;
        case Action::toggleColorLabel:
            markSelection(model, advance, [&](const QSet<QUuid>& ids) {
                model.toggleColorLabel(ids, static_cast<ColorLabel>(value));
            });
            return;
        case Action::pick:
            markSelection(model, advance, [&](const QSet<QUuid>& ids) { model.pick(ids); });
            return;
        case Action::reject:
            markSelection(model, advance, [&](const QSet<QUuid>& ids) { model.reject(ids); });
            return;
        case Action::unflag:
            markSelection(model, advance, [&](const QSet<QUuid>& ids) { model.unflag(ids); });
            return;
        case Action::adjustRating:
            // adjustRating always passes false, so it moves on only when the model's own automatic
            // advance does.
            markSelection(model, false, [&](const QSet<QUuid>& ids) { model.adjustRating(ids, value); });
            return;
    }
}

bool CullingKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* receiver = qobject_cast<QWidget*>(watched);
    // Filtering only widgets leaves out events sent to other objects.
    if (!receiver) return false;  // the window's own copy of the event; its widget gets it next
    // A key press is delivered to the window's focus widget (or the window
    // itself) and then, while ignored, to each parent: decide only once.
    QWidget* window = receiver->window();
    // Qt retries an ignored key press on each parent widget; acting only at the first receiver
    // runs each command once.
    QWidget* first = window->focusWidget() ? window->focusWidget() : window;
    if (receiver != first) return false;
    // Returning true stops delivery, so a handled key never reaches the focused control.
    return handleKeyDown(*static_cast<QKeyEvent*>(event), receiver);
}
