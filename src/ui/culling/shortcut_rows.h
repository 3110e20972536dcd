#pragma once

// The rows of the keyboard help sheet: the culling keys of the keyboard layer
// and the menu shortcuts beside them, in the order the sheet shows them. Only
// display text: nothing reads the table to decide what a key does. Any thread.

#include <QString>
#include <vector>

struct ShortcutRow {
    QString key;  // the key as printed; distinct across the table
    QString action;

    bool operator==(const ShortcutRow&) const = default;
};

// The 27 rows the main window passes to the help sheet.
const std::vector<ShortcutRow>& cullingShortcutRows();
