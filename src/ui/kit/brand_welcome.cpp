/*
 * Builds the welcome view once, in the constructor. A vertical layout with stretches above and
 * below centres a content column. The column holds the logo, the product name, the message label
 * and, when showsButton allows it, a button that runs the caller's action. compact only picks
 * sizes and text styles at construction and is not stored, so changing mode means building a new
 * widget. After construction only the message text can change, through setMessage.
 */
#include "ui/kit/brand_welcome.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/brand_mark.h"
#include "ui/kit/centred_row.h"
#include "ui/kit/color.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

BrandWelcome::BrandWelcome(bool compact, const QString& message, const std::optional<QString>& actionTitle,
                           std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_mark(new BrandMark(compact ? 56 : 88)), m_message(new QLabel(message)) {
    const int padding = compact ? 16 : 28;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding, padding, padding, padding);
    // Equal stretch factors above and below keep the content vertically centred in any spare
    // height.
    outer->addStretch(1);

    // content is its own widget so centredRow can cap its width and let the message wrap across
    // all of it.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(compact ? 12 : 20);
    stack->addWidget(m_mark, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* name = new QLabel(QStringLiteral("Vantelio"));
    QFont nameFont = Theme::font(compact ? TextStyle::title2 : TextStyle::largeTitle, FontWeight::semibold);
    // Brings the letters of the name 0.4 pixels closer together.
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    name->setFont(nameFont);
    Theme::setTone(name, TextTone::primary);
    name->setAlignment(Qt::AlignHCenter);
    texts->addWidget(name);
    // Plain text, so a message that contains markup characters is shown as typed.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    Theme::setTextStyle(m_message, compact ? TextStyle::callout : TextStyle::body);
    Theme::setTone(m_message, TextTone::secondary);
    texts->addWidget(m_message);
    stack->addLayout(texts);

    // The button and its icon exist only when both the title and a callable action are given;
    // otherwise m_button stays null and the action is not kept.
    if (showsButton(actionTitle, action)) {
        m_button = new QPushButton(*actionTitle);
        Theme::setButtonRole(m_button, ButtonRole::prominent);
        Theme::setControlSize(m_button, compact ? ControlSize::regular : ControlSize::large);
        m_button->setIcon(Icons::icon(QStringLiteral("folder"), Color::black(0.85)));
        m_button->setCursor(Qt::PointingHandCursor);
        // The action is moved into the lambda, which holds it for the life of the connection; each
        // click calls it with no arguments.
        connect(m_button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        stack->addWidget(m_button, 0, Qt::AlignHCenter);
    }

    // Caps the content at 260 compact or 400 full, while letting it fill any narrower width.
    outer->addLayout(centredRow(content, maximumContentWidth(compact)));
    outer->addStretch(1);
}

QString BrandWelcome::message() const {
    return m_message->text();
}
void BrandWelcome::setMessage(const QString& message) {
    m_message->setText(message);
}

bool BrandWelcome::showsButton(const std::optional<QString>& actionTitle,
                               const std::function<void()>& action) {
    return actionTitle.has_value() && static_cast<bool>(action);
}
