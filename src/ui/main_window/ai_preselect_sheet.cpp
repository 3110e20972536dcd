/*
 * Builds the dialog from the presenter's table: a header, a scrolling form of switch sections, the
 * minimum-score slider and the closing switch, then a footer with the status line and buttons. The
 * working copy m_options is loaded at construction. Each checkbox and slider change writes into it
 * and calls refresh, which runs AIPreselect::select against the model's rows and groups to count
 * matches. The model's item, group and processing signals also call refresh, so the line and the
 * run button follow background analysis. Run hands the options to the model and accepts the
 * dialog.
 */
#include "ui/main_window/ai_preselect_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "library/ai_preselection.h"
#include "library/library_model.h"
#include "ui/kit/brand_mark.h"
#include "ui/kit/color.h"
#include "ui/kit/theme.h"
#include "ui/main_window/ai_preselect_presenter.h"
#include "ui/main_window/strip_presenter.h"
#include "ui/main_window/symbol_view.h"

namespace P = AIPreselectPresenter;

namespace {

// Created without a parent; the label is reparented when its layout is installed on a widget.
QLabel* text(const QString& s, TextStyle style, TextTone tone = TextTone::primary) {
    auto* l = new QLabel(s);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    Theme::setTextStyle(l, style);
    Theme::setTone(l, tone);
    return l;
}

}  // namespace

AIPreselectSheet::AIPreselectSheet(LibraryModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_options(AIPreselectOptions::load()) {
    setWindowTitle(QStringLiteral("Pré-selecionar com IA"));
    // Window-modal blocks input only to the parent window.
    setWindowModality(Qt::WindowModal);
    // The size is fixed; the scroll area absorbs a form taller than the space left.
    setFixedSize(520, 680);
    Theme::setSurface(this, Surface::panel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new BrandMark(48), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = text(QStringLiteral("Pré-selecionar com IA"), TextStyle::title2);
    Theme::setTextStyle(title, TextStyle::title2, FontWeight::semibold);
    titles->addWidget(title);
    titles->addWidget(
        text(QStringLiteral("A IA marca as melhores fotos aqui no app. Nada é copiado nem movido "
                            "para pasta."),
             TextStyle::body, TextTone::secondary));
    header->addLayout(titles, 1);
    column->addLayout(header);

    // Options.
    auto* scroll = new QScrollArea;
    // A resizable widget lets the form follow the viewport's width. The vertical scrollbar is
    // always on and horizontal scrolling is off, and the form's 8-pixel right margin keeps its
    // content off the bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 8, 0);
    formColumn->setSpacing(18);
    // Each switch gives one checkbox whose initial state is read through its member pointer. A
    // toggle writes back through the same pointer and refreshes. Every box goes into m_boxes for
    // checkBox().
    auto addSwitches = [&](QVBoxLayout* into, const P::SwitchSection& section) {
        for (const P::Switch& s : section.switches) {
            auto* box = new QCheckBox(s.label);
            box->setChecked(m_options.*(s.field));
            if (!s.toolTip.isEmpty()) box->setToolTip(s.toolTip);
            // The member pointer is captured by value, so it outlives the loop, and the connection
            // is tied to this sheet.
            connect(box, &QCheckBox::toggled, this, [this, field = s.field](bool on) {
                m_options.*field = on;
                refresh();
            });
            into->addWidget(box);
            m_boxes.push_back(box);
        }
    };
    const auto& sections = P::switchSections();
    for (const P::SwitchSection& section : sections) {
        // The first pass adds only headed sections. The headless closing section is added after
        // the score block, so it comes last.
        if (section.heading.isEmpty()) continue;
        auto* block = new QVBoxLayout;
        block->setSpacing(8);
        block->addWidget(text(section.heading, TextStyle::headline));
        addSwitches(block, section);
        formColumn->addLayout(block);
    }
    auto* scoreBlock = new QVBoxLayout;
    scoreBlock->setSpacing(8);
    scoreBlock->addWidget(text(P::minScoreHeading(), TextStyle::headline));
    auto* scoreRow = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal);
    // The range runs 0…16 with single and page steps of 1, so each key press or click moves one
    // 0.05 step.
    m_slider->setRange(0, P::kSliderSteps);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    // The value is set before valueChanged is connected. Setting it later would call refresh
    // before m_status and m_run exist, and would rewrite minScore with the rounded value.
    m_slider->setValue(P::sliderPosition(m_options.minScore));
    m_minScore = new QLabel;
    Theme::setTextStyle(m_minScore, TextStyle::body);
    // A fixed width keeps the slider from shifting as the number of digits changes.
    m_minScore->setFixedWidth(36);
    m_minScore->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // The stored score becomes whole hundredths from the position, such as 0.35 at position 7.
        m_options.minScore = P::minScoreAt(position);
        refresh();
    });
    scoreRow->addWidget(m_slider, 1);
    scoreRow->addWidget(m_minScore);
    scoreBlock->addLayout(scoreRow);
    scoreBlock->addWidget(text(QStringLiteral("Fotos com score abaixo disso ficam de fora."),
                               TextStyle::caption, TextTone::secondary));
    formColumn->addLayout(scoreBlock);
    for (const P::SwitchSection& section : sections)
        if (section.heading.isEmpty()) addSwitches(formColumn, section);
    // The stretch keeps the sections at the top when the form is shorter than the viewport.
    formColumn->addStretch(1);
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(new SymbolView(StripPresenter::aiSymbol(), 14, Color::brandGold()), 0,
                      Qt::AlignVCenter);
    m_status = text({}, TextStyle::callout);
    footer->addWidget(m_status, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancelar"));
    // Cancel never takes Return, and the run button is the default, so Return starts a run; Escape
    // rejects through QDialog.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_run = new QPushButton(QStringLiteral("Pré-selecionar"));
    Theme::setButtonRole(m_run, ButtonRole::prominent);
    m_run->setDefault(true);
    connect(m_run, &QPushButton::clicked, this, &AIPreselectSheet::run);
    footer->addWidget(m_cancel);
    footer->addWidget(m_run);
    column->addLayout(footer);

    // All three model signals call refresh. The refresh that follows fills the status line, the
    // run button's state and the score text, which start empty.
    for (auto signal :
         {&LibraryModel::itemsChanged, &LibraryModel::groupsChanged, &LibraryModel::isProcessingChanged})
        connect(&model, signal, this, &AIPreselectSheet::refresh);
    refresh();
}

