/*
 * Builds the main window's toolbar row and keeps it in step with the library model. The
 * constructor lays out the title item, the mode switch and the action buttons, wires clicks to the
 * commands or the hooks, and connects five model signals to refresh. refresh recomputes texts,
 * enabled states, looks and the picked count through ToolbarPresenter. The menu is refilled by
 * rebuildMenu each time it is about to show, and each of its actions calls trigger with its entry.
 */
#include "ui/main_window/main_toolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <algorithm>

#include "commands/library_commands.h"
#include "library/library_model.h"
#include "library/workspace_state.h"
#include "settings/analysis_store.h"
#include "ui/kit/brand_mark.h"
#include "ui/kit/color.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/steady_label.h"
#include "ui/kit/theme.h"
#include "ui/main_window/content_presenter.h"
#include "ui/main_window/framed_button.h"
#include "ui/main_window/mode_switch.h"
#include "ui/main_window/strip_presenter.h"
#include "ui/main_window/symbol_view.h"

namespace {

// Shared height of the AI, Lightroom and menu buttons; the menu button is a square of this side.
constexpr int kButtonHeight = 30;

// Makes a plain-text label already styled and toned; the template parameter lets a caller create a
// SteadyLabel instead of a QLabel.
template <class Label = QLabel>
Label* label(const QString& text, TextStyle style, FontWeight weight, TextTone tone) {
    auto* l = new Label(text);
    l->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(l, style, weight);
    Theme::setTone(l, tone);
    return l;
}

// Like label() but with no text yet; refresh supplies it later through setFullText.
ElidedLabel* elidedLabel(TextStyle style, FontWeight weight, TextTone tone) {
    auto* l = new ElidedLabel;
    Theme::setTextStyle(l, style, weight);
    Theme::setTone(l, tone);
    return l;
}

// The brand mark with the title and the subtitle side by side. When they do
// not both fit, the title keeps kTitleRoom (or its whole width when shorter)
// and the subtitle (the photo count and the date) keeps the rest; past that
// the title ends in "…" first.
class TitleItem final : public QWidget {
  public:
    TitleItem(ElidedLabel* title, ElidedLabel* subtitle) : m_title(title), m_subtitle(subtitle) {
        // The Ignored horizontal policy makes the layout size the item by its stretch rather than
        // by its texts' hints.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kLeading, 0, 0, 0);
        row->setSpacing(kSpacing);
        m_mark = new BrandMark(26);
        row->addWidget(m_mark, 0, Qt::AlignVCenter);
        row->addWidget(title, 0, Qt::AlignVCenter);
        row->addWidget(subtitle, 0, Qt::AlignVCenter);
        // The trailing stretch keeps both texts at the left when there is spare width.
        row->addStretch(1);
        fit();
    }

    // Shares the width between the two texts; run when a text or the width changes.
    void fit() {
        // Worked case: width 400 and a mark hint 26 wide give fixedWidth 4 + 26 + 10 = 40. A title
        // hint of 150 is held to 96, and the subtitle gets 400 − 40 − 96 − 10 = 254, clamped
        // between 24 and its own hint (say 180, so 180).
        const int title = std::min(m_title->sizeHint().width(), kTitleRoom);
        const int subtitle = std::clamp(width() - fixedWidth() - title - kSpacing, kLabelFloor,
                                        std::max(kLabelFloor, m_subtitle->sizeHint().width()));
        // Minimums are set only when they change, since both refresh and every resize call fit.
        if (m_title->minimumWidth() != title) m_title->setMinimumWidth(title);
        if (m_subtitle->minimumWidth() != subtitle) m_subtitle->setMinimumWidth(subtitle);
        // The item itself never gets narrower than the mark, the title's share and the subtitle's
        // floor.
        const int least = fixedWidth() + title + kSpacing + kLabelFloor;
        if (minimumWidth() != least) setMinimumWidth(least);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fit();
    }

  private:
    static constexpr int kLeading = 4;
    static constexpr int kSpacing = 10;
    static constexpr int kTitleRoom = 96;
    static constexpr int kLabelFloor = 24;  // a label keeps room for a letter and "…"

    int fixedWidth() const { return kLeading + m_mark->sizeHint().width() + kSpacing; }

    ElidedLabel* m_title;
    ElidedLabel* m_subtitle;
    BrandMark* m_mark = nullptr;
};

}  // namespace

