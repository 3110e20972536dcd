/*
 * Builds and keeps current the verdict column, a fixed-width scroll area. Its content widget
 * holds, top to bottom, the verdict, group and next slots around a marks row that is built once,
 * then the details column and a stretch. refresh runs on each setItem and on the model's
 * groupsChanged and visibleRowsChanged. Each refresh step compares what it would show with the
 * value it last showed and rebuilds through replaceContent only on a difference; the marks row is
 * updated in place. Group cells fetch thumbnails from the shared ThumbnailSource by slot index,
 * and the view is released before every strip rebuild and on destruction.
 */
#include "ui/workspace/verdict_panel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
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
#include "ui/kit/verdict_summary.h"
#include "ui/workspace/analysis_panel.h"
#include "ui/workspace/filmstrip_cell.h"
#include "ui/workspace/group_texts.h"
#include "ui/workspace/painted_text.h"
#include "ui/workspace/retire_content.h"
#include "ui/workspace/verdict_presenter.h"

namespace {

// Plain text keeps error, advice and note texts from being read as rich text; word wrap lets them
// break within the panel's fixed width.
QLabel* wrapped(const QString& value, TextStyle style, TextTone tone, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    Theme::setTextStyle(label, style);
    Theme::setTone(label, tone);
    return label;
}

// A margin-free column with the given spacing: the layout of every block and slot in the panel.
QVBoxLayout* block(int spacing) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

}  // namespace

// The flag button: a capsule of the state's colour with its symbol and text,
// centred. Its width fits the longest of its texts, so flagging moves neither
// the stars beside it nor the layout of the panel.
class VerdictFlagButton final : public QAbstractButton {
  public:
    VerdictFlagButton(const VerdictPresenter::FlagLabel& label, QWidget* parent) : QAbstractButton(parent) {
        setToolTip(VerdictPresenter::flagToolTip());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setLabel(label);
    }
    void setLabel(const VerdictPresenter::FlagLabel& label) {
        // An equal label returns at once, so a refresh that leaves the flag unchanged schedules no
        // repaint.
        if (label == m_label) return;
        m_label = label;
        // Painted from the label; the button's own text would ask the layout again on every change.
        setAccessibleName(label.text);
        update();
    }
    // The width is the icon side, a gap of 6, the widest text and 10 on each side. With an icon
    // side of 12 and a widest text of 60 the hint is 98 wide, whichever state is shown.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Theme::font(TextStyle::callout));
        qreal widest = 0;
        for (const QString& text : VerdictPresenter::flagTexts())
            widest = std::max(widest, metrics.horizontalAdvance(text));
        const qreal w = Icons::sideForTextSize(10) + 6 + widest + 20;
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
        const QFont font = Theme::font(TextStyle::callout);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(m_label.text);
        // Icon and text are centred as one group, with at least 10 on the left: at width 98, side
        // 12 and a text 40 wide, left is (98 − 12 − 6 − 40) / 2 = 20, so the icon starts at 20 and
        // the text at 38.
        const qreal left = std::max<qreal>(10, (area.width() - side - 6 - textWidth) / 2);
        Icons::paint(painter, QRectF(left, area.center().y() - side / 2, side, side), m_label.symbol,
                     m_label.color);
        painter.setFont(font);
        painter.setPen(m_label.color);
        painter.drawText(area.adjusted(left + side + 6, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         m_label.text);
    }

  private:
    VerdictPresenter::FlagLabel m_label;
};

