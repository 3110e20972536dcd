/*
 * Lays out a column with equal stretches above and below a fixed 44-pixel symbol and a wrapped
 * title and description, and centredRow caps the texts at 380 wide. The symbol is rendered into a
 * pixmap tinted textTertiary, at the device pixel ratio the widget has when setSymbol runs. The
 * title and description are plain labels, changed through their setters.
 */
#include "ui/kit/empty_state.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/centred_row.h"
#include "ui/kit/color.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

namespace {
// The logical side of both the symbol pixmap and its label, in pixels.
constexpr int kSymbolSide = 44;
}

EmptyState::EmptyState(const QString& symbol, const QString& title, const QString& description,
                       QWidget* parent)
    : QWidget(parent),
      m_symbol(new QLabel),
      m_title(new QLabel(title)),
      m_description(new QLabel(description)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    m_symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    // The column's spacing is 0, so this is the only gap between the symbol and the title.
    column->addSpacing(14);
    for (QLabel* label : {m_title, m_description}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
    }
    Theme::setTextStyle(m_title, TextStyle::title2, FontWeight::semibold);
    Theme::setTone(m_title, TextTone::primary);
    Theme::setTextStyle(m_description, TextStyle::body);
    Theme::setTone(m_description, TextTone::secondary);
    // The texts wrap within a column at most 380 wide, centred.
    auto* texts = new QWidget;
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(6);
    textColumn->addWidget(m_title);
    textColumn->addWidget(m_description);
    column->addLayout(centredRow(texts, 380));
    column->addStretch(1);
    // Called last, once the symbol label has been placed. The pixmap starts null, so the early
    // return in setSymbol cannot skip this first render.
    setSymbol(symbol);
}

void EmptyState::setSymbol(const QString& symbol) {
    // A repeated name is rendered again only while the label has no pixmap, which covers an
    // unknown name whose image came back null.
    if (symbol == m_symbolName && !m_symbol->pixmap().isNull()) return;
    m_symbolName = symbol;
    // The ratio is read at call time, so a widget later moved to a screen with a different ratio
    // keeps its old pixmap until setSymbol is given a different name.
    const qreal ratio = devicePixelRatioF();
    m_symbol->setPixmap(QPixmap::fromImage(Icons::image(symbol, kSymbolSide, Color::textTertiary(), ratio)));
    // A fixed size keeps the gap and the layout the same even when the image is null.
    m_symbol->setFixedSize(kSymbolSide, kSymbolSide);
}

void EmptyState::setTitle(const QString& title) {
    m_title->setText(title);
}
void EmptyState::setDescription(const QString& description) {
    m_description->setText(description);
}
QString EmptyState::title() const {
    return m_title->text();
}
QString EmptyState::description() const {
    return m_description->text();
}
