/*
 * Builds the keyboard help dialog from the rows it is given: a title row, a scrollable body with
 * the key table and a note, and a footer with the close button. Its height is fitted to the parent
 * window when it is built and again on every show. fittedHeight keeps the natural height when it
 * fits; otherwise the scroll area shrinks, so only the body scrolls.
 */
#include "ui/culling/shortcuts_help_view.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/culling/key_label.h"
#include "ui/kit/brand_mark.h"
#include "ui/kit/color.h"
#include "ui/kit/theme.h"

namespace {

// The keys are printed monospaced, semibold.
QFont keyFont() {
    QFont font = Theme::font(TextStyle::body, FontWeight::semibold);
    // The families are tried in order. The monospace style hint lets the font system pick a
    // fixed-width face when neither family is available.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

}  // namespace

ShortcutsHelpView::ShortcutsHelpView(std::vector<ShortcutRow> rows, QWidget* parent)
    : QDialog(parent), m_rows(std::move(rows)) {
    setWindowTitle(QStringLiteral("Atalhos de teclado"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto* title = new QHBoxLayout;
    title->setSpacing(12);
    title->addWidget(new BrandMark(36), 0, Qt::AlignVCenter);
    auto* heading = new QLabel(QStringLiteral("Atalhos (iguais ao Lightroom)"));
    heading->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(heading, TextStyle::title3, FontWeight::semibold);
    title->addWidget(heading, 1, Qt::AlignVCenter);
    column->addLayout(title);

    // The keys and the note scroll between the title and the button when the
    // window is too short for the whole table.
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(14);
    auto* table = new QGridLayout;
    table->setHorizontalSpacing(18);
    table->setVerticalSpacing(8);
    table->setColumnStretch(1, 1);
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        table->addWidget(new KeyLabel(m_rows[i].key, keyFont(), Color::brandGold()), i, 0,
                         Qt::AlignLeft | Qt::AlignTop);
        auto* action = new QLabel(m_rows[i].action);
        action->setTextFormat(Qt::PlainText);
        action->setWordWrap(true);
        Theme::setTextStyle(action, TextStyle::body);
        table->addWidget(action, i, 1);  // the whole cell's width, so long texts wrap within it
    }
    bodyColumn->addLayout(table);

    auto* note = new QLabel(QStringLiteral(
        "Os mesmos atalhos do módulo Biblioteca do Lightroom Classic. Tudo é salvo sozinho: reabrir a pasta "
        "devolve as marcas."));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    Theme::setTextStyle(note, TextStyle::caption);
    Theme::setTone(note, TextTone::secondary);
    bodyColumn->addWidget(note);

    m_body = new QScrollArea;
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->setWidgetResizable(true);
    m_body->setWidget(body);
    m_body->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    column->addWidget(m_body, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Fechar"));
    close->setDefault(true);
    // Default and auto-default make Return press the close button, which accepts the dialog.
    close->setAutoDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(close);
    column->addLayout(footer);
    // Without a parent the available height is unbounded, so the sheet takes its natural height.
    fitTo(parent != nullptr ? parent->window()->height() : QWIDGETSIZE_MAX);
}

int ShortcutsHelpView::fittedHeight(int naturalHeight, int availableHeight) {
    // The lower bound is the smaller of the natural height and kMinimumHeight, so it never exceeds
    // the upper bound, as std::clamp requires. A natural height of 700 gives 500 in a 500-pixel
    // window and 240 in a 200-pixel window. A natural height of 180 stays 180 whatever the window.
    return std::clamp(availableHeight, std::min(naturalHeight, kMinimumHeight), naturalHeight);
}

void ShortcutsHelpView::fitTo(int availableHeight) {
    // Measured once polished, with the fonts and margins the sheet is shown with.
    ensurePolished();
    const QMargins margins = layout()->contentsMargins();
    // The body is measured at the width it gets inside the dialog's margins, so wrapped action
    // texts count with their real number of lines.
    const int bodyHeight =
        m_body->widget()->layout()->totalHeightForWidth(kWidth - margins.left() - margins.right());
    // Fixing the body at its full height first makes the dialog's size hint its natural height.
    // The body then shrinks by exactly the excess: a body of 600 with a natural height of 760 in a
    // 500-pixel window leaves a body of 340.
    m_body->setFixedHeight(bodyHeight);
    const int natural = layout()->totalSizeHint().height();
    const int height = fittedHeight(natural, availableHeight);
    // The scroll bar appears only when the sheet is below its natural height.
    m_body->setVerticalScrollBarPolicy(height < natural ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_body->setFixedHeight(bodyHeight - (natural - height));
    setFixedSize(kWidth, height);
}

void ShortcutsHelpView::showEvent(QShowEvent* event) {
    // The window may have been resized since the sheet was made.
    if (parentWidget() != nullptr) fitTo(parentWidget()->window()->height());
    QDialog::showEvent(event);
}