VerdictPanel::VerdictPanel(const WorkspaceServices& services, FocusedFace& focus, const PhotoItem& item,
                           QWidget* parent)
    : QScrollArea(parent), m_services(services), m_focus(focus), m_item(item) {
    // A fixed width with no horizontal scroll bar and a resizable content widget: the content
    // takes the viewport's width, wraps its texts to it, and only overflowing height scrolls.
    setFixedWidth(kWidth);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // content is the parent of every slot and block and becomes the scroll area's widget at the
    // end of the constructor.
    auto* content = new QWidget;
    Theme::setSurface(content, Surface::panel);
    Theme::setSurface(viewport(), Surface::panel);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(22);

    // The blocks in their order; an empty one is hidden and takes no spacing.
    const auto slot = [content] {
        auto* w = new QWidget(content);
        w->setLayout(block(0));
        w->hide();
        return w;
    };
    m_verdictSlot = slot();
    m_column->addWidget(m_verdictSlot);
    m_column->addWidget(buildMarks(content));
    m_groupSlot = slot();
    m_column->addWidget(m_groupSlot);
    m_nextSlot = slot();
    m_column->addWidget(m_nextSlot);

    m_detailsToggle = new QPushButton(QStringLiteral("Detalhes técnicos"), content);
    Theme::setButtonRole(m_detailsToggle, ButtonRole::plain);
    Theme::setTextStyle(m_detailsToggle, TextStyle::callout, FontWeight::medium);
    Theme::setTone(m_detailsToggle, TextTone::secondary);
    m_detailsToggle->setIconSize(QSize(10, 10));
    m_detailsToggle->setFocusPolicy(Qt::NoFocus);  // a click leaves no focus frame on it
    // The click only flips the preference; the section opens or closes in showDetails, reached
    // through the Preferences::changed connection below.
    connect(m_detailsToggle, &QPushButton::clicked, this, [] {
        Preferences::shared().setVerdictShowsDetails(!Preferences::shared().verdictShowsDetails());
    });
    m_details = block(10);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->addWidget(m_detailsToggle);
    toggleRow->addStretch(1);
    m_details->addLayout(toggleRow);
    m_column->addLayout(m_details);
    // The final stretch keeps the blocks at the top when they are shorter than the viewport.
    m_column->addStretch(1);
    setWidget(content);

    LibraryModel& model = services.model;
    // Group and visibility changes can alter the strip and the look-ahead without any change to
    // the shown photo's row, so they run the whole refresh; each block still rebuilds only when
    // its content differs.
    connect(&model, &LibraryModel::groupsChanged, this, &VerdictPanel::refresh);
    connect(&model, &LibraryModel::visibleRowsChanged, this, &VerdictPanel::refresh);
    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString& key) {
        if (key == PreferenceKey::verdictShowsDetails)
            showDetails(Preferences::shared().verdictShowsDetails());
    });
    connect(&services.thumbnailSource, &ThumbnailSource::thumbnailReady, this,
            [this](ThumbnailSource::Cell cell, const QUrl&) {
                // Only thumbnails addressed to this panel with a slot inside m_groupCells are
                // used. The slot only locates the cell; refreshGroupCell then asks again by that
                // cell's own photo URL.
                if (cell.view != this || cell.slot < 0 || cell.slot >= qint64(m_groupCells.size())) return;
                refreshGroupCell(m_groupCells[cell.slot], int(cell.slot));
            });
    refresh();
    // Called once here to set the chevron and open the section when the preference is on, since
    // the changed connection reacts only to later changes.
    showDetails(Preferences::shared().verdictShowsDetails());
}

VerdictPanel::~VerdictPanel() {
    // Releases this panel's view in the thumbnail source, as refreshGroup does before each new
    // strip.
    m_services.thumbnailSource.releaseView(this);
}

void VerdictPanel::setItem(const PhotoItem& item, RowChanges changed) {
    // A different photo counts as every kind of change, so the analysis panel gets a full update
    // and keeps nothing of the previous photo.
    if (item.id != m_item.id) changed = RowChange::marks | RowChange::analysis | RowChange::organization;
    m_item = item;
    refresh();
    // Only an open analysis panel is updated; one created later starts from m_item.
    if (m_analysis) m_analysis->setItem(item, changed);
}

void VerdictPanel::toggleFlag() {
    // Acts on the shown photo's id, not the selection.
    m_services.model.togglePick({m_item.id});
}

void VerdictPanel::rateStar(int n) {
    // The star is clamped by VerdictPresenter::clampedStar before the model toggles the rating.
    m_services.model.toggleRating({m_item.id}, VerdictPresenter::clampedStar(n));
}

void VerdictPanel::showDetails(bool open) {
    // The chevron is set on every call, even when the section is already in the asked state.
    m_detailsToggle->setIcon(Icons::icon(
        open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), Color::textSecondary()));
    // The section is open exactly while m_analysis is set, so a repeated call neither duplicates
    // nor drops the panel.
    if (open == (m_analysis != nullptr)) return;
    if (open) {
        // Parented to the content widget and added below the toggle row in the details column.
        m_analysis = new AnalysisPanel(m_services, m_focus, m_item, widget());
        m_details->addWidget(m_analysis);
    } else {
        // Taken out of the layout and hidden at once, but deleted later rather than during the
        // current call.
        m_details->removeWidget(m_analysis);
        m_analysis->hide();
        m_analysis->deleteLater();
        m_analysis = nullptr;
    }
}

void VerdictPanel::refresh() {
    refreshVerdict();
    refreshMarks();
    refreshGroup();
    refreshNext();
}

