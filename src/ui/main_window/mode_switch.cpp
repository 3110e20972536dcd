/*
 * Builds a three-segment view-mode switch from a fixed table of modes, titles and keys, and keeps
 * its highlight in step with the model. A click calls select. refresh, run on view-mode and item
 * changes, recolours the segments and disables the switch for an empty library. paintEvent draws
 * the dark rounded track behind them.
 */
#include "ui/main_window/mode_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "library/library_model.h"
#include "library/workspace_state.h"
#include "ui/kit/color.h"
#include "ui/kit/key_cap.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"
#include "ui/main_window/framed_button.h"

namespace {

struct Segment {
    DetailMode mode;
    const char* title;
    const char* key;
};
// Segments are stored by static_cast of the mode, so each mode here must convert to a distinct
// index below 3, the size of m_segments and m_titles.
constexpr Segment kSegments[] = {{DetailMode::loupe, "Lupa", "E"},
                                 {DetailMode::grid, "Grade", "G"},
                                 {DetailMode::compare, "Comparar", "C"}};

}  // namespace

ModeSwitch::ModeSwitch(LibraryModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setToolTip(QStringLiteral("Lupa (E) · Grade (G) · Comparar (C)"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const Segment& s : kSegments) {
        const auto i = static_cast<std::size_t>(s.mode);
        auto* button = new FramedButton;
        button->row()->setContentsMargins(12, 5, 12, 5);
        button->row()->setSpacing(8);
        auto* title = new QLabel(QString::fromUtf8(s.title));
        Theme::setTextStyle(title, TextStyle::callout, FontWeight::medium);
        button->addContent(title);
        button->addContent(new KeyCap(QString::fromLatin1(s.key)));
        button->setAccessibleName(title->text());
        connect(button, &QAbstractButton::clicked, this, [this, mode = s.mode] { select(mode); });
        row->addWidget(button);
        m_segments[i] = button;
        m_titles[i] = title;
    }
    connect(&model, &LibraryModel::viewModeChanged, this, &ModeSwitch::refresh);
    connect(&model, &LibraryModel::itemsChanged, this, &ModeSwitch::refresh);
    refresh();
}

void ModeSwitch::select(DetailMode mode) {
    WorkspaceState& workspace = m_model.workspace();
    // Closing the summary comes first and runs even when the mode is already current, so clicking
    // the current segment still leaves the summary.
    if (workspace.showingSummary()) workspace.setShowingSummary(false);
    if (mode != m_model.viewMode()) m_model.setViewMode(mode);
}

void ModeSwitch::refresh() {
    setEnabled(!m_model.items().empty());
    for (const Segment& s : kSegments) {
        const auto i = static_cast<std::size_t>(s.mode);
        const bool current = s.mode == m_model.viewMode();
        FramedButton::Look look;
        look.radius = 7;
        // Only the current segment gets a fill, white at 0.1; the others stay transparent, and
        // FramedButton skips painting them.
        look.fill = current ? Color::white(0.1) : QColor(Qt::transparent);
        m_segments[i]->setLook(look);
        Theme::setTone(m_titles[i], current ? TextTone::primary : TextTone::secondary);
    }
}

void ModeSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px so the hairline border stays inside the widget, on a radius-10 track.
    const QPainterPath path = Shapes::continuousRect(Shapes::insetForStroke(QRectF(rect()), 1), 10);
    painter.fillPath(path, Color::black(0.35));
    painter.setPen(QPen(Color::hairline(), 1));
    painter.drawPath(path);
}
