/*
 * Shows up to four notice rows (session, restored, preselect and export status), stacked in that
 * order, each with a symbol, a text and its own buttons. Rows are built once by makeRow and stored
 * by the kind's numeric value. refresh, run on six model signals, asks StripPresenter which
 * notices apply, fills their rows and hides all the others. The buttons call into the model or the
 * folder commands.
 */
#include "ui/main_window/notice_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "commands/folder_commands.h"
#include "library/library_model.h"
#include "ui/kit/color.h"
#include "ui/kit/line_limited_label.h"
#include "ui/kit/theme.h"
#include "ui/main_window/framed_button.h"
#include "ui/main_window/symbol_view.h"

using StripPresenter::NoticeKind;

NoticeStrip::NoticeStrip(LibraryModel& model, FolderCommands& folders, QWidget* parent)
    : QWidget(parent), m_model(model), m_folders(folders) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const NoticeKind kind :
         {NoticeKind::session, NoticeKind::restored, NoticeKind::preselect, NoticeKind::exportStatus}) {
        // Rows are indexed by the kind's numeric value, so each kind must convert to 0–3, as
        // refresh's four-element shown array assumes.
        m_rows[static_cast<std::size_t>(kind)] = makeRow(kind);
        column->addWidget(m_rows[static_cast<std::size_t>(kind)].widget);
    }

    for (auto signal : {&LibraryModel::restoredSessionCountChanged, &LibraryModel::preselectStatusChanged,
                        &LibraryModel::exportStatusChanged, &LibraryModel::filterChanged,
                        &LibraryModel::itemsChanged, &LibraryModel::sessionNoticeChanged})
        connect(&model, signal, this, &NoticeStrip::refresh);
    // Runs once so the rows match the model before any signal fires.
    refresh();
}

QAbstractButton* NoticeStrip::makeCloseButton(const QString& help) {
    auto* button = new FramedButton;
    // A square 20 px button; the mark has the same size, so it centres over the whole button.
    button->setFixedSize(20, 20);
    button->setToolTip(help);
    button->setAccessibleName(help);
    auto* mark = new SymbolView(QStringLiteral("xmark"), 10, Color::textSecondary());
    mark->setFixedSize(20, 20);
    button->addContent(mark);
    return button;
}

NoticeStrip::Row NoticeStrip::makeRow(NoticeKind kind) {
    Row r;
    r.widget = new QWidget;
    Theme::setSurface(r.widget, Surface::panelRaised);
    auto* row = new QHBoxLayout(r.widget);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(10);
    r.symbol = new SymbolView(QString(), 13, Color::brandGold());
    r.text = new LineLimitedLabel(2);
    Theme::setTextStyle(r.text, TextStyle::caption);
    Theme::setTone(r.text, TextTone::secondary);
    row->addWidget(r.symbol, 0, Qt::AlignVCenter);
    // Stretch 1 gives the text the spare width and pushes the buttons to the right.
    row->addWidget(r.text, 1);

    // Link buttons never take focus, like the framed close buttons.
    auto link = [](const QString& title, const QString& help) {
        auto* button = new QPushButton(title);
        Theme::setButtonRole(button, ButtonRole::link);
        Theme::setTextStyle(button, TextStyle::caption);
        button->setToolTip(help);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    switch (kind) {
        case NoticeKind::restored:
            m_reset = link(QStringLiteral("Começar do zero…"),
                           QStringLiteral("Apaga pré-seleção, estrelas, rejeitadas e cores desta pasta"));
            connect(m_reset, &QAbstractButton::clicked, this, [this] { m_folders.resetMarks(); });
            m_closeRestored = makeCloseButton(QStringLiteral("Manter as marcas e fechar este aviso"));
            // Closing keeps the marks and only sets the restored count to 0.
            connect(m_closeRestored, &QAbstractButton::clicked, this,
                    [this] { m_model.setRestoredSessionCount(0); });
            row->addWidget(m_reset);
            row->addWidget(m_closeRestored);
            break;
        case NoticeKind::preselect:
            // No tooltip; the link shows only when the preselect notice offers promotion, as set
            // in refresh.
            m_promote = link(QStringLiteral("Passar para pré-seleção"), {});
            connect(m_promote, &QAbstractButton::clicked, this, [this] { m_model.promoteAIPicks(); });
            row->addWidget(m_promote);
            break;
        case NoticeKind::exportStatus:
            m_closeExport = makeCloseButton(QStringLiteral("Fechar este aviso"));
            // Dismisses by setting the export status to nullopt rather than by hiding the row
            // directly.
            connect(m_closeExport, &QAbstractButton::clicked, this,
                    [this] { m_model.setExportStatus(std::nullopt); });
            row->addWidget(m_closeExport);
            break;
        case NoticeKind::session:
            m_closeSession = makeCloseButton(QStringLiteral("Fechar este aviso"));
            connect(m_closeSession, &QAbstractButton::clicked, this,
                    [this] { m_model.setSessionNotice(std::nullopt); });
            row->addWidget(m_closeSession);
            break;
    }
    return r;
}

void NoticeStrip::refresh() {
    const auto notices = StripPresenter::notices(m_model.restoredSessionCount(), m_model.preselectStatus(),
                                                 m_model.exportStatus(), m_model.filter(),
                                                 m_model.filterCounts().aiPicked, m_model.sessionNotice());
    // Every row starts as not shown; a notice list with only preselect, for example, leaves the
    // other three rows hidden.
    std::array<bool, 4> shown{};
    for (const auto& notice : notices) {
        const auto i = static_cast<std::size_t>(notice.kind);
        shown[i] = true;
        m_rows[i].symbol->setSymbol(notice.symbol);
        m_rows[i].text->setFullText(notice.text);
        // The promote link's visibility changes only while a preselect notice is present;
        // otherwise its whole row is hidden anyway.
        if (notice.kind == NoticeKind::preselect) m_promote->setVisible(notice.offersPromote);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) m_rows[i].widget->setVisible(shown[i]);
}

std::vector<NoticeKind> NoticeStrip::shownKinds() const {
    std::vector<NoticeKind> out;
    for (const NoticeKind kind :
         {NoticeKind::session, NoticeKind::restored, NoticeKind::preselect, NoticeKind::exportStatus})
        if (!m_rows[static_cast<std::size_t>(kind)].widget->isHidden()) out.push_back(kind);
    return out;
}

QString NoticeStrip::text(NoticeKind kind) const {
    return m_rows[static_cast<std::size_t>(kind)].text->fullText();
}

const LineLimitedLabel* NoticeStrip::label(NoticeKind kind) const {
    return m_rows[static_cast<std::size_t>(kind)].text;
}

QAbstractButton* NoticeStrip::closeButton(NoticeKind kind) const {
    if (kind == NoticeKind::restored) return m_closeRestored;
    if (kind == NoticeKind::exportStatus) return m_closeExport;
    if (kind == NoticeKind::session) return m_closeSession;
    // The preselect row has no close button, so it gets nullptr.
    return nullptr;
}