void VerdictPanel::replaceContent(QWidget* slot, QWidget* content) {
    auto* layout = static_cast<QVBoxLayout*>(slot->layout());
    // The new content is on screen before the old one goes, so the scroll position stays.
    QLayoutItem* old = layout->count() > 0 ? layout->itemAt(0) : nullptr;
    QWidget* oldContent = old ? old->widget() : nullptr;
    // Inserted at index 0, ahead of the old item captured above, so the old content sits at index
    // 1 until retireContent removes it.
    if (content) layout->insertWidget(0, content);
    // An empty slot is hidden, so the column's spacing skips it. A child added to a slot already
    // on screen stays hidden until shown; a slot not yet on screen shows its content when it
    // appears.
    slot->setVisible(content != nullptr);
    if (content && slot->isVisible()) content->show();
    if (oldContent) retireContent(layout, oldContent);
}

void VerdictPanel::refreshVerdict() {
    const auto state = VerdictPresenter::verdictBlock(m_item, m_services.model.group(m_item.id));
    // An equal block keeps the existing widgets, so the model's frequent signals do not rebuild
    // the spinner or the summary.
    if (m_shownVerdict && VerdictPresenter::sameBlock(*m_shownVerdict, state)) return;
    m_shownVerdict = state;
    // A whole new block, heading included, replaces the old one through replaceContent.
    auto* content = new QWidget(m_verdictSlot);
    auto* verdict = block(12);
    content->setLayout(verdict);
    verdict->addWidget(new PanelHeading(QStringLiteral("VEREDITO"), content));
    switch (state.kind) {
        case VerdictPresenter::VerdictBlock::Kind::analyzing: {
            auto* progress = new QHBoxLayout;
            progress->setSpacing(8);
            auto* spinner = new Spinner(content);
            Theme::setControlSize(spinner, ControlSize::small);
            progress->addWidget(spinner);
            progress->addWidget(
                wrapped(QStringLiteral("Analisando…"), TextStyle::callout, TextTone::secondary, content));
            progress->addStretch(1);
            verdict->addLayout(progress);
            break;
        }
        case VerdictPresenter::VerdictBlock::Kind::error:
            verdict->addWidget(wrapped(state.errorText, TextStyle::callout, TextTone::warn, content));
            break;
        case VerdictPresenter::VerdictBlock::Kind::verdict:
            verdict->addWidget(new VerdictSummary(state.verdict, content));
            break;
    }
    replaceContent(m_verdictSlot, content);
}

QWidget* VerdictPanel::buildMarks(QWidget* parent) {
    auto* marksBlock = new QWidget(parent);
    auto* marks = block(10);
    marksBlock->setLayout(marks);
    marks->addWidget(new PanelHeading(QStringLiteral("SUA MARCA"), marksBlock));
    auto* markRow = new QHBoxLayout;
    markRow->setSpacing(12);
    // These three controls are created once; refreshMarks updates them in place.
    m_flag = new VerdictFlagButton(VerdictPresenter::flagLabel(m_item), marksBlock);
    connect(m_flag, &QAbstractButton::clicked, this, &VerdictPanel::toggleFlag);
    markRow->addWidget(m_flag, 0, Qt::AlignVCenter);
    m_stars = new RatingStars(
        static_cast<int>(m_item.rating), 17, [this](int n) { rateStar(n); }, marksBlock);
    markRow->addWidget(m_stars, 0, Qt::AlignVCenter);
    // Without a colour label the dot gets red only to have a value and stays hidden.
    m_colorDot = new ColorLabelDot(m_item.colorLabel.value_or(ColorLabel::red), 11, marksBlock);
    m_colorDot->setVisible(m_item.colorLabel.has_value());
    markRow->addWidget(m_colorDot, 0, Qt::AlignVCenter);
    markRow->addStretch(1);
    marks->addLayout(markRow);
    return marksBlock;
}

void VerdictPanel::refreshMarks() {
    m_flag->setLabel(VerdictPresenter::flagLabel(m_item));
    m_stars->setRating(static_cast<int>(m_item.rating));
    // With no label the dot keeps its last colour and is only hidden.
    if (m_item.colorLabel) m_colorDot->setLabel(*m_item.colorLabel);
    m_colorDot->setVisible(m_item.colorLabel.has_value());
}

