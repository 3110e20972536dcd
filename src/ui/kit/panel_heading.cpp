/*
 * Sets the heading font, the tertiary tone and plain-text format at construction. headingFont is
 * static so that delegates can draw with the same font.
 */
#include "ui/kit/panel_heading.h"

#include "ui/kit/theme.h"

PanelHeading::PanelHeading(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFont(headingFont());
    Theme::setTone(this, TextTone::tertiary);
    setTextFormat(Qt::PlainText);
}

QFont PanelHeading::headingFont() {
    QFont font = Theme::font(11, FontWeight::semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}
