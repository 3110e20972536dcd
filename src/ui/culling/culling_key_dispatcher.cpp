/*
 * Turns one key-down into a single culling command without touching the model. CullingKey::from
 * reduces a Qt key event to a scan code, the key, modifier flags and lower-cased characters.
 * CullingKeyCodes::physicalKey maps layout-independent keys by native code, falling back to the Qt
 * key when there is no code. dispatch then runs a fixed sequence of checks over that key, the
 * window gates and the model snapshot, and the first match decides the command. Any key that
 * reaches no match returns a default command, which is pass.
 */
#include "ui/culling/culling_key_dispatcher.h"

#include <QKeyEvent>
#include <algorithm>

#include "analysis/color_label.h"

namespace {

// X11's lock modifier bit in the native modifier state (Caps Lock).
constexpr quint32 kNativeLockMask = 0x2;

// True for the C0 controls (below 0x20) and DEL (0x7f).
bool isControlCharacter(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

using Action = CullingCommand::Action;

// Builds a command; actions that are not marks keep the value 0 and no advance.
CullingCommand act(Action action, int value = 0, bool advance = false) {
    return CullingCommand{action, value, advance};
}

// Arrow keys reduced to a direction: Right and Down step forward, Left and Up step backward.
enum class Arrow { none, forward, backward };

Arrow arrowOf(int key) {
    switch (key) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            return Arrow::forward;
        case Qt::Key_Left:
        case Qt::Key_Up:
            return Arrow::backward;
        default:
            return Arrow::none;
    }
}

}  // namespace

CullingKey CullingKey::from(const QKeyEvent& event) {
    CullingKey key;
    key.scanCode = event.nativeScanCode();
    key.key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    key.shift = modifiers.testFlag(Qt::ShiftModifier);
    key.ctrl = modifiers.testFlag(Qt::ControlModifier);
    key.alt = modifiers.testFlag(Qt::AltModifier);
    key.meta = modifiers.testFlag(Qt::MetaModifier);
    key.keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Caps Lock is read from the native modifier state, because Qt's modifier flags do not report
    // it.
    key.capsLock = (event.nativeModifiers() & kNativeLockMask) != 0;

    // The characters the key types; with Ctrl held the toolkit gives a
    // control character, so the key's own character stands in for it.
    QString text = event.text();
    // The text counts only when it is non-empty and has no control character at all.
    const bool printable = !text.isEmpty() && std::none_of(text.cbegin(), text.cend(), isControlCharacter);
    if (!printable) {
        text.clear();
        // From Space to ÿ the Qt key equals the Latin-1 code point, so it can stand in as the
        // character. Ctrl+Z, for example, types 0x1a; that is cleared, Qt::Key_Z (0x5a) gives "Z",
        // and lower-casing makes it "z".
        if (event.key() >= Qt::Key_Space && event.key() <= Qt::Key_ydiaeresis)
            text = QString(QChar(static_cast<char16_t>(event.key())));
    }
    key.characters = text.toLower();
    return key;
}

PhysicalKey CullingKeyCodes::physicalKey(const CullingKey& key, int* digit) {
    // A non-zero scan code decides alone; the Qt key is not consulted then, even for keys this
    // switch does not list.
    if (key.scanCode != 0) {
        switch (key.scanCode) {
            case escape:
                return PhysicalKey::escape;
            case tab:
                return PhysicalKey::tab;
            case returnKey:
            case keypadEnter:
                return PhysicalKey::confirm;
            case grave:
                return PhysicalKey::grave;
            case space:
                return PhysicalKey::space;
            default:
                break;
        }
        if (key.scanCode >= digitOne && key.scanCode <= digitZero) {
            // Top-row codes run 10 to 18 for 1 to 9 and 19 for 0: code 12 gives 12 - 10 + 1 = 3,
            // code 19 gives 0.
            if (digit) *digit = key.scanCode == digitZero ? 0 : static_cast<int>(key.scanCode - digitOne) + 1;
            return PhysicalKey::digit;
        }
        return PhysicalKey::none;
    }
    // No native code: the toolkit's key, keypad digits left out.
    switch (key.key) {
        case Qt::Key_Escape:
            return PhysicalKey::escape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return PhysicalKey::tab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return PhysicalKey::confirm;
        case Qt::Key_QuoteLeft:
            return PhysicalKey::grave;
        case Qt::Key_Space:
            return PhysicalKey::space;
        default:
            break;
    }
    // The keypad flag keeps keypad digits out, to match the native path, where their codes are not
    // in the digit range.
    if (key.key >= Qt::Key_0 && key.key <= Qt::Key_9 && !key.keypad) {
        if (digit) *digit = key.key - Qt::Key_0;
        return PhysicalKey::digit;
    }
    return PhysicalKey::none;
}

