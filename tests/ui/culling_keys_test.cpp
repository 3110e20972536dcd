/*
 * Tests the culling keyboard layer without a display, by building CullingKey values by hand as the
 * X11 platform reports them and passing them with gates and a CullingState to
 * CullingKeyDispatcher::dispatch. Each test compares the returned CullingCommand with the expected
 * one, and kPass means the key is left to the rest of the window. The first test ties the help
 * sheet's rows from cullingShortcutRows to key presses, so the sheet and the dispatcher cannot
 * drift apart. The later tests cover closed gates, the order in which Escape backs out, modifiers
 * and the advance flag, Compare mode digits, layout-independent physical keys, an empty library,
 * and reading a real QKeyEvent through CullingKey::from.
 */
#include <gtest/gtest.h>
#include <QKeyEvent>

#include <map>
#include <set>
#include <vector>

#include "analysis/color_label.h"
#include "ui/culling/culling_key_dispatcher.h"
#include "ui/culling/shortcut_rows.h"

namespace {

using Action = CullingCommand::Action;

// Keys as the X11 platform reports them: the XKB key code as scan code.
CullingKey physical(quint32 scanCode, int qtKey, const QString& text = {}) {
    // Only the code, Qt key and text are set, so every modifier keeps the CullingKey default,
    // which the tests treat as unpressed; withShift and withCtrl add them on a copy.
    CullingKey key;
    key.scanCode = scanCode;
    key.key = qtKey;
    key.characters = text;
    return key;
}
CullingKey digit(int d) {
    // The top-row codes for 1 to 9 are assumed to run in order from digitOne, with 0 on its own
    // code, so digit(3) gets digitOne + 2 and digit(0) gets digitZero.
    const quint32 code = d == 0 ? CullingKeyCodes::digitZero : CullingKeyCodes::digitOne + (d - 1);
    return physical(code, Qt::Key_0 + d, QString::number(d));
}
CullingKey letter(QChar c) {
    // Letter keys are read from their characters; the key code is whatever the layout puts there.
    return physical(200, Qt::Key_A + (c.toLower().unicode() - 'a'), QString(c.toLower()));
}
// Uses a different code from letter(), so a symbol key can only be recognised by its text or Qt
// key, never by a top-row or grave code.
CullingKey character(const QString& text, int qtKey) {
    return physical(201, qtKey, text);
}
CullingKey arrow(int qtKey) {
    return physical(113, qtKey);  // the arrows are told apart by the toolkit's key, not their code
}
CullingKey withShift(CullingKey key) {
    key.shift = true;
    return key;
}
CullingKey withCtrl(CullingKey key) {
    key.ctrl = true;
    return key;
}

// The advance flag is the third field, and the Shift and Caps Lock cases expect it set.
CullingCommand cmd(Action action, int value = 0, bool advance = false) {
    return CullingCommand{action, value, advance};
}
// A default-constructed command is what the dispatcher returns for a key it does not handle.
const CullingCommand kPass{};

// CullingCommand carries a view mode as its int value, so expected commands hold the enum cast to
// int.
int mode(DetailMode m) {
    return static_cast<int>(m);
}

// Every other CullingState field keeps its default, so canUndo, lightsLevel and showingSummary
// have to be set where a case needs them.
CullingState photos(DetailMode viewMode = DetailMode::loupe, int compareCount = 0) {
    CullingState s;
    s.hasPhotos = true;
    s.viewMode = viewMode;
    s.compareCount = compareCount;
    return s;
}

// Default-constructed gates are open, as the last check of AnyClosedGatePassesEveryKey shows: with
// them, "p" picks.
CullingCommand dispatch(const CullingKey& key, const CullingState& state, const CullingGates& gates = {}) {
    return CullingKeyDispatcher::dispatch(key, gates, state);
}

struct Case {
    CullingKey key;
    CullingState state;
    CullingCommand expected;
};

// What each row of the help sheet promises, as key presses and the command
// the layer must answer with. Rows of menu shortcuts pass through the layer.
std::map<QString, std::vector<Case>> promisesOfHelpRows() {
    // Ctrl+Z only undoes when canUndo is set, F and Esc only turn the lights off from a nonzero
    // level, and Esc closes the summary first, so these rows need their own states.
    CullingState undoable = photos();
    undoable.canUndo = true;
    CullingState dark = photos();
    dark.lightsLevel = 2;
    CullingState summary = photos();
    summary.showingSummary = true;
    const CullingState loupe = photos(DetailMode::loupe);
    const CullingState grid = photos(DetailMode::grid);
    const CullingState compare3 = photos(DetailMode::compare, 3);
    // The map is keyed by the row's key text exactly as the sheet shows it, including doubled
    // spaces, so a change to a row's text must be made here as well.
    return {
        {QStringLiteral("← → ↑ ↓"),
         {{arrow(Qt::Key_Right), loupe, cmd(Action::moveSelection, 1)},
          {arrow(Qt::Key_Down), grid, cmd(Action::moveSelection, 1)},
          {arrow(Qt::Key_Left), loupe, cmd(Action::moveSelection, -1)},
          {arrow(Qt::Key_Up), grid, cmd(Action::moveSelection, -1)}}},
        {QStringLiteral("P"),
         {{letter('p'), loupe, cmd(Action::pick)}, {letter('P'), grid, cmd(Action::pick)}}},
        {QStringLiteral("X"), {{letter('x'), loupe, cmd(Action::reject)}}},
        {QStringLiteral("U"), {{letter('u'), loupe, cmd(Action::unflag)}}},
        {QStringLiteral("`"),
         {{physical(CullingKeyCodes::grave, Qt::Key_QuoteLeft, "`"), loupe, cmd(Action::toggleFlag)}}},
        {QStringLiteral("0 – 5"),
         {{digit(0), loupe, cmd(Action::setRating, 0)}, {digit(5), grid, cmd(Action::setRating, 5)}}},
        {QStringLiteral("[  ]"),
         {{character("[", Qt::Key_BracketLeft), loupe, cmd(Action::adjustRating, -1)},
          {character("]", Qt::Key_BracketRight), loupe, cmd(Action::adjustRating, 1)}}},
        {QStringLiteral("6 7 8 9"),
         {{digit(6), loupe, cmd(Action::toggleColorLabel, static_cast<int>(ColorLabel::red))},
          {digit(7), loupe, cmd(Action::toggleColorLabel, static_cast<int>(ColorLabel::yellow))},
          {digit(8), loupe, cmd(Action::toggleColorLabel, static_cast<int>(ColorLabel::green))},
          {digit(9), loupe, cmd(Action::toggleColorLabel, static_cast<int>(ColorLabel::blue))}}},
        {QStringLiteral("Shift + tecla"),
         {{withShift(letter('p')), loupe, cmd(Action::pick, 0, true)},
          {withShift(digit(3)), loupe, cmd(Action::setRating, 3, true)}}},
        {QStringLiteral("Ctrl+Z"), {{withCtrl(letter('z')), undoable, cmd(Action::undo)}}},
        {QStringLiteral("G"), {{letter('g'), loupe, cmd(Action::setViewMode, mode(DetailMode::grid))}}},
        {QStringLiteral("E"), {{letter('e'), grid, cmd(Action::setViewMode, mode(DetailMode::loupe))}}},
        {QStringLiteral("C / N"),
         {{letter('c'), loupe, cmd(Action::setViewMode, mode(DetailMode::compare))},
          {letter('n'), grid, cmd(Action::setViewMode, mode(DetailMode::compare))}}},
        {QStringLiteral("1 – 9 no Comparar"),
         {{digit(1), compare3, cmd(Action::toggleCompareChoice, 0)},
          {digit(3), compare3, cmd(Action::toggleCompareChoice, 2)},
          {digit(9), photos(DetailMode::compare, 12), cmd(Action::toggleCompareChoice, 8)}}},
        {QStringLiteral("Enter no Comparar"),
         {{physical(CullingKeyCodes::returnKey, Qt::Key_Return), compare3, cmd(Action::resolveCompare)},
          {physical(CullingKeyCodes::keypadEnter, Qt::Key_Enter), compare3, cmd(Action::resolveCompare)}}},
        {QStringLiteral("← → no Comparar"),
         {{arrow(Qt::Key_Right), compare3, cmd(Action::jumpGroup, 1)},
          {arrow(Qt::Key_Left), compare3, cmd(Action::jumpGroup, -1)}}},
        {QStringLiteral("Espaço / Z"),
         {{physical(CullingKeyCodes::space, Qt::Key_Space, " "), loupe, cmd(Action::toggleZoom)},
          {letter('z'), grid, cmd(Action::toggleZoom)}}},
        {QStringLiteral("Ctrl+=  Ctrl+-"),
         {{withCtrl(character("=", Qt::Key_Equal)), loupe, kPass},
          {withCtrl(character("-", Qt::Key_Minus)), loupe, kPass}}},
        {QStringLiteral("I"), {{letter('i'), loupe, cmd(Action::toggleLoupeInfo)}}},
        {QStringLiteral("L"), {{letter('l'), loupe, cmd(Action::cycleLights)}}},
        {QStringLiteral("F"),
         {{letter('f'), loupe, cmd(Action::setLightsLevel, 2)},
          {letter('f'), dark, cmd(Action::setLightsLevel, 0)}}},
        {QStringLiteral("Tab / Shift+Tab"),
         {{physical(CullingKeyCodes::tab, Qt::Key_Tab), loupe, cmd(Action::togglePanels)},
          {withShift(physical(CullingKeyCodes::tab, Qt::Key_Backtab)), loupe, cmd(Action::toggleAllPanels)}}},
        {QStringLiteral("Esc"),
         {{physical(CullingKeyCodes::escape, Qt::Key_Escape), dark, cmd(Action::setLightsLevel, 0)},
          {physical(CullingKeyCodes::escape, Qt::Key_Escape), compare3,
           cmd(Action::setViewMode, mode(DetailMode::loupe))},
          {physical(CullingKeyCodes::escape, Qt::Key_Escape), summary, cmd(Action::closeSummary)}}},
        {QStringLiteral("Ctrl+R"), {{withCtrl(letter('r')), loupe, kPass}}},
        {QStringLiteral("Ctrl+Shift+I"), {{withShift(withCtrl(letter('i'))), loupe, kPass}}},
        {QStringLiteral("Ctrl+Shift+E"), {{withShift(withCtrl(letter('e'))), loupe, kPass}}},
        {QStringLiteral("Ctrl+/"), {{withCtrl(character("/", Qt::Key_Slash)), loupe, kPass}}},
    };
}

// Each sheet row must have at least one case here and each case must dispatch to its expected
// command, so a row that promises a key the dispatcher does not honour fails here.
TEST(CullingShortcuts, EveryHelpRowIsWhatTheLayerDoes) {
    const auto promises = promisesOfHelpRows();
    const auto& rows = cullingShortcutRows();
    // The count is fixed, so adding or removing a sheet row means changing this number and the
    // map.
    ASSERT_EQ(rows.size(), 27u);
    for (const ShortcutRow& row : rows) {
        const auto it = promises.find(row.key);
        ASSERT_NE(it, promises.end()) << "no key presses for the help row " << row.key.toStdString();
        for (const Case& c : it->second) {
            const CullingCommand got = dispatch(c.key, c.state);
            EXPECT_EQ(got, c.expected)
                << row.key.toStdString() << " (" << row.action.toStdString() << "): key " << c.key.key
                << " got action " << static_cast<int>(got.action) << " value " << got.value;
        }
    }
    // Together with the lookup above and the distinct keys checked in the next test, equal sizes
    // mean the map and the sheet match one to one.
    EXPECT_EQ(promises.size(), rows.size()) << "a promise for a row the sheet does not show";
}

// Spot-checks the first, last and some middle rows by position, which pins the order the sheet
// shows.
TEST(CullingShortcuts, TableTextsAsTheSheetShowsThem) {
    const auto& rows = cullingShortcutRows();
    EXPECT_EQ(rows.front(), (ShortcutRow{"← → ↑ ↓", "Foto anterior / próxima"}));
    EXPECT_EQ(rows[6].key, QStringLiteral("[  ]"));
    EXPECT_EQ(rows[17].key, QStringLiteral("Ctrl+=  Ctrl+-"));
    EXPECT_EQ(rows[23], (ShortcutRow{"Ctrl+R", "Mostrar no gerenciador de arquivos"}));
    EXPECT_EQ(rows.back(), (ShortcutRow{"Ctrl+/", "Estes atalhos"}));
    std::set<QString> keys;
    for (const auto& row : rows) keys.insert(row.key);
    EXPECT_EQ(keys.size(), rows.size()) << "every key text is distinct";
}

// Each copy of the open gates closes exactly one gate, so every gate on its own is shown to make
// the layer pass even keys it would otherwise act on.
TEST(CullingKeys, AnyClosedGatePassesEveryKey) {
    const CullingGates open;
    std::vector<CullingGates> closed(5, open);
    closed[0].hasModel = false;
    closed[1].monitorInWindow = false;
    closed[2].eventInMonitorWindow = false;
    // For sheetAttached and editingText, true is the closed value, while for the other three false
    // is.
    closed[3].sheetAttached = true;
    closed[4].editingText = true;
    CullingState undoable = photos();
    undoable.canUndo = true;
    for (const CullingGates& gates : closed) {
        EXPECT_EQ(dispatch(letter('p'), photos(), gates), kPass);
        EXPECT_EQ(dispatch(character("?", Qt::Key_Question), photos(), gates), kPass)
            << "the sheet closes through its own button";
        EXPECT_EQ(dispatch(withCtrl(letter('z')), undoable, gates), kPass);
        EXPECT_EQ(
            dispatch(physical(CullingKeyCodes::escape, Qt::Key_Escape), photos(DetailMode::compare), gates),
            kPass);
    }
    // The same press with open gates picks, so the passes above come from the gates and not from
    // the key.
    EXPECT_EQ(dispatch(letter('p'), photos(), open), cmd(Action::pick));
}

// The state starts with a summary, lights and Compare all active, and each Escape is expected to
// undo only the first of them in that order.
TEST(CullingKeys, EscapeBacksOutOfOneThingAtATime) {
    CullingState s = photos(DetailMode::compare, 2);
    s.showingSummary = true;
    s.lightsLevel = 2;
    const CullingKey esc = physical(CullingKeyCodes::escape, Qt::Key_Escape);
    EXPECT_EQ(dispatch(esc, s), cmd(Action::closeSummary));
    s.showingSummary = false;
    // Shift does not change what Escape does, and it does not add the advance flag.
    EXPECT_EQ(dispatch(withShift(esc), s), cmd(Action::setLightsLevel, 0));
    s.lightsLevel = 0;
    EXPECT_EQ(dispatch(esc, s), cmd(Action::setViewMode, mode(DetailMode::loupe)));
    s.viewMode = DetailMode::loupe;
    // With nothing left to back out of, Escape is passed on.
    EXPECT_EQ(dispatch(esc, s), kPass);
}

// canUndo is set on the shared state before each case, so the cases do not depend on their order.
TEST(CullingKeys, ModifiersAndAdvance) {
    CullingState s = photos();
    const struct {
        CullingKey key;
        bool canUndo;
        CullingCommand expected;
    } cases[] = {
        {withCtrl(letter('z')), false, kPass},            // nothing to undo: the menu's turn
        {withShift(withCtrl(letter('z'))), true, kPass},  // Shift+Ctrl+Z is not undo
        {withCtrl(letter('p')), true, kPass},             // every other Ctrl chord passes
        {[] {
             auto k = letter('p');
             k.alt = true;
             return k;
         }(),
         true, kPass},
        {[] {
             auto k = letter('p');
             k.meta = true;
             return k;
         }(),
         true, kPass},
        {[] {
             auto k = letter('x');
             k.capsLock = true;
             return k;
         }(),
         false, cmd(Action::reject, 0, true)},
        {[] {
             // With no Qt key at all, the grave key is still found by its code, and Caps Lock
             // gives it the advance flag just as Shift does.
             auto k = physical(CullingKeyCodes::grave, 0);
             k.capsLock = true;
             return k;
         }(),
         false, cmd(Action::toggleFlag, 0, true)},
        {withShift(digit(8)), false,
         cmd(Action::toggleColorLabel, static_cast<int>(ColorLabel::green), true)},
        // "]" and "[" never take the advance flag; arrows with Shift move like arrows.
        {withShift(character("]", Qt::Key_BracketRight)), false, cmd(Action::adjustRating, 1)},
        {withShift(arrow(Qt::Key_Right)), false, cmd(Action::moveSelection, 1)},
        {withShift(letter('g')), false, cmd(Action::setViewMode, mode(DetailMode::grid))},
    };
    // Alt, Meta and every Ctrl chord other than Ctrl+Z are expected to pass, so menu shortcuts
    // stay with the menus.
    for (const auto& c : cases) {
        s.canUndo = c.canUndo;
        EXPECT_EQ(dispatch(c.key, s), c.expected)
            << "key " << c.key.key << " chars " << c.key.characters.toStdString();
    }
}

// With three cards, digits 1 to 3 choose a card by index d - 1, and 4 and above go back to the
// usual rating and colour meanings.
TEST(CullingKeys, CompareModeTakesDigitsUpToTheCardCountAndGivesTheRestToMarking) {
    const CullingState compare = photos(DetailMode::compare, 3);
    EXPECT_EQ(dispatch(digit(2), compare), cmd(Action::toggleCompareChoice, 1));
    EXPECT_EQ(dispatch(digit(4), compare), cmd(Action::setRating, 4));
    EXPECT_EQ(dispatch(digit(0), compare), cmd(Action::setRating, 0));
    EXPECT_EQ(dispatch(digit(7), compare),
              cmd(Action::toggleColorLabel, static_cast<int>(ColorLabel::yellow)));
    // In Compare mode Space returns consume instead of kPass, so the key is swallowed without
    // zooming.
    EXPECT_EQ(dispatch(physical(CullingKeyCodes::space, Qt::Key_Space, " "), compare), cmd(Action::consume));
    // Down in Compare jumps to the next group just as Right does.
    EXPECT_EQ(dispatch(arrow(Qt::Key_Down), compare), cmd(Action::jumpGroup, 1));
    // Return and Space elsewhere.
    const CullingKey ret = physical(CullingKeyCodes::returnKey, Qt::Key_Return);
    // Return passes in loupe but opens the loupe from the grid, and Space does the same from the
    // grid.
    EXPECT_EQ(dispatch(ret, photos(DetailMode::loupe)), kPass);
    EXPECT_EQ(dispatch(ret, photos(DetailMode::grid)), cmd(Action::setViewMode, mode(DetailMode::loupe)));
    EXPECT_EQ(dispatch(physical(CullingKeyCodes::space, Qt::Key_Space, " "), photos(DetailMode::grid)),
              cmd(Action::setViewMode, mode(DetailMode::loupe)));
}

TEST(CullingKeys, PhysicalKeysFollowTheirPlaceNotTheLayout) {
    // Keypad digits (X11 codes 79…91) pass, keypad Enter confirms.
    CullingKey keypadOne = physical(87, Qt::Key_1, "1");
    // The keypad flag makes a digit pass even though it types "1".
    keypadOne.keypad = true;
    EXPECT_EQ(dispatch(keypadOne, photos()), kPass);
    EXPECT_EQ(dispatch(physical(CullingKeyCodes::keypadEnter, Qt::Key_Enter), photos(DetailMode::grid)),
              cmd(Action::setViewMode, mode(DetailMode::loupe)));
    // A layout whose top row types symbols (AZERTY "&" on the 1 key) still rates.
    EXPECT_EQ(dispatch(physical(CullingKeyCodes::digitOne, Qt::Key_Ampersand, "&"), photos()),
              cmd(Action::setRating, 1));
    // The key left of 1 typing an apostrophe (ABNT2) toggles the flag.
    EXPECT_EQ(dispatch(physical(CullingKeyCodes::grave, Qt::Key_Apostrophe, "'"), photos()),
              cmd(Action::toggleFlag));
    // Without native codes the toolkit's keys stand in; keypad digits still pass.
    CullingKey two;
    // scanCode keeps its default here, which stands for a key with no native code, so dispatch
    // falls back to the Qt key and text.
    two.key = Qt::Key_2;
    two.characters = "2";
    EXPECT_EQ(dispatch(two, photos()), cmd(Action::setRating, 2));
    two.keypad = true;
    EXPECT_EQ(dispatch(two, photos()), kPass);
    // Backtab with Shift and no native code still maps to the Shift+Tab action.
    CullingKey tab;
    tab.key = Qt::Key_Backtab;
    tab.shift = true;
    EXPECT_EQ(dispatch(tab, photos()), cmd(Action::toggleAllPanels));
}

// With hasPhotos false, only undo, panels, Escape and the shortcut sheet act, and the marking,
// view and movement keys in the loop pass.
TEST(CullingKeys, WithoutPhotosOnlyUndoPanelsEscapeAndHelpAct) {
    CullingState none;
    none.canUndo = true;
    // A nonzero lights level gives Escape something to undo even without photos.
    none.lightsLevel = 1;
    EXPECT_EQ(dispatch(withCtrl(letter('z')), none), cmd(Action::undo));
    EXPECT_EQ(dispatch(physical(CullingKeyCodes::tab, Qt::Key_Tab), none), cmd(Action::togglePanels));
    EXPECT_EQ(dispatch(physical(CullingKeyCodes::escape, Qt::Key_Escape), none),
              cmd(Action::setLightsLevel, 0));
    // The "?" key with Shift opens the sheet here, while with a closed gate the same key passes.
    EXPECT_EQ(dispatch(withShift(character("?", Qt::Key_Question)), none), cmd(Action::toggleShortcuts));
    for (const CullingKey& key : {letter('p'), letter('g'), letter('l'), digit(3), arrow(Qt::Key_Right),
                                  physical(CullingKeyCodes::space, Qt::Key_Space, " ")})
        EXPECT_EQ(dispatch(key, none), kPass) << "key " << key.key;
}

TEST(CullingKey, ReadsCharactersCapsLockAndCodesFromTheEvent) {
    // Ctrl+Z types a control character: the key's own letter stands in.
    const QKeyEvent ctrlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, 52, 0x7a, 0x4,
                          QStringLiteral("\x1a"));
    // The text of a Ctrl chord is a control character, so from() takes the characters from the Qt
    // key instead and lower-cases them.
    const CullingKey undo = CullingKey::from(ctrlZ);
    EXPECT_EQ(undo.characters, QStringLiteral("z"));
    EXPECT_TRUE(undo.ctrl);
    // The event's native scan code is copied as is.
    EXPECT_EQ(undo.scanCode, 52u);
    // Caps Lock comes from the native lock bit; the typed capital is lower-cased.
    const QKeyEvent capsP(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, 33, 0x50, 0x2, QStringLiteral("P"));
    // Caps Lock is read from the native modifier bits, not from the Qt modifiers, which report no
    // Shift.
    const CullingKey p = CullingKey::from(capsP);
    EXPECT_EQ(p.characters, QStringLiteral("p"));
    EXPECT_TRUE(p.capsLock);
    EXPECT_FALSE(p.shift);
    // Caps Lock adds the advance flag just as Shift does.
    EXPECT_EQ(dispatch(p, photos()), cmd(Action::pick, 0, true));
    // Arrow keys type nothing.
    const QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::KeypadModifier, 114, 0xff53, 0, QString());
    // Even though the event carries KeypadModifier, the arrow still moves the selection, unlike
    // keypad digits, which pass.
    EXPECT_TRUE(CullingKey::from(right).characters.isEmpty());
    EXPECT_EQ(dispatch(CullingKey::from(right), photos()), cmd(Action::moveSelection, 1));
}

}  // namespace
