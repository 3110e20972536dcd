/*
 * Holds one vertical layout whose contents are discarded and rebuilt when the presenter's section
 * or advanced switch changes; every other change only refreshes. rebuild asks the rows table for
 * the section's rows and picks a widget for each row kind: number fields, toggles or special rows
 * built here. The export section is handed whole to an ExportSection. Each row pushes a refresher
 * closure into m_refreshers. refresh runs them all and then the export section's refresh, so the
 * widgets follow the draft, the stored settings and the file state without being recreated.
 */
#include "ui/settings/settings_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/analysis_store.h"
#include "ui/settings/export_section.h"
#include "ui/settings/settings_presenter.h"
#include "ui/settings/settings_row.h"
#include "ui/settings/settings_texts.h"

using namespace SettingsRowWidgets;

namespace {

constexpr int kSamplesFieldWidth = 160;

}  // namespace

SettingsForm::SettingsForm(SettingsPresenter& presenter, UpdateOptions& updates, QWidget* parent)
    : QWidget(parent), m_presenter(presenter), m_updates(updates), m_rows(new QVBoxLayout(this)) {
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(kRowSpacing);
    // A section or advanced change alters which rows exist, so it rebuilds. The other signals only
    // change values, so they refresh.
    connect(&presenter, &SettingsPresenter::sectionChanged, this, &SettingsForm::rebuild);
    connect(&presenter, &SettingsPresenter::showAdvancedChanged, this, &SettingsForm::rebuild);
    connect(&presenter, &SettingsPresenter::draftChanged, this, &SettingsForm::refresh);
    connect(&presenter, &SettingsPresenter::fileProblemChanged, this, &SettingsForm::refresh);
    connect(&presenter, &SettingsPresenter::lightroomStateChanged, this, &SettingsForm::refresh);
    // Needed because the training rows read store.settings(), which can change without any
    // draftChanged.
    connect(&presenter.store(), &AnalysisStore::settingsChanged, this, &SettingsForm::refresh);
    rebuild();
}

void SettingsForm::rebuild() {
    // Items are taken from index 0 until none remain, including the stretch added last time.
    // Widgets are hidden at once so they leave the screen, and deleted later so that none is
    // destroyed while a call into it may still be on the stack.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old refreshers capture widgets that are being deleted, so they must be cleared before
    // refresh runs again. m_export is reset so that refresh skips the old section.
    m_refreshers.clear();
    m_export = nullptr;

    const SettingsSection section = m_presenter.section();
    // The export section builds its own rows and refreshers; the form only calls its refresh.
    if (section == SettingsSection::export_) {
        m_export = new ExportSection(m_presenter, m_updates);
        m_rows->addWidget(m_export);
    } else {
        for (const SettingsRow* row : SettingsRows::of(section, m_presenter.showAdvanced())) {
            switch (row->kind) {
                case SettingsRowKind::number:
                case SettingsRowKind::wholeNumber:
                    m_rows->addWidget(numberRow(*row, m_presenter, m_refreshers));
                    break;
                case SettingsRowKind::toggle:
                    // A toggle without a caption is left-aligned at its natural width. With a
                    // caption it gets the default alignment and so the full row width.
                    m_rows->addWidget(toggleRow(*row, m_presenter, m_refreshers), 0,
                                      row->caption.isEmpty() ? Qt::AlignLeft : Qt::Alignment());
                    break;
                // Every other kind goes to specialRow, which returns an empty widget for a kind it
                // does not handle.
                default:
                    m_rows->addWidget(specialRow(*row));
                    break;
            }
        }
    }
    m_rows->addStretch(1);
    // Fills the new widgets from the current draft and store.
    refresh();
}

void SettingsForm::refresh() {
    for (const auto& refresh : m_refreshers) refresh();
    if (m_export) m_export->refresh();
}

QWidget* SettingsForm::specialRow(const SettingsRow& row) {
    // The lambdas below capture the store by reference, so it must outlive the widgets of this
    // form.
    const AnalysisStore& store = m_presenter.store();
    switch (row.kind) {
        case SettingsRowKind::lessonCounts:
            return valueRow(
                row.label,
                [&store] {
                    // Read from the stored settings at each refresh, never from the draft.
                    const ClosedEyesSettings& eyes = store.settings().closedEyes;
                    return SettingsTexts::lessonCounts(eyes.openLessons(), eyes.closedLessons());
                },
                m_refreshers);
        case SettingsRowKind::learnedThreshold: {
            // The learned value when there is one; the caption line in its place otherwise.
            auto* holder = new QWidget;
            auto* stack = new QVBoxLayout(holder);
            stack->setContentsMargins(0, 0, 0, 0);
            QWidget* value = valueRow(
                row.label,
                [&store] {
                    const std::optional<double> learned = store.settings().closedEyes.learnedClosedEAR;
                    return learned ? SettingsTexts::learnedThreshold(*learned) : QString();
                },
                m_refreshers);
            QLabel* none = captionLine(SettingsTexts::noLearnedThreshold());
            stack->addWidget(value);
            stack->addWidget(none);
            // Exactly one of the two lines is visible, chosen anew at each refresh.
            m_refreshers.push_back([&store, value, none] {
                const bool learned = store.settings().closedEyes.learnedClosedEAR.has_value();
                value->setVisible(learned);
                none->setVisible(!learned);
            });
            return holder;
        }
        case SettingsRowKind::eraseTraining: {
            auto* holder = new QWidget;
            auto* line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 0, 0);
            auto* erase = new QPushButton(row.label);
            connect(erase, &QPushButton::clicked, this, &SettingsForm::eraseTrainingRequested);
            line->addWidget(erase);
            line->addStretch(1);
            // Disabled while the configuration file has a problem; eraseEyeTraining also returns
            // at once in that case.
            m_refreshers.push_back(
                [this, erase] { erase->setEnabled(!m_presenter.fileProblem().has_value()); });
            return holder;
        }
        case SettingsRowKind::samples:
            return samplesRow(row);
        default:
            return new QWidget;
    }
}

QWidget* SettingsForm::samplesRow(const SettingsRow& row) {
    auto* field = new QLineEdit;
    field->setFixedWidth(kSamplesFieldWidth);
    field->setPlaceholderText(QStringLiteral("0,25; 0,50; 0,75"));
    field->setAccessibleName(row.label);
    // textEdited fires only on typing, not on the refresher's setText, so refreshing does not feed
    // back into the presenter.
    connect(field, &QLineEdit::textEdited, &m_presenter, &SettingsPresenter::setSamplesText);
    m_refreshers.push_back([this, field] {
        // Each keystroke returns through draftChanged. The text is replaced only when it differs,
        // so the cursor is not reset while typing.
        if (field->text() != m_presenter.samplesText()) field->setText(m_presenter.samplesText());
    });
    return baselineRow(row.label, row.caption, field);
}
