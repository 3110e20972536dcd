/*
 * Builds a chip as a button that holds a horizontal row of key cap, content and optional detail,
 * and paints its own background. build wires the click to the stored action and sets the first
 * tone. setActive, setDetail and refreshTone switch the text's colour role, the detail's
 * visibility and the accessible name. setFolded hides the text label. widthShowingText works out
 * both widths from the parts, so a bar can choose to fold without laying anything out.
 */
#include "ui/kit/action_chip.h"

#include <QLabel>

#include <QHBoxLayout>
#include <QPainter>
#include <vector>

#include "ui/kit/color.h"
#include "ui/kit/key_cap.h"
#include "ui/kit/shapes.h"
#include "ui/kit/steady_label.h"
#include "ui/kit/theme.h"

ActionChip::ActionChip(const std::optional<QString>& key, const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
    // Only text chips set m_label; for widget chips it stays null, so the text methods return
    // early and the chip never folds.
    m_label = new SteadyLabel(text);
    Theme::setTextStyle(m_label, TextStyle::callout);
    build(key, m_label);
}

ActionChip::ActionChip(const std::optional<QString>& key, QWidget* content, QWidget* parent)
    : QAbstractButton(parent) {
    build(key, content);
}

void ActionChip::build(const std::optional<QString>& key, QWidget* content) {
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(10, 0, 10, 0);
    m_layout->setSpacing(8);
    // The key cap always exists, hidden when there is no key, so setKey can show it later without
    // rebuilding the row.
    m_keyCap = new KeyCap(key.value_or(QString()));
    m_keyCap->setVisible(key.has_value());
    m_layout->addWidget(m_keyCap, 0, Qt::AlignVCenter);
    m_layout->addWidget(content, 0, Qt::AlignVCenter);
    m_content = content;
    // A click runs the action only if one is set; hitButton already refuses presses without one.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action) m_action();
    });
    refreshTone();
}

void ActionChip::setOutline(Outline outline) {
    m_outline = outline;
    // Capsules use 13 of padding and 7 of spacing, rounded chips 10 and 8; the width changes,
    // hence updateGeometry.
    const int padding = outline == Outline::capsule ? 13 : 10;
    m_layout->setContentsMargins(padding, 0, padding, 0);
    m_layout->setSpacing(outline == Outline::capsule ? 7 : 8);
    updateGeometry();
    update();
}

void ActionChip::setDetail(const QString& detail) {
    // The detail label is created once and placed after the content; later calls only replace its
    // text.
    if (!m_detail) {
        m_detail = new QLabel;
        m_detail->setTextFormat(Qt::PlainText);
        Theme::setTextStyle(m_detail, TextStyle::callout);
        Theme::setTone(m_detail, TextTone::secondary);
        m_layout->addWidget(m_detail, 0, Qt::AlignVCenter);
    }
    m_detail->setText(detail);
    // refreshTone hides the detail unless the chip is active and updates the accessible name.
    refreshTone();
}

void ActionChip::setKey(const std::optional<QString>& key) {
    m_keyCap->setText(key.value_or(QString()));
    m_keyCap->setVisible(key.has_value());
}

void ActionChip::setChipText(const QString& text) {
    // Widget chips and an unchanged text do nothing, so no relayout is asked for.
    if (!m_label || m_label->text() == text) return;
    m_label->setText(text);
    // A folded chip shows its text as the tooltip, so the tooltip follows the new text.
    if (m_folded) setToolTip(text);
}

void ActionChip::keepRoomFor(const QStringList& texts) {
    if (!m_label) return;
    m_label->setAlignment(Qt::AlignCenter);
    m_label->keepRoomFor(texts);
}

QString ActionChip::chipText() const {
    return m_label ? m_label->text() : QString();
}

bool ActionChip::canFold() const {
    // Folding needs a text label and a visible key cap; otherwise the chip would fold to nothing.
    return m_label && !m_keyCap->isHidden();
}

void ActionChip::setFolded(bool folded) {
    // The request is limited by canFold, so asking a chip with no key to fold is a no-op.
    folded = folded && canFold();
    if (folded == m_folded) return;
    m_folded = folded;
    m_label->setVisible(!folded);
    setToolTip(folded ? m_label->text() : QString());
    updateGeometry();
}

int ActionChip::widthShowingText(bool shown) const {
    // As the row lays the parts out: margins, the shown parts, spacing between them.
    const auto partWidth = [](const QWidget* part) {
        // Each part's width is its size hint held between its minimum and maximum, as the layout
        // would size it.
        return part->sizeHint().expandedTo(part->minimumSize()).boundedTo(part->maximumSize()).width();
    };
    std::vector<const QWidget*> parts;
    if (!m_keyCap->isHidden()) parts.push_back(m_keyCap);
    // Widget content always counts; the text label counts only when shown. With a 20 wide key cap
    // and a 60 wide text on a rounded chip, this gives 10+20+8+60+10 = 108 unfolded and 10+20+10 =
    // 40 folded.
    if (m_content != m_label || shown) parts.push_back(m_content);
    // The detail is hidden unless active, so only then does it add width.
    if (m_detail && m_active) parts.push_back(m_detail);
    const QMargins margins = m_layout->contentsMargins();
    int width = margins.left() + margins.right();
    for (const QWidget* part : parts) width += partWidth(part);
    if (parts.size() > 1) width += m_layout->spacing() * static_cast<int>(parts.size() - 1);
    return width;
}

void ActionChip::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    refreshTone();
    // Showing or hiding the detail changes the width, so the layout must ask again.
    if (m_detail) updateGeometry();
    update();
}

void ActionChip::setAction(std::function<void()> action) {
    m_action = std::move(action);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ActionChip::refreshTone() {
    // The theme's palette holds textPrimary as the window text and
    // brandGoldLight as the link colour: switching the role repaints the text
    // without polishing the label again (a polish resets its font, and a new
    // font lays out the window).
    if (m_label) m_label->setForegroundRole(m_active ? QPalette::Link : QPalette::WindowText);
    if (m_detail) m_detail->setVisible(m_active);
    if (m_label)
        setAccessibleName(m_active && m_detail ? m_label->text() + QStringLiteral(", ") + m_detail->text()
                                               : m_label->text());
}

QSize ActionChip::sizeHint() const {
    // The height is fixed at kHeight; only the width follows the layout.
    return {m_layout->sizeHint().width(), kHeight};
}

bool ActionChip::hitButton(const QPoint& pos) const {
    // Without an action no press lands. A capsule takes clicks only inside its rounded shape, not
    // in the corners of its rectangle.
    if (!m_action) return false;
    return m_outline == Outline::capsule ? Shapes::capsule(QRectF(rect())).contains(pos)
                                         : rect().contains(pos);
}

void ActionChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool capsule = m_outline == Outline::capsule;
    // Insetting by 1 keeps the 1 px stroke inside the widget. The capsule fill uses the full
    // rectangle, while the rounded chip fills its border path.
    const QRectF shape = Shapes::insetForStroke(QRectF(rect()), 1);
    const QPainterPath border = capsule ? Shapes::capsule(shape) : Shapes::continuousRect(shape, 8);
    const QPainterPath fill = capsule ? Shapes::capsule(QRectF(rect())) : border;
    painter.fillPath(fill, m_active ? Color::withOpacity(Color::brandGold(), capsule ? 0.12 : 0.14)
                                    : Color::white(capsule ? 0.04 : 0.05));
    painter.setPen(QPen(m_active ? Color::withOpacity(Color::brandGold(), 0.6) : Color::hairline(), 1));
    painter.drawPath(border);
}