void VerdictPanel::refreshGroup() {
    LibraryModel& model = m_services.model;
    const PhotoGroup* group = model.group(m_item.id);
    std::optional<GroupKey> key;
    // The key includes the shown photo and the advice, so moving to another photo of the same
    // group rebuilds the strip with that photo's cell marked and its advice.
    if (group)
        key =
            GroupKey{group->id, group->kind, group->photoIDs, m_item.id, GroupTexts::advice(m_item, *group)};
    // Equal keys refresh each cell from its current row; a cell whose photo no longer has a row
    // keeps its item.
    if (m_shownGroup == key) {
        // The same strip: only the cells' marks may have changed.
        for (FilmstripCell* cell : m_groupCells)
            if (const auto row = model.row(cell->photoID())) cell->setItem(model.at(*row));
        return;
    }
    m_shownGroup = key;
    // The old strip's slot numbers no longer apply, so the view is released and m_groupCells
    // emptied before buildGroup numbers the new cells from 0.
    m_services.thumbnailSource.releaseView(this);
    m_groupCells.clear();
    replaceContent(m_groupSlot, group ? buildGroup(*group) : nullptr);
}

QWidget* VerdictPanel::buildGroup(const PhotoGroup& group) {
    LibraryModel& model = m_services.model;
    auto* content = new QWidget(m_groupSlot);
    auto* groupBlock = block(10);
    content->setLayout(groupBlock);
    groupBlock->addWidget(new PanelHeading(GroupTexts::panelHeading(group), content));
    auto* strip = new QScrollArea(content);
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
    // One cell per row that model.rows returns for the group, in that order; the flag passed is
    // true only for the shown photo's cell.
    for (int row : model.rows(group)) {
        const PhotoItem& photo = model.at(row);
        auto* cell = new FilmstripCell(photo, photo.id == m_item.id, 52, 68, cells);
        // The slot is the cell's index in m_groupCells, the number under which its thumbnail is
        // requested and routed back.
        const int slot = static_cast<int>(m_groupCells.size());
        m_groupCells.push_back(cell);
        refreshGroupCell(cell, slot);
        connect(cell, &FilmstripCell::clicked, this, [&model](const QUuid& id) {
            // The photo is selected only while it still has a row in the model.
            if (model.row(id)) model.setSelection(id);
        });
        connect(cell, &FilmstripCell::contextMenuRequested, this, [this](const QUuid& id, const QPoint& at) {
            // The row is looked up when the menu is requested, so the menu gets the photo's
            // current item.
            if (const auto r = m_services.model.row(id))
                PhotoActionMenu::popup(m_services.model.at(*r), m_services.actions(), at, this);
        });
        cellRow->addWidget(cell);
    }
    // The trailing stretch keeps the cells at the left when they do not fill the strip.
    cellRow->addStretch(1);
    strip->setWidget(cells);
    strip->setWidgetResizable(true);
    groupBlock->addWidget(strip);
    groupBlock->addWidget(
        wrapped(GroupTexts::advice(m_item, group), TextStyle::callout, TextTone::secondary, content));
    return content;
}

void VerdictPanel::refreshNext() {
    LibraryModel& model = m_services.model;
    const PhotoItem* next = nullptr;
    // The next photo is the visible row after the shown one; when the photo is not visible or is
    // last, next stays null and nextNote gets neither a next photo nor its group.
    if (const auto at = model.visiblePosition(m_item.id)) {
        const auto& visible = model.visibleRows();
        if (*at + 1 < static_cast<int>(visible.size())) next = &model.at(visible[*at + 1]);
    }
    const auto note = GroupTexts::nextNote(m_item, next, next ? model.group(next->id) : nullptr);
    // An unchanged note, including no note both times, leaves the block as it is.
    if (note == m_shownNext) return;
    m_shownNext = note;
    QWidget* content = nullptr;
    // Without a note content stays null, which hides the slot and retires the old block.
    if (note) {
        content = new QWidget(m_nextSlot);
        auto* nextBlock = block(8);
        content->setLayout(nextBlock);
        nextBlock->addWidget(new PanelHeading(QStringLiteral("A SEGUIR"), content));
        nextBlock->addWidget(wrapped(*note, TextStyle::callout, TextTone::secondary, content));
    }
    replaceContent(m_nextSlot, content);
}

void VerdictPanel::refreshGroupCell(FilmstripCell* cell, int slot) {
    const auto row = m_services.model.row(cell->photoID());
    // A cell whose photo has left the model keeps the image it has.
    if (!row) return;
    // The image the source returns now is shown at once, and the same slot lets a later
    // thumbnailReady find this cell again.
    cell->setImage(m_services.thumbnailSource.imageFor(ThumbnailSource::Cell{this, slot},
                                                       m_services.model.at(*row).url));
}
