/*
 * Assembles the settings window as a splitter. The sidebar holds the section list and the advanced
 * switch; the detail column holds the header, a gold rule, the file-problem banner, the scrolling
 * form and the status bar. Every state shown comes from the presenter, whose signals call the
 * refresh methods that copy that state into the widgets. User actions go back to the presenter,
 * and m_fillingSections stops the list from echoing its own repopulation. Destructive actions pass
 * through one window-modal confirmation at a time, held in m_confirmation.
 */
#include "ui/settings/settings_view.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "ui/kit/brand_mark.h"
#include "ui/kit/color.h"
#include "ui/kit/icons.h"
#include "ui/kit/system_color.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggle_switch.h"
#include "ui/settings/settings_form.h"
#include "ui/settings/settings_number_field.h"
#include "ui/settings/settings_presenter.h"
#include "ui/settings/settings_row_widgets.h"

namespace {

// Sidebar width limits in pixels. The splitter starts the sidebar at the ideal width, between the
// minimum and the maximum.
constexpr int kSidebarMinimumWidth = 196;
constexpr int kSidebarIdealWidth = 208;
constexpr int kSidebarMaximumWidth = 240;
// With the 196 px sidebar minimum this gives 716 px, which fits inside the window's 840 px minimum
// width.
constexpr int kDetailMinimumWidth = 520;
// The form stops growing at 640 px, and the page's trailing stretch takes the rest of a wide
// viewport.
constexpr int kFormMaximumWidth = 640;
constexpr int kFormPadding = 24;
// Minimum width of a confirmation's message column.
constexpr int kAlertWidth = 400;

// A plain area filled with one colour of the palette.
class FilledArea : public QWidget {
  public:
    explicit FilledArea(QColor color, QWidget* parent = nullptr)
        : QWidget(parent), m_color(std::move(color)) {}

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

