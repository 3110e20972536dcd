#pragma once

// The row shapes of the settings forms, bound to the presenter's draft:
//  - number row: the label block (label, and the help caption under it, both
//    wrapping), then the 88 px number field;
//  - switch row: a switch whose label is the row text;
//  - value row: a label, then a read-only value in secondary text;
//  - caption line: secondary text in the caption style.
// Each builder registers how its row shows the current values in `refreshers`;
// the form runs them whenever the draft or the stored settings change.

#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QWidget;
class SettingsPresenter;
struct SettingsRow;

namespace SettingsRowWidgets {

using Refreshers = std::vector<std::function<void()>>;

// The label and, when it is not empty, the help caption, stacked 4 px apart.
QWidget* labelBlock(const QString& label, const QString& caption);

// Between the label block and the control at least: the row's 16 px, a
// flexible space of at least 12 px, and 16 px again.
inline constexpr int kLabelToControl = 44;

// The label block, then `control` at the trailing edge, top-aligned.
QWidget* labelledRow(const QString& label, const QString& caption, QWidget* control);
// The same with the label's first line on the baseline of the control's text
// (the measuring positions' row).
QWidget* baselineRow(const QString& label, const QString& caption, QWidget* control);
QWidget* numberRow(const SettingsRow& row, SettingsPresenter& presenter, Refreshers& refreshers);
QWidget* toggleRow(const SettingsRow& row, SettingsPresenter& presenter, Refreshers& refreshers);
// `value` gives the value text each time the row is refreshed.
QWidget* valueRow(const QString& label, std::function<QString()> value, Refreshers& refreshers);
QLabel* captionLine(const QString& text);
// A headline inside a form ("Lightroom", "Pasta da pré-seleção").
QLabel* headline(const QString& text);

}  // namespace SettingsRowWidgets
