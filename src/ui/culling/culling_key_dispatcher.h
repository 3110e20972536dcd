#pragma once

// The culling keys: what one key-down does, decided from the key, the gates
// of the window it was typed in and a few model values, before anything
// changes. The answer is one command (or "pass": the event goes on to the
// focused control unchanged); CullingKeyMonitor performs it on the model.
//
// Physical keys (Tab, Escape, Space, the key left of 1, Return, keypad Enter
// and the top-row digits) are recognised by their native key code, the XKB
// code that the X11 and Wayland platforms give as the scan code, so they act
// whatever the keyboard layout; keypad digits are not culling keys. Letters,
// "?", "[" and "]" follow the layout: they are read from the typed characters,
// lower-cased. Without a native key code (a platform that gives none) the
// physical keys are taken from the toolkit's key instead.
//
// Ctrl plays the role of the command key: Ctrl+Z undoes, every other Ctrl
// chord passes (menu shortcuts). Alt or Meta without Ctrl passes. Shift or
// Caps Lock makes a marking key move on.
//
// Pure; any thread.

#include <QString>
#include <QtGlobal>

#include "library/library_model_types.h"

class QKeyEvent;

// A key-down reduced to what the layer reads.
struct CullingKey {
    quint32 scanCode = 0;  // the native key code; 0 when the platform gives none
    int key = 0;           // Qt::Key
    QString characters;    // the typed characters, lower-cased; empty when none
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool capsLock = false;
    bool keypad = false;

    static CullingKey from(const QKeyEvent& event);
};

// The keys recognised by their place on the keyboard.
enum class PhysicalKey { none, tab, escape, space, grave, confirm, digit };

// Native (XKB) key codes of the physical keys; keypad digits are not among them.
namespace CullingKeyCodes {
constexpr quint32 escape = 9;
constexpr quint32 digitOne = 10;  // 1 to 9 are 10 to 18, 0 is 19
constexpr quint32 digitZero = 19;
constexpr quint32 tab = 23;
constexpr quint32 returnKey = 36;
constexpr quint32 grave = 49;
constexpr quint32 space = 65;
constexpr quint32 keypadEnter = 104;

// The physical key and, for a digit, its value (0…9).
PhysicalKey physicalKey(const CullingKey& key, int* digit = nullptr);
}  // namespace CullingKeyCodes

// Where the event was typed. Every gate must be open for a key to act.
struct CullingGates {
    bool hasModel = true;
    bool monitorInWindow = true;       // the monitor has a window
    bool eventInMonitorWindow = true;  // the event belongs to that window
    bool sheetAttached = false;        // a window-modal sheet is open over it
    bool editingText = false;          // its focused control edits text
};

// The model values the decision reads.
struct CullingState {
    bool canUndo = false;
    bool showingSummary = false;
    int lightsLevel = 0;
    DetailMode viewMode = DetailMode::loupe;
    bool hasPhotos = false;
    int compareCount = 0;
};

// What a key does. `value` carries the step, direction, digit, position,
// level, view mode or colour label of the action; `advance` whether a marking
// key moves on even without automatic advance.
struct CullingCommand {
    enum class Action {
        pass,                 // not a culling key: the event goes on
        consume,              // handled, nothing changes (Space in compare)
        undo,                 // undoLastMark
        togglePanels,         // Tab
        toggleAllPanels,      // Shift+Tab
        closeSummary,         // showingSummary = false
        setLightsLevel,       // lightsLevel = value
        cycleLights,          // L
        setViewMode,          // viewMode = DetailMode(value)
        toggleShortcuts,      // showingShortcuts = !showingShortcuts
        toggleLoupeInfo,      // showsLoupeInfo = !showsLoupeInfo
        toggleZoom,           // viewMode = loupe, then a new toggleZoom request
        jumpGroup,            // jumpGroup(value)
        resolveCompare,       // resolveCompare()
        toggleCompareChoice,  // toggleCompareChoice(value)
        moveSelection,        // moveSelection(value)
        toggleFlag,           // marks of the selection, moving on with advance
        setRating,            // setRating(value, advance)
        toggleColorLabel,     // ColorLabel(value)
        pick,
        reject,
        unflag,
        adjustRating,  // adjustRating(value); moves on only with automatic advance
    };

    Action action = Action::pass;
    int value = 0;
    bool advance = false;

    bool handled() const { return action != Action::pass; }
    bool operator==(const CullingCommand&) const = default;
};

namespace CullingKeyDispatcher {

CullingCommand dispatch(const CullingKey& key, const CullingGates& gates, const CullingState& state);

}  // namespace CullingKeyDispatcher