  private:
    QColor m_color;
};

// Formats a colour as a style-sheet rgba() with every channel from 0 to 255, alpha included as an
// integer: opaque white gives "rgba(255, 255, 255, 255)".
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The section list over the sidebar's own background; the chosen section in the tint.
QString sectionListStyle() {
    return QStringLiteral(
               "QListWidget { background: transparent; padding: 0px 8px; }"
               "QListWidget::item { color: %1; padding: 5px 8px; border-radius: 5px; }"
               "QListWidget::item:hover { background: %2; }"
               "QListWidget::item:selected { color: %3; background: %4; }")
        .arg(css(Color::textPrimary()), css(Color::white(0.04)), css(Color::brandGoldLight()),
             css(Color::withOpacity(Color::brandGold(), 0.22)));
}

// Installs a horizontal layout on owner with no margins. Callers that need padding set the margins
// afterwards.
QHBoxLayout* rowLayout(QWidget* owner, int spacing) {
    auto* line = new QHBoxLayout(owner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

}  // namespace

// The presenter is parented to the view, so Qt deletes it with the window. store, desktop and
// updates are only referenced.
SettingsView::SettingsView(AnalysisStore& store, Desktop& desktop, UpdateOptions& updates, QWidget* parent)
    : QWidget(parent), m_presenter(new SettingsPresenter(store, desktop, this)), m_updates(updates) {
    setWindowTitle(QStringLiteral("Configuração"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(900, 640);

    // Neither side can be collapsed by dragging the handle, and on resize only the detail side
    // grows.
    auto* split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    split->addWidget(buildSidebar());
    split->addWidget(buildDetail());
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // width() is the 900 px set by resize above, so the detail starts at 900 - 208 = 692 px.
    split->setSizes({kSidebarIdealWidth, width() - kSidebarIdealWidth});
    auto* whole = new QHBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(split);

    // The build calls above must run before these connections and the first refreshes, because
    // every refresh writes into widgets they create, and m_form is set in buildDetail.
    SettingsPresenter& p = *m_presenter;
    connect(&p, &SettingsPresenter::showAdvancedChanged, this, [this] {
        refreshSidebar();
        refreshHeader();
    });
    connect(&p, &SettingsPresenter::sectionChanged, this, [this] {
        refreshSidebar();
        refreshHeader();
        // A section opens at its first row, whatever the one before was scrolled to.
        m_scroll->verticalScrollBar()->setValue(0);
    });
    // A broken or mended file changes the banner, the Save button and the text of an open restore
    // confirmation.
    connect(&p, &SettingsPresenter::fileProblemChanged, this, [this] {
        refreshHeader();
        refreshRestoreConfirmation();
    });
    connect(&p, &SettingsPresenter::statusChanged, this, &SettingsView::refreshStatus);
    connect(m_form, &SettingsForm::eraseTrainingRequested, this, &SettingsView::confirmEraseTraining);
    // Fills the widgets once with the presenter's starting state, since no signal has fired yet.
    refreshSidebar();
    refreshHeader();
    refreshStatus();
}

SettingsView::~SettingsView() = default;

QWidget* SettingsView::buildSidebar() {
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    Theme::setSurface(sidebar, Surface::panel);
    sidebar->setMinimumWidth(kSidebarMinimumWidth);
    sidebar->setMaximumWidth(kSidebarMaximumWidth);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* headerRow = rowLayout(header, 10);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->addWidget(new BrandMark(28));
    auto* name = new QLabel(QStringLiteral("Configuração"));
    Theme::setTextStyle(name, TextStyle::headline);
    headerRow->addWidget(name, 1);
    column->addWidget(header);

    m_sections = new QListWidget;
    m_sections->setObjectName(QStringLiteral("settingsSections"));
    m_sections->setFrameShape(QFrame::NoFrame);
    // The translucent list and viewport let the panel surface show through, so the style sheet
    // paints only the items.
    m_sections->setAttribute(Qt::WA_TranslucentBackground);
    m_sections->viewport()->setAutoFillBackground(false);
    m_sections->setStyleSheet(sectionListStyle());
    m_sections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ignored while refreshSidebar clears or reselects, so a change made by code never reaches the
    // presenter; clearing also reports row -1. The row is mapped through the presenter's visible
    // list, the same list the items were built from.
    connect(m_sections, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_fillingSections || row < 0) return;
        const std::vector<SettingsSection> visible = m_presenter->visibleSections();
        if (row < static_cast<int>(visible.size())) m_presenter->setSection(visible[std::size_t(row)]);
    });
    column->addWidget(m_sections, 1);

    auto* footer = new QWidget;
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(16, 12, 16, 12);
    footerColumn->setSpacing(4);
    m_advanced = new ToggleSwitch(QStringLiteral("Ajustes avançados"));
    Theme::setControlSize(m_advanced, ControlSize::small);
    Theme::setTextStyle(m_advanced, TextStyle::callout);
    // Starts from the presenter's value. A toggle then goes to the presenter, whose
    // showAdvancedChanged signal calls refreshSidebar.
    m_advanced->setChecked(m_presenter->showAdvanced());
    connect(m_advanced, &QAbstractButton::toggled, m_presenter, &SettingsPresenter::setShowAdvanced);
    footerColumn->addWidget(m_advanced, 0, Qt::AlignLeft);
    auto* hint = new QLabel(QStringLiteral(
        "Limiares do algoritmo e medidas da tela. O app já vem regulado: só mexa se souber o que cada número "
        "faz."));
    hint->setWordWrap(true);
    Theme::setTextStyle(hint, TextStyle::caption2);
    Theme::setTone(hint, TextTone::secondary);
    footerColumn->addWidget(hint);
    column->addWidget(footer);
    return sidebar;
}

QWidget* SettingsView::buildDetail() {
    auto* detail = new QWidget;
    Theme::setSurface(detail, Surface::canvas);
    detail->setMinimumWidth(kDetailMinimumWidth);
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildHeader());
    auto* rule = new FilledArea(Color::withOpacity(Color::brandGold(), 0.28));
    rule->setFixedHeight(1);
    column->addWidget(rule);
    column->addWidget(buildBanner());

    // The page follows the viewport's width. The vertical bar is always shown, so the viewport's
    // width stays the same between short and long sections.
    auto* scroll = m_scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageRow = rowLayout(page, 0);
    m_form = new SettingsForm(*m_presenter, m_updates);
    m_form->setContentsMargins(kFormPadding, kFormPadding, kFormPadding, kFormPadding);
    m_form->setMaximumWidth(kFormMaximumWidth);
    pageRow->addWidget(m_form, 1);
    pageRow->addStretch(0);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    m_statusBar = new QWidget;
    m_statusBar->setObjectName(QStringLiteral("settingsStatus"));
    Theme::setSurface(m_statusBar, Surface::panel);
    auto* statusRow = rowLayout(m_statusBar, 0);
    statusRow->setContentsMargins(24, 10, 24, 10);
    // Plain, selectable text, so a refusal can be copied and cannot be read as markup. Word wrap
    // lets a long message take several lines.
    m_status = new QLabel;
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Theme::setTextStyle(m_status, TextStyle::caption);
    statusRow->addWidget(m_status, 1);
    column->addWidget(m_statusBar);
    return detail;
}

QWidget* SettingsView::buildHeader() {
    auto* header = new QWidget;
    auto* row = rowLayout(header, 10);
    row->setContentsMargins(24, 14, 24, 14);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    Theme::setTextStyle(m_title, TextStyle::title2, FontWeight::semibold);
    row->addWidget(m_title);
    row->addStretch(1);

    m_openJson = new QPushButton(QStringLiteral("Abrir JSON"));
    connect(m_openJson, &QPushButton::clicked, m_presenter, &SettingsPresenter::revealConfigFile);
    row->addWidget(m_openJson);
    m_restore = new QPushButton(QStringLiteral("Restaurar…"));
    connect(m_restore, &QPushButton::clicked, this, &SettingsView::confirmRestore);
    row->addWidget(m_restore);
    m_save = new QPushButton(QStringLiteral("Salvar"));
    Theme::setButtonRole(m_save, ButtonRole::prominent);
    m_save->setToolTip(QStringLiteral("Ctrl+S"));
    connect(m_save, &QPushButton::clicked, this, &SettingsView::save);
    row->addWidget(m_save);
    // Belongs to the window and is switched off together with Save while the file is broken.
    m_saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(m_saveShortcut, &QShortcut::activated, this, &SettingsView::save);
    return header;
}

QWidget* SettingsView::buildBanner() {
    // Hidden until refreshHeader sees a file problem.
    m_banner = new FilledArea(Color::withOpacity(SystemColor::orange(), 0.12));
    m_banner->setObjectName(QStringLiteral("settingsFileProblem"));
    auto* column = new QVBoxLayout(m_banner);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto* title = new QWidget;
    auto* titleRow = rowLayout(title, 6);
    auto* symbol = new QLabel;
    // The icon is drawn 2 px larger than the headline text size and at the widget's device pixel
    // ratio.
    const int side = Theme::pixelSize(TextStyle::headline) + 2;
    symbol->setPixmap(QPixmap::fromImage(Icons::image(QStringLiteral("exclamationmark.triangle.fill"), side,
                                                      SystemColor::orange(), devicePixelRatioF())));
    titleRow->addWidget(symbol);
    auto* titleText = new QLabel(QStringLiteral("Configuração com erro"));
    Theme::setTextStyle(titleText, TextStyle::headline);
    Theme::setTone(titleText, TextTone::orange);
    titleRow->addWidget(titleText);
    titleRow->addStretch(1);
    column->addWidget(title);

    // Plain, selectable text for the presenter's description of the problem, which refreshHeader
    // sets.
    m_bannerText = new QLabel;
    m_bannerText->setWordWrap(true);
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Theme::setTextStyle(m_bannerText, TextStyle::callout);
    column->addWidget(m_bannerText);

    auto* buttons = new QWidget;
    auto* buttonRow = rowLayout(buttons, 8);
    auto* open = new QPushButton(QStringLiteral("Abrir JSON"));
    connect(open, &QPushButton::clicked, m_presenter, &SettingsPresenter::revealConfigFile);
    auto* reload = new QPushButton(QStringLiteral("Recarregar"));
    connect(reload, &QPushButton::clicked, m_presenter, &SettingsPresenter::reloadConfig);
    buttonRow->addWidget(open);
    buttonRow->addWidget(reload);
    buttonRow->addStretch(1);
    column->addWidget(buttons);
    return m_banner;
}

void SettingsView::refreshSidebar() {
    // Set only when the two differ, so toggled does not send the same value back to the presenter.
    if (m_advanced->isChecked() != m_presenter->showAdvanced())
        m_advanced->setChecked(m_presenter->showAdvanced());
    const std::vector<SettingsSection> visible = m_presenter->visibleSections();
    m_fillingSections = true;
    // Items are rebuilt only when the count differs. The visible list has either 3 or 12 sections,
    // so an equal count means the same list.
    if (m_sections->count() != static_cast<int>(visible.size())) {
        m_sections->clear();
        for (SettingsSection section : visible) {
            auto* item = new QListWidgetItem(SettingsSections::title(section), m_sections);
            item->setData(Qt::UserRole, SettingsSections::storedText(section));
        }
    }
    // Selects the presenter's section. If it is not in the list, the current row is left as it
    // was.
    for (std::size_t i = 0; i < visible.size(); ++i)
        if (visible[i] == m_presenter->section()) m_sections->setCurrentRow(static_cast<int>(i));
    m_fillingSections = false;
}

void SettingsView::refreshHeader() {
    // While the file is broken, Save and Ctrl+S are off, the banner shows the problem, and Abrir
    // JSON shows even with the advanced sections hidden.
    const bool broken = m_presenter->fileProblem().has_value();
    m_title->setText(SettingsSections::title(m_presenter->section()));
    m_openJson->setVisible(m_presenter->showAdvanced() || broken);
    m_save->setEnabled(!broken);
    m_saveShortcut->setEnabled(!broken);
    m_banner->setVisible(broken);
    m_bannerText->setText(m_presenter->fileProblem().value_or(QString()));
}

void SettingsView::refreshStatus() {
    const std::optional<QString>& status = m_presenter->status();
    // A missing status hides the whole bar, and a problem status is drawn in orange.
    m_statusBar->setVisible(status.has_value());
    m_status->setText(status.value_or(QString()));
    Theme::setTone(m_status, m_presenter->statusIsProblem() ? TextTone::orange : TextTone::secondary);
}

void SettingsView::save() {
    // A number typed and not yet committed counts, as when leaving the field.
    if (auto* field = qobject_cast<SettingsNumberField*>(focusWidget())) field->commit();
    m_presenter->save();
}

namespace {

// A window-modal confirmation with a destructive action and "Cancelar"; runs
// `confirmed` only when the action is chosen. Deletes itself when closed.
QMessageBox* askToConfirm(QWidget* window, const QString& title, const QString& message,
                          const QString& action, std::function<void()> confirmed) {
    // WA_DeleteOnClose frees the box once it closes, and the QPointer members that hold it then
    // become null.
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal and started with open(), so this returns at once and the answer arrives through
    // buttonClicked.
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    // Finds Qt's own label by its object name; if no such child exists, the heading style is
    // skipped, and the same holds for the width below.
    if (auto* heading = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        Theme::setTextStyle(heading, TextStyle::headline);
    QPushButton* destructive = box->addButton(action, QMessageBox::DestructiveRole);
    Theme::setTone(destructive, TextTone::bad);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // Qt gives the message a column as wide as its text asks: a sentence reads
    // better at the width of a usual alert, and a message that changes while
    // the box is open must move nothing sideways.
    if (auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        text->setMinimumWidth(kAlertWidth);
    // Cancel is both the default and the escape button, so Enter or Esc never runs the destructive
    // action.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The window is the connection's context, so the callback is dropped if the view is destroyed
    // before an answer.
    QObject::connect(box, &QMessageBox::buttonClicked, window,
                     [destructive, confirmed = std::move(confirmed)](QAbstractButton* button) {
                         if (button == destructive) confirmed();
                     });
    box->open();
    return box;
}

}  // namespace

// Only one confirmation exists at a time: a request while one is visible is ignored.
void SettingsView::confirmRestore() {
    if (m_confirmation && m_confirmation->isVisible()) return;  // a closed one awaits deletion
    m_confirmation = askToConfirm(
        this, QStringLiteral("Restaurar todos os ajustes?"), m_presenter->restoreMessage(),
        QStringLiteral("Restaurar valores originais"), [this] { m_presenter->restoreDefaults(); });
    m_confirmation->setObjectName(QStringLiteral("confirmRestore"));
    // Kept apart from m_confirmation so that refreshRestoreConfirmation only ever updates a
    // restore box, never the erase one.
    m_restoreConfirmation = m_confirmation;
}

void SettingsView::refreshRestoreConfirmation() {
    // Null when no restore box was opened or it has already been deleted.
    if (!m_restoreConfirmation) return;
    const QString message = m_presenter->restoreMessage();
    // Set only on a change, so an unchanged message does not relayout the open box.
    if (m_restoreConfirmation->informativeText() != message)
        m_restoreConfirmation->setInformativeText(message);
}

// Requested by the form's eraseTrainingRequested signal. It keeps the same one-at-a-time rule, but
// its message is fixed, so it is not tracked for updates.
void SettingsView::confirmEraseTraining() {
    if (m_confirmation && m_confirmation->isVisible()) return;  // a closed one awaits deletion
    m_confirmation =
        askToConfirm(this, QStringLiteral("Apagar o treino de olhos?"),
                     QStringLiteral("O app esquece as fotos que você marcou em Ensinar olhos e volta a "
                                    "usar a abertura mínima original. Não dá para desfazer."),
                     QStringLiteral("Apagar o treino"), [this] { m_presenter->eraseEyeTraining(); });
    m_confirmation->setObjectName(QStringLiteral("confirmEraseTraining"));
}

void SettingsView::showAndRaise() {
    // Clears only the minimized flag, so a maximized or full-screen state is kept.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimized. Only a show
    // by the program reloads the draft and starts watching the file.
    if (event->spontaneous()) return;
    m_presenter->appear();
    m_presenter->setWatchingConfigFile(true);
}

void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only a hide by the program stops the watching. A spontaneous hide, such as minimizing,
    // leaves it on.
    if (event->spontaneous()) return;
    m_presenter->setWatchingConfigFile(false);
}
