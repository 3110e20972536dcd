/*
 * A framed button showing one sidebar filter's symbol, title and count, redrawn through setRow
 * only when one of its drawn fields changes.
 */
#include "ui/main_window/filter_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include "settings/pt_br_number.h"
#include "ui/kit/color.h"
#include "ui/kit/steady_label.h"
#include "ui/kit/theme.h"
#include "ui/main_window/symbol_view.h"

FilterRow::FilterRow(const SidebarPresenter::Row& row, QWidget* parent) : FramedButton(parent), m_row(row) {
    this->row()->setContentsMargins(10, 7, 10, 7);
    this->row()->setSpacing(10);
    m_symbol = new SymbolView(row.symbol, 14, Color::textSecondary());
    m_symbol->setFrameWidth(18);
    m_title = new QLabel(row.title);
    m_title->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(m_title, TextStyle::callout);
    m_count = new SteadyLabel;
    Theme::setTextStyle(m_count, TextStyle::callout);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addContent(m_symbol);
    addContent(m_title, 1);
    addContent(m_count);
    setAccessibleName(row.title);
    m_row.count = -1;  // forces the first setRow to draw
    setRow(row);
}

void FilterRow::setRow(const SidebarPresenter::Row& row) {
    // Only count, accent, selection and title are drawn, so only they trigger a redraw, but m_row
    // still stores the whole row, including the fields that are not compared.
    const bool changed = row.count != m_row.count || row.accent != m_row.accent ||
                         row.isSelected != m_row.isSelected || row.title != m_row.title;
    m_row = row;
    if (!changed) return;
    m_title->setText(row.title);
    m_count->setText(formatCount(row.count));
    Theme::setTone(m_count, row.accent ? TextTone::accent : TextTone::secondary);
    // Every row keeps radius 8; an unselected row gets a default Look, which drops any earlier
    // highlight fill and gold border.
    Look look;
    look.radius = 8;
    if (row.isSelected) {
        look.fill = Color::white(0.07);
        look.border = Color::withOpacity(Color::brandGold(), 0.35);
    }
    setLook(look);
}

QString FilterRow::countText() const {
    // The count text exactly as formatCount produced it.
    return m_count->text();
}