MainToolbar::MainToolbar(LibraryModel& model, LibraryCommands& commands, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_model(model), m_commands(commands), m_hooks(std::move(hooks)) {
    Theme::setSurface(this, Surface::panel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(10);

    // Title item. It takes the same share of the row as the buttons on the
    // right, whatever its texts ask for, so the mode switch stays in the
    // middle; a long folder name ends in "…".
    m_title = elidedLabel(TextStyle::headline, FontWeight::semibold, TextTone::primary);
    m_subtitle = elidedLabel(TextStyle::callout, FontWeight::regular, TextTone::secondary);
    m_titleItem = new TitleItem(m_title, m_subtitle);
    row->addWidget(m_titleItem, 1);

    m_modeSwitch = new ModeSwitch(model);
    row->addWidget(m_modeSwitch, 0, Qt::AlignCenter);

    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);

    m_ai = new FramedButton;
    m_ai->setFixedHeight(kButtonHeight);
    m_ai->row()->setContentsMargins(12, 0, 12, 0);
    m_ai->row()->setSpacing(6);
    m_aiSymbol = new SymbolView(StripPresenter::aiSymbol(), 12, Color::brandGoldLight());
    m_ai->addContent(m_aiSymbol);
    m_ai->addContent(label(QStringLiteral("Pré-selecionar com IA"), TextStyle::callout, FontWeight::medium,
                           TextTone::accent));
    m_ai->setAccessibleName(QStringLiteral("Pré-selecionar com IA"));
    // The hook may be empty; a click then does nothing.
    connect(m_ai, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.openAIPreselect) m_hooks.openAIPreselect();
    });
    actionRow->addWidget(m_ai);

    m_lightroom = new FramedButton;
    m_lightroom->setFixedHeight(kButtonHeight);
    m_lightroom->row()->setContentsMargins(12, 0, 12, 0);
    m_lightroom->row()->setSpacing(8);
    m_lightroom->addContent(label(QStringLiteral("Enviar ao Lightroom"), TextStyle::callout,
                                  FontWeight::semibold, TextTone::onGold));
    // The count follows every mark: a new count of the same width lays nothing out.
    m_lightroomCount = label<SteadyLabel>({}, TextStyle::callout, FontWeight::regular, TextTone::onGold);
    m_lightroom->addContent(m_lightroomCount);
    m_lightroom->setAccessibleName(QStringLiteral("Enviar ao Lightroom"));
    connect(m_lightroom, &QAbstractButton::clicked, this,
            [this] { m_commands.lightroom().sendToLightroom(); });
    actionRow->addWidget(m_lightroom);

    m_menuButton = new FramedButton;
    m_menuButton->setFixedSize(kButtonHeight, kButtonHeight);
    // The menu button's look is fixed here; refresh never changes it, unlike the AI and Lightroom
    // buttons.
    m_menuButton->setLook({Color::white(0.05), Color::hairline(), 8, false});
    auto* ellipsis = new SymbolView(QStringLiteral("ellipsis"), 14, Color::textSecondary());
    ellipsis->setFixedSize(kButtonHeight, kButtonHeight);
    m_menuButton->addContent(ellipsis);
    m_menuButton->setToolTip(ToolbarPresenter::menuButtonHelp());
    m_menuButton->setAccessibleName(ToolbarPresenter::menuButtonHelp());
    m_menu = new QMenu(this);
    connect(m_menu, &QMenu::aboutToShow, this, &MainToolbar::rebuildMenu);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
        // The popup's right edge lines up with the button's, 4 px below it. For a 30 px button and
        // a 200 px menu the point is (−170, 34) in button coordinates.
        m_menu->popup(m_menuButton->mapToGlobal(
            QPoint(m_menuButton->width() - m_menu->sizeHint().width(), m_menuButton->height() + 4)));
    });
    actionRow->addWidget(m_menuButton);
    // Stretch 1 matches the title item's, with the buttons pushed to the right edge.
    row->addWidget(actions, 1, Qt::AlignRight | Qt::AlignVCenter);

    for (auto signal : {&LibraryModel::itemsChanged, &LibraryModel::folderNameChanged,
                        &LibraryModel::isReadingFolderChanged, &LibraryModel::isProcessingChanged,
                        &LibraryModel::isExportingChanged})
        connect(&model, signal, this, &MainToolbar::refresh);
    // Both run once here, so the toolbar shows the model's current state before any signal fires.
    refresh();
    rebuildMenu();
}