CullingCommand CullingKeyDispatcher::dispatch(const CullingKey& key, const CullingGates& gates,
                                              const CullingState& state) {
    // 1. Gates.
    if (!gates.hasModel || !gates.monitorInWindow || !gates.eventInMonitorWindow || gates.sheetAttached ||
        gates.editingText)
        return {};

    // 2. What was typed.
    int digit = -1;
    // digit stays -1 unless the key is a digit.
    const PhysicalKey physical = CullingKeyCodes::physicalKey(key, &digit);
    const QString& chars = key.characters;

    // 3. Ctrl: only Ctrl+Z with something to undo.
    if (key.ctrl) {
        // Shift+Ctrl+Z, and Ctrl+Z with nothing to undo, pass like every other Ctrl chord. Ctrl is
        // checked before Alt and Meta, so a chord holding both goes by this rule.
        if (chars == QLatin1String("z") && !key.shift && state.canUndo) return act(Action::undo);
        return {};
    }
    // 4. Alt or Meta.
    if (key.alt || key.meta) return {};

    // 5. Tab.
    if (physical == PhysicalKey::tab) return act(key.shift ? Action::toggleAllPanels : Action::togglePanels);

    // 6. Escape backs out of one thing.
    if (physical == PhysicalKey::escape) {
        // Only the first applicable step runs: close the summary, else turn the lights off, else
        // leave compare for the loupe.
        if (state.showingSummary) return act(Action::closeSummary);
        if (state.lightsLevel > 0) return act(Action::setLightsLevel, 0);
        if (state.viewMode == DetailMode::compare)
            return act(Action::setViewMode, static_cast<int>(DetailMode::loupe));
        return {};
    }

    // 7. The help sheet.
    if (chars == QLatin1String("?")) return act(Action::toggleShortcuts);

    // 8. Marking keys move on with Shift or Caps Lock.
    const bool advance = key.shift || key.capsLock;

    // 9. Everything below needs photos.
    if (!state.hasPhotos) return {};

    // Arrows use the Qt key, not the scan code.
    const Arrow arrow = arrowOf(key.key);

    // 10. Compare mode.
    if (state.viewMode == DetailMode::compare) {
        if (arrow != Arrow::none) return act(Action::jumpGroup, arrow == Arrow::forward ? 1 : -1);
        if (physical == PhysicalKey::confirm) return act(Action::resolveCompare);
        // Digits outside 1 to compareCount are not consumed here; they fall through to the rating
        // and label keys below.
        if (physical == PhysicalKey::digit && digit >= 1 && digit <= state.compareCount)
            return act(Action::toggleCompareChoice, digit - 1);
    }

    // 11. All modes.
    if (arrow != Arrow::none) return act(Action::moveSelection, arrow == Arrow::forward ? 1 : -1);
    // Return in loupe or compare mode passes on to the focused control.
    if (physical == PhysicalKey::confirm) {
        if (state.viewMode == DetailMode::grid)
            return act(Action::setViewMode, static_cast<int>(DetailMode::loupe));
        return {};
    }
    if (physical == PhysicalKey::grave) return act(Action::toggleFlag, 0, advance);
    if (physical == PhysicalKey::space) {
        switch (state.viewMode) {
            case DetailMode::grid:
                return act(Action::setViewMode, static_cast<int>(DetailMode::loupe));
            case DetailMode::loupe:
                return act(Action::toggleZoom);
            case DetailMode::compare:
                return act(Action::consume);
        }
    }
    if (physical == PhysicalKey::digit) {
        // Digits 0 to 5 set that rating; 0 clears it.
        if (digit <= 5) return act(Action::setRating, digit, advance);
        static constexpr ColorLabel labels[] = {ColorLabel::red, ColorLabel::yellow, ColorLabel::green,
                                                ColorLabel::blue};
        // Digits 6 to 9 index the four labels: 6 is red, 9 is blue.
        return act(Action::toggleColorLabel, static_cast<int>(labels[digit - 6]), advance);
    }

    // Empty or multi-character text is never a letter command.
    if (chars.size() != 1) return {};
    switch (chars.at(0).unicode()) {
        case 'p':
            return act(Action::pick, 0, advance);
        case 'x':
            return act(Action::reject, 0, advance);
        case 'u':
            return act(Action::unflag, 0, advance);
        case ']':
            return act(Action::adjustRating, 1);
        case '[':
            return act(Action::adjustRating, -1);
        case 'g':
            return act(Action::setViewMode, static_cast<int>(DetailMode::grid));
        case 'e':
            return act(Action::setViewMode, static_cast<int>(DetailMode::loupe));
        case 'c':
        case 'n':
            return act(Action::setViewMode, static_cast<int>(DetailMode::compare));
        case 'z':
            return act(Action::toggleZoom);
        case 'i':
            return act(Action::toggleLoupeInfo);
        case 'l':
            return act(Action::cycleLights);
        case 'f':
            // F sets the lights to 2, or turns them off from 2.
            return act(Action::setLightsLevel, state.lightsLevel == 2 ? 0 : 2);
        default:
            return {};
    }
}
