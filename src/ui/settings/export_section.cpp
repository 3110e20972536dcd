/*
 * Builds the export section's widgets once, in the constructor, into one vertical column: the
 * plugin install button with its caption, the export toggle rows from the shared rows table, the
 * mode radio buttons and the update controls. The toggles and the mode buttons write to the
 * presenter's draft, while the install button and the update controls call their owners directly.
 * refresh reads the draft, the plugin and application state and the update state back into the
 * widgets. It runs at the end of construction, whenever the update options change and when the
 * owning form refreshes. The presenter and the update options are held by reference and must
 * outlive the section.
 */
#include "ui/settings/export_section.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "commands/lightroom_lookup.h"
#include "commands/lightroom_plugin.h"
#include "ui/kit/toggle_switch.h"
#include "ui/settings/settings_presenter.h"
#include "ui/settings/settings_row.h"
#include "ui/settings/settings_texts.h"
#include "ui/settings/update_options.h"

using namespace SettingsRowWidgets;

ExportSection::ExportSection(SettingsPresenter& presenter, UpdateOptions& updates, QWidget* parent)
    : QWidget(parent), m_presenter(presenter), m_updates(updates) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    column->addWidget(headline(QStringLiteral("Lightroom")));
    column->addWidget(captionLine(QStringLiteral(
        "O botão Lightroom da tela principal manda as fotos originais para um plugin no Lightroom Classic. "
        "Lá "
        "elas entram numa coleção Vantelio já selecionadas. Nada é copiado para outra pasta.")));
    auto* install = new QPushButton(QStringLiteral("Instalar plugin do Lightroom"));
    // The install does not go through the draft. The presenter reports the result in its status
    // and emits its plugin state signal, which makes the form refresh this section.
    connect(install, &QPushButton::clicked, &presenter, &SettingsPresenter::installLightroomPlugin);
    column->addWidget(install, 0, Qt::AlignLeft);
    // Starts empty; refresh fills it with the plugin's installed state.
    m_pluginCaption = captionLine(QString());
    column->addWidget(m_pluginCaption);

    // Passing true includes rows that are otherwise shown only with the advanced switch, so all of
    // the section's toggles appear. Each toggle row adds its refresher to m_refreshers, which
    // refresh runs first.
    for (const SettingsRow* row : SettingsRows::of(SettingsSection::export_, true))
        column->addWidget(toggleRow(*row, presenter, m_refreshers), 0, Qt::AlignLeft);
    m_lightroomMissing =
        captionLine(QStringLiteral("Lightroom Classic não foi encontrado entre os aplicativos."));
    column->addWidget(m_lightroomMissing);

    column->addSpacing(8);
    column->addWidget(headline(QStringLiteral("Pasta da pré-seleção")));
    auto* modes = new QWidget;
    modes->setAccessibleName(QStringLiteral("Modo"));
    auto* modeColumn = new QVBoxLayout(modes);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(6);
    // Each radio button's id is its ExportMode value cast to int. idClicked can therefore cast
    // straight back, and refresh finds the draft's button with button(id). The group is parented
    // to the section, not placed in the layout.
    m_mode = new QButtonGroup(this);
    for (ExportMode mode : allExportModes()) {
        auto* option = new QRadioButton(SettingsTexts::exportModeTitle(mode));
        m_mode->addButton(option, static_cast<int>(mode));
        modeColumn->addWidget(option);
    }
    connect(m_mode, &QButtonGroup::idClicked, &presenter,
            [&presenter](int id) { presenter.setExportMode(static_cast<ExportMode>(id)); });
    column->addWidget(modes, 0, Qt::AlignLeft);
    m_modeCaption = captionLine(QString());
    column->addWidget(m_modeCaption);

    column->addSpacing(8);
    column->addWidget(headline(QStringLiteral("Atualizações do Vantelio")));
    // Must come after the headline, because addUpdateOptions appends to the same column layout.
    addUpdateOptions();
    connect(&updates, &UpdateOptions::changed, this, &ExportSection::refresh);
    refresh();
}

void ExportSection::addUpdateOptions() {
    // The constructor installed a QVBoxLayout as this widget's layout, so the cast holds only
    // after that point.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // When updates are not configured, only a caption is added. m_automaticChecks, m_checkNow and
    // m_lastCheck then stay null, and refresh skips the update block.
    if (!m_updates.isConfigured()) {
        column->addWidget(captionLine(QStringLiteral(
            "Esta cópia do Vantelio foi compilada sem o endereço do site de atualizações, então não procura "
            "versões novas. As cópias feitas pelo instalador do Vantelio se atualizam sozinhas.")));
        return;
    }
    m_automaticChecks = new ToggleSwitch(QStringLiteral("Procurar atualizações sozinho (1x por dia)"));
    // The options are written only when the value differs. Otherwise refresh's setChecked, which
    // also emits toggled, would write back the value it just read.
    connect(m_automaticChecks, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != m_updates.checksAutomatically()) m_updates.setChecksAutomatically(on);
    });
    column->addWidget(m_automaticChecks, 0, Qt::AlignLeft);

    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    m_checkNow = new QPushButton(QStringLiteral("Procurar agora"));
    connect(m_checkNow, &QPushButton::clicked, this, [this] {
        if (m_updates.isConfigured()) m_updates.checkForUpdatesNow();
    });
    line->addWidget(m_checkNow, 0, Qt::AlignVCenter);
    m_lastCheck = captionLine(QString());
    // No wrapping keeps the date on the button's line, and the stretch after it keeps both at the
    // left.
    m_lastCheck->setWordWrap(false);
    line->addWidget(m_lastCheck, 0, Qt::AlignVCenter);
    line->addStretch(1);
    column->addWidget(row);
}

void ExportSection::refresh() {
    // Row refreshers run first. Then the captions query the outside state anew on every call:
    // whether the plugin is installed and whether the application is present.
    for (const auto& refresh : m_refreshers) refresh();
    m_pluginCaption->setText(SettingsTexts::pluginCaption(LightroomHandoff::isPluginInstalled()));
    m_lightroomMissing->setVisible(!LightroomHandoff::isLightroomInstalled());

    const ExportMode mode = m_presenter.draft().export_.mode;
    // A mode without a button is skipped, and an already checked button is left alone. setChecked
    // does not emit idClicked, so this does not write back to the draft.
    if (QAbstractButton* chosen = m_mode->button(static_cast<int>(mode)); chosen && !chosen->isChecked())
        chosen->setChecked(true);
    m_modeCaption->setText(SettingsTexts::exportModeCaption(mode));

    // Non-null only when updates are configured (see addUpdateOptions).
    if (m_automaticChecks) {
        const bool on = m_updates.checksAutomatically();
        if (m_automaticChecks->isChecked() != on) m_automaticChecks->setChecked(on);
        m_checkNow->setEnabled(m_updates.canCheckForUpdates());
        const std::optional<QDateTime> last = m_updates.lastCheckDate();
        // With no recorded check, the label is hidden and cleared; otherwise it shows the
        // formatted date.
        m_lastCheck->setVisible(last.has_value());
        m_lastCheck->setText(last ? SettingsTexts::lastCheck(*last) : QString());
    }
}
