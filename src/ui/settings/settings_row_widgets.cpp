/*
 * Turns table rows into Qt widgets for the settings forms and ties each control to the presenter.
 * Each builder that shows a draft value connects the control's commit signal to the matching
 * presenter setter. It also appends to the caller's refreshers a closure that rereads
 * presenter.draft() and redraws the control; the caller runs those closures to bring the form in
 * line with the draft. Layout helpers place a wrapping label and optional caption left of a
 * control, aligned either at the top or on the text baseline.
 */
#include "ui/settings/settings_row_widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/kit/theme.h"
#include "ui/kit/toggle_switch.h"
#include "ui/settings/settings_number_field.h"
#include "ui/settings/settings_presenter.h"
#include "ui/settings/settings_row.h"

namespace SettingsRowWidgets {

namespace {

// Plain text, so labels holding < or & are shown literally rather than parsed as rich text.
QLabel* wrappingLabel(const QString& text, TextStyle style, TextTone tone) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(label, style);
    Theme::setTone(label, tone);
    return label;
}

}  // namespace

QWidget* labelBlock(const QString& label, const QString& caption) {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(wrappingLabel(label, TextStyle::body, TextTone::primary));
    if (!caption.isEmpty())
        column->addWidget(wrappingLabel(caption, TextStyle::caption, TextTone::secondary));
    return block;
}

QWidget* labelledRow(const QString& label, const QString& caption, QWidget* control) {
    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(labelBlock(label, caption), 1, Qt::AlignTop);
    line->addSpacing(kLabelToControl);
    line->addWidget(control, 0, Qt::AlignTop);
    return widget;
}

QWidget* baselineRow(const QString& label, const QString& caption, QWidget* control) {
    QWidget* block = labelBlock(label, caption);
    // The field draws its text centred in its height; the label its first line at the top.
    control->ensurePolished();
    const QFontMetrics labelMetrics(Theme::font(TextStyle::body));
    const QFontMetrics fieldMetrics(control->font());
    const int fieldBaseline =
        (control->sizeHint().height() - fieldMetrics.height()) / 2 + fieldMetrics.ascent();
    // For example, a field hinting 28 pixels high with font height 16 and ascent 12 has its
    // baseline at (28 - 16) / 2 + 12 = 18. With a label ascent of 13, lower is 5 and the label
    // block moves down 5. A negative lower instead pushes the control down, so only one side ever
    // gets a margin.
    const int lower = fieldBaseline - labelMetrics.ascent();
    block->layout()->setContentsMargins(0, std::max(0, lower), 0, 0);

    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(block, 1, Qt::AlignTop);
    line->addSpacing(kLabelToControl);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, std::max(0, -lower), 0, 0);
    column->addWidget(control);
    // The stretch holds the control at the top of its column instead of letting the row's height
    // spread it.
    column->addStretch(1);
    line->addLayout(column);
    return widget;
}

QWidget* numberRow(const SettingsRow& row, SettingsPresenter& presenter, Refreshers& refreshers) {
    const bool whole = row.kind == SettingsRowKind::wholeNumber;
    auto* field = new SettingsNumberField(whole ? SettingsNumberField::Kind::whole
                                                : SettingsNumberField::Kind::decimal);
    field->setAccessibleName(row.label);

    // The lambdas keep this pointer after numberRow returns, so the row must outlive the field;
    // rows from SettingsRows::all live in its static table.
    const SettingsRow* r = &row;
    if (whole) {
        // The presenter is the connection's context object, so the connection ends if the
        // presenter is destroyed first.
        QObject::connect(field, &SettingsNumberField::wholeCommitted, &presenter,
                         [&presenter, r](std::int64_t value) { presenter.setWholeNumber(*r, value); });
        refreshers.push_back([&presenter, r, field] { field->showValue(r->wholeValue(presenter.draft())); });
    } else {
        QObject::connect(field, &SettingsNumberField::decimalCommitted, &presenter,
                         [&presenter, r](double value) { presenter.setNumber(*r, value); });
        refreshers.push_back(
            [&presenter, r, field] { field->showValue(r->numericValue(presenter.draft())); });
    }
    return labelledRow(row.label, row.caption, field);
}

QWidget* toggleRow(const SettingsRow& row, SettingsPresenter& presenter, Refreshers& refreshers) {
    auto* toggle = new ToggleSwitch(row.label);
    const SettingsRow* r = &row;
    QObject::connect(toggle, &QAbstractButton::toggled, &presenter,
                     [&presenter, r](bool on) { presenter.setToggle(*r, on); });
    refreshers.push_back([&presenter, r, toggle] {
        const bool on = r->toggleValue(presenter.draft());
        // Changing the state emits toggled, which calls setToggle back with the value the draft
        // already holds; a matching state is left untouched.
        if (toggle->isChecked() != on) toggle->setChecked(on);
    });
    // The switch carries its own label, so without a caption the switch alone is the whole row.
    if (row.caption.isEmpty()) return toggle;
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(toggle, 0, Qt::AlignLeft);
    column->addWidget(captionLine(row.caption));
    return block;
}

QWidget* valueRow(const QString& label, std::function<QString()> value, Refreshers& refreshers) {
    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(wrappingLabel(label, TextStyle::body, TextTone::primary), 1, Qt::AlignBaseline);
    line->addSpacing(16);
    auto* shown = new QLabel;
    shown->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(shown, TextStyle::body);
    Theme::setTone(shown, TextTone::secondary);
    line->addWidget(shown, 0, Qt::AlignBaseline);
    // value is moved into the closure and called on every refresh, so the shown text is always its
    // latest result.
    refreshers.push_back([shown, value = std::move(value)] { shown->setText(value()); });
    return widget;
}

QLabel* captionLine(const QString& text) {
    return wrappingLabel(text, TextStyle::caption, TextTone::secondary);
}

QLabel* headline(const QString& text) {
    return wrappingLabel(text, TextStyle::headline, TextTone::primary);
}

}  // namespace SettingsRowWidgets