void MainToolbar::refresh() {
    const auto& rows = m_model.items();
    m_title->setFullText(ContentPresenter::title(m_model.folderName()));
    // The subtitle's date is the first item's capture time, or none for an empty library.
    m_subtitle->setFullText(ContentPresenter::toolbarSubtitle(
        static_cast<std::int64_t>(rows.size()), rows.empty() ? std::nullopt : rows.front().capturedAt));
    // fit runs after the new texts are set, so the width split uses their new size hints.
    static_cast<TitleItem*>(m_titleItem)->fit();

    const auto ai =
        ToolbarPresenter::aiButton(!rows.empty(), m_model.isReadingFolder(), m_model.isProcessing());
    m_ai->setEnabled(ai.enabled);
    if (m_ai->toolTip() != ai.help) m_ai->setToolTip(ai.help);
    // Enabled: gold fill at 0.08 and border at 0.55; disabled halves both, to 0.04 and 0.25.
    m_ai->setLook({Color::withOpacity(Color::brandGold(), ai.enabled ? 0.08 : 0.04),
                   Color::withOpacity(Color::brandGold(), ai.enabled ? 0.55 : 0.25), 8, false});
    m_aiSymbol->setColor(ai.enabled ? Color::brandGoldLight() : Color::textTertiary());

    const std::int64_t picked = m_model.filterCounts().picked;
    const auto lightroom = ToolbarPresenter::lightroomButton(picked, m_model.isExporting());
    m_lightroom->setEnabled(lightroom.enabled);
    if (m_lightroom->toolTip() != lightroom.help) m_lightroom->setToolTip(lightroom.help);
    // Solid gold when enabled and gold at 0.35 when not, with no border.
    m_lightroom->setLook(
        {Color::withOpacity(Color::brandGold(), lightroom.enabled ? 1.0 : 0.35), Qt::transparent, 8, false});
    const auto count = ToolbarPresenter::lightroomCount(picked);
    // With no count from the presenter the label is hidden and emptied, so lightroomCountText
    // returns an empty string.
    m_lightroomCount->setVisible(count.has_value());
    m_lightroomCount->setText(count.value_or(QString()));
}

QString MainToolbar::lightroomCountText() const {
    // A hidden count reads as empty, whatever text the label holds.
    return m_lightroomCount->isHidden() ? QString() : m_lightroomCount->text();
}

QString MainToolbar::title() const {
    return m_title->fullText();
}

QString MainToolbar::subtitle() const {
    return m_subtitle->fullText();
}

void MainToolbar::rebuildMenu() {
    // Clearing first keeps each rebuild from piling entries onto the last; the cleared actions the
    // menu owns are deleted along with their connections.
    m_menu->clear();
    // The export mode comes from the shared analysis settings, not from the model, and feeds the
    // command state the presenter uses to enable entries.
    const ExportMode mode = AnalysisStore::shared().settings().export_.mode;
    for (const auto& item : ToolbarPresenter::mainMenu(CommandState::of(m_model, mode))) {
        if (item.isSeparator()) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(item.title);
        action->setEnabled(item.enabled);
        // The entry is captured by value, so each action triggers its own entry after the loop has
        // moved on.
        connect(action, &QAction::triggered, this, [this, entry = item.entry] { trigger(entry); });
    }
}

void MainToolbar::trigger(ToolbarPresenter::Entry entry) {
    using E = ToolbarPresenter::Entry;
    switch (entry) {
        case E::openFolder:
            m_commands.folders().chooseFolder();
            break;
        case E::pickAllInFilter:
            m_model.pickAllInFilter();
            break;
        case E::clearPreselection:
            m_model.clearPreselection();
            break;
        case E::exportPreselection:
            m_commands.exports().exportPreselection();
            break;
        case E::writeXMP:
            m_commands.xmp().writeXMPSidecars();
            break;
        case E::copyNames:
            m_commands.exports().copyFileNames();
            break;
        case E::saveReport:
            m_commands.report().saveReport();
            break;
        case E::summary:
            m_model.workspace().setShowingSummary(true);
            break;
        case E::shortcuts:
            m_model.workspace().setShowingShortcuts(true);
            break;
        case E::settings:
            if (m_hooks.openSettings) m_hooks.openSettings();
            break;
        // Separators never reach trigger from the menu, since rebuildMenu adds no action for them;
        // they are listed so the switch covers every entry.
        case E::separator1:
        case E::separator2:
        case E::separator3:
            break;
    }
}
