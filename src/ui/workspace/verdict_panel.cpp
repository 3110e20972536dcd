#include "ui/workspace/verdict_panel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "library/library_model.h"
#include "settings/analysis_store.h"
#include "ui/kit/color.h"
#include "ui/kit/color_label_dot.h"
#include "ui/kit/icons.h"
#include "ui/kit/panel_heading.h"
#include "ui/kit/preferences.h"
#include "ui/kit/rating_stars.h"
#include "ui/kit/shapes.h"
#include "ui/kit/spinner.h"
#include "ui/kit/theme.h"
#include "ui/kit/thumbnail_source.h"
#include "ui/workspace/analysis_panel.h"
#include "ui/workspace/filmstrip_cell.h"
#include "ui/workspace/group_texts.h"
#include "ui/workspace/painted_text.h"
#include "ui/workspace/verdict_presenter.h"
#include "ui/workspace/verdict_summary.h"

namespace {

QLabel* wrapped(const QString& value, TextStyle style, TextTone tone, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    Theme::setTextStyle(label, style);
    Theme::setTone(label, tone);
    return label;
}

QVBoxLayout* block(int spacing) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The flag button: a capsule of the state's colour with its symbol and text.
class FlagButton final : public QAbstractButton {
  public:
    FlagButton(const VerdictPresenter::FlagLabel& label, QWidget* parent)
        : QAbstractButton(parent), m_label(label) {
        setText(label.text);
        setAccessibleName(label.text);
        setToolTip(VerdictPresenter::flagToolTip());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Theme::font(TextStyle::callout));
        const qreal w = Icons::sideForTextSize(10) + 6 + metrics.horizontalAdvance(m_label.text) + 20;
        return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(metrics.height() + 10))};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        painter.fillPath(Shapes::capsule(area), Color::withOpacity(m_label.color, 0.12));
        painter.setPen(QPen(Color::withOpacity(m_label.color, 0.45), 1));
        painter.drawPath(Shapes::capsule(Shapes::insetForStroke(area, 1)));
        const qreal side = Icons::sideForTextSize(10);
        Icons::paint(painter, QRectF(10, area.center().y() - side / 2, side, side), m_label.symbol,
                     m_label.color);
        painter.setFont(Theme::font(TextStyle::callout));
        painter.setPen(m_label.color);
        painter.drawText(area.adjusted(10 + side + 6, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         m_label.text);
    }

  private:
    VerdictPresenter::FlagLabel m_label;
};

}  // namespace

VerdictPanel::VerdictPanel(const WorkspaceServices& services, FocusedFace& focus, const PhotoItem& item,
                           QWidget* parent)
    : QScrollArea(parent), m_services(services), m_focus(focus), m_item(item) {
    setFixedWidth(kWidth);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    Theme::setSurface(content, Surface::panel);
    Theme::setSurface(viewport(), Surface::panel);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(22);

    m_detailsToggle = new QPushButton(QStringLiteral("Detalhes técnicos"), content);
    Theme::setButtonRole(m_detailsToggle, ButtonRole::plain);
    Theme::setTextStyle(m_detailsToggle, TextStyle::callout, FontWeight::medium);
    Theme::setTone(m_detailsToggle, TextTone::secondary);
    m_detailsToggle->setIconSize(QSize(10, 10));
    connect(m_detailsToggle, &QPushButton::clicked, this, [] {
        Preferences::shared().setVerdictShowsDetails(!Preferences::shared().verdictShowsDetails());
    });
    m_details = block(10);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->addWidget(m_detailsToggle);
    toggleRow->addStretch(1);
    m_details->addLayout(toggleRow);
    m_column->addLayout(m_details);
    m_column->addStretch(1);
    setWidget(content);

    LibraryModel& model = services.model;
    connect(&model, &LibraryModel::groupsChanged, this, &VerdictPanel::rebuild);
    connect(&model, &LibraryModel::visibleRowsChanged, this, &VerdictPanel::rebuild);
    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString& key) {
        if (key == PreferenceKey::verdictShowsDetails)
            showDetails(Preferences::shared().verdictShowsDetails());
    });
    connect(&services.thumbnailSource, &ThumbnailSource::thumbnailReady, this,
            [this](ThumbnailSource::Cell cell, const QUrl&) {
                if (cell.view != this || cell.slot < 0 || cell.slot >= qint64(m_groupCells.size())) return;
                refreshGroupCell(m_groupCells[cell.slot], int(cell.slot));
            });
    rebuild();
    showDetails(Preferences::shared().verdictShowsDetails());
}

VerdictPanel::~VerdictPanel() {
    m_services.thumbnailSource.releaseView(this);
}

void VerdictPanel::setItem(const PhotoItem& item) {
    m_item = item;
    rebuild();
    if (m_analysis) m_analysis->setItem(item);
}

void VerdictPanel::toggleFlag() {
    m_services.model.togglePick({m_item.id});
}

void VerdictPanel::rateStar(int n) {
    m_services.model.toggleRating({m_item.id}, VerdictPresenter::clampedStar(n));
}

void VerdictPanel::showDetails(bool open) {
    m_detailsToggle->setIcon(Icons::icon(
        open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), Color::textSecondary()));
    if (open == (m_analysis != nullptr)) return;
    if (open) {
        m_analysis = new AnalysisPanel(m_services, m_focus, m_item, widget());
        m_details->addWidget(m_analysis);
    } else {
        m_details->removeWidget(m_analysis);
        m_analysis->hide();
        m_analysis->deleteLater();
        m_analysis = nullptr;
    }
}