void AIPreselectSheet::refresh() {
    const auto& rows = m_model.items();
    const std::int64_t analysed = AIPreselect::analysedCount(rows);
    std::int64_t matches = 0;
    // Select runs only when no analysis is running and some photo is analysed; otherwise matches
    // stays 0, which status ignores.
    if (!m_model.isProcessing() && analysed > 0)
        matches = AIPreselect::select(rows, m_model.groups(), m_options).size();
    const P::Status status = P::status(m_model.isProcessing(), analysed, matches);
    m_status->setText(status.line);
    m_run->setEnabled(status.canRun);
    m_minScore->setText(P::minScoreText(m_options.minScore));
}

void AIPreselectSheet::run() {
    // When refresh left the button disabled, nothing runs, however run was reached.
    if (!m_run->isEnabled()) return;
    m_model.runAIPreselect(m_options);
    // Accept closes the sheet with the Accepted result after the options are handed to the model.
    accept();
}

QString AIPreselectSheet::statusLine() const {
    return m_status->text();
}

QCheckBox* AIPreselectSheet::checkBox(const QString& label) const {
    // A linear search by visible label returns the first box that matches, or nullptr when none
    // does.
    for (QCheckBox* box : m_boxes)
        if (box->text() == label) return box;
    return nullptr;
}

QString AIPreselectSheet::minScoreText() const {
    return m_minScore->text();
}