void VerdictPanel::rebuild() {
    m_services.thumbnailSource.releaseView(this);
    m_groupCells.clear();
    // The new blocks are on screen before the old ones go, so the scroll position stays.
    QWidget* old = m_blocks;
    m_blocks = buildBlocks();
    m_column->insertWidget(0, m_blocks);
    if (isVisible()) m_blocks->show();
    if (old) {
        m_column->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

void VerdictPanel::refreshGroupCell(FilmstripCell* cell, int slot) {
    const auto row = m_services.model.row(cell->photoID());
    if (!row) return;
    cell->setImage(m_services.thumbnailSource.imageFor(ThumbnailSource::Cell{this, slot},
                                                       m_services.model.at(*row).url));
}

QWidget* VerdictPanel::buildBlocks() {
    LibraryModel& model = m_services.model;
    auto* blocks = new QWidget(widget());
    auto* column = block(22);
    blocks->setLayout(column);
    const PhotoGroup* group = model.group(m_item.id);

    // VEREDITO
    auto* verdict = block(12);
    verdict->addWidget(new PanelHeading(QStringLiteral("VEREDITO"), blocks));
    const auto state = VerdictPresenter::verdictBlock(m_item, group);
    switch (state.kind) {
        case VerdictPresenter::VerdictBlock::Kind::analyzing: {
            auto* progress = new QHBoxLayout;
            progress->setSpacing(8);
            auto* spinner = new Spinner(blocks);
            Theme::setControlSize(spinner, ControlSize::small);
            progress->addWidget(spinner);
            progress->addWidget(
                wrapped(QStringLiteral("Analisando…"), TextStyle::callout, TextTone::secondary, blocks));
            progress->addStretch(1);
            verdict->addLayout(progress);
            break;
        }
        case VerdictPresenter::VerdictBlock::Kind::error:
            verdict->addWidget(wrapped(state.errorText, TextStyle::callout, TextTone::warn, blocks));
            break;
        case VerdictPresenter::VerdictBlock::Kind::verdict:
            verdict->addWidget(new VerdictSummary(state.verdict, blocks));
            break;
    }
    column->addLayout(verdict);

    // SUA MARCA
    auto* marks = block(10);
    marks->addWidget(new PanelHeading(QStringLiteral("SUA MARCA"), blocks));
    auto* markRow = new QHBoxLayout;
    markRow->setSpacing(12);
    auto* flag = new FlagButton(VerdictPresenter::flagLabel(m_item), blocks);
    connect(flag, &QAbstractButton::clicked, this, &VerdictPanel::toggleFlag);
    markRow->addWidget(flag, 0, Qt::AlignVCenter);
    markRow->addWidget(new RatingStars(
                           static_cast<int>(m_item.rating), 17, [this](int n) { rateStar(n); }, blocks),
                       0, Qt::AlignVCenter);
    if (m_item.colorLabel)
        markRow->addWidget(new ColorLabelDot(*m_item.colorLabel, 11, blocks), 0, Qt::AlignVCenter);
    markRow->addStretch(1);
    marks->addLayout(markRow);
    column->addLayout(marks);

    // The group
    if (group) {
        auto* groupBlock = block(10);
        groupBlock->addWidget(new PanelHeading(GroupTexts::panelHeading(*group), blocks));
        auto* strip = new QScrollArea(blocks);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setFixedHeight(68);
        auto* cells = new QWidget;
        Theme::setSurface(cells, Surface::panel);
        Theme::setSurface(strip->viewport(), Surface::panel);
        auto* cellRow = new QHBoxLayout(cells);
        cellRow->setContentsMargins(0, 0, 0, 0);
        cellRow->setSpacing(6);
        for (int row : model.rows(*group)) {
            const PhotoItem& photo = model.at(row);
            auto* cell = new FilmstripCell(photo, photo.id == m_item.id, 52, 68, cells);
            const int slot = static_cast<int>(m_groupCells.size());
            m_groupCells.push_back(cell);
            refreshGroupCell(cell, slot);
            connect(cell, &FilmstripCell::clicked, this, [&model](const QUuid& id) {
                if (model.row(id)) model.setSelection(id);
            });
            connect(cell, &FilmstripCell::contextMenuRequested, this,
                    [this](const QUuid& id, const QPoint& at) {
                        if (const auto r = m_services.model.row(id))
                            PhotoActionMenu::popup(m_services.model.at(*r), m_services.actions(), at, this);
                    });
            cellRow->addWidget(cell);
        }
        cellRow->addStretch(1);
        strip->setWidget(cells);
        strip->setWidgetResizable(true);
        groupBlock->addWidget(strip);
        groupBlock->addWidget(
            wrapped(GroupTexts::advice(m_item, *group), TextStyle::callout, TextTone::secondary, blocks));
        column->addLayout(groupBlock);
    }

    // A SEGUIR
    const PhotoItem* next = nullptr;
    if (const auto at = model.visiblePosition(m_item.id)) {
        const auto& visible = model.visibleRows();
        if (*at + 1 < static_cast<int>(visible.size())) next = &model.at(visible[*at + 1]);
    }
    if (const auto note = GroupTexts::nextNote(m_item, next, next ? model.group(next->id) : nullptr)) {
        auto* nextBlock = block(8);
        nextBlock->addWidget(new PanelHeading(QStringLiteral("A SEGUIR"), blocks));
        nextBlock->addWidget(wrapped(*note, TextStyle::callout, TextTone::secondary, blocks));
        column->addLayout(nextBlock);
    }
    return blocks;
}
