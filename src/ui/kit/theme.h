#pragma once

// The one look of the application: the dark scheme whatever the desktop says,
// the brand palette, the text styles in logical pixels (1 pt of the design is
// 1 logical px) and the tint of every control, applied once to the whole
// application through the style, its palette, its font and one style sheet.
//
// Windows never set colours or fonts on their widgets: they give a widget a
// role (a text style, a weight, a tone, a surface, a button role) and the
// style sheet draws it. Kit views that paint themselves take their colours
// from Color and their fonts from Theme::font.
//
// Main thread only.

#include <QFont>
#include <QString>

class QAbstractButton;
class QApplication;
class QWidget;

// The text styles of the design, from the largest.
enum class TextStyle {
    largeTitle,
    title1,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

enum class FontWeight { regular, medium, semibold, bold };

// Text colours a window may ask for.
enum class TextTone {
    primary,    // Color::textPrimary
    secondary,  // Color::textSecondary
    tertiary,   // Color::textTertiary
    accent,     // Color::brandGoldLight: highlighted text, active states
    gold,       // Color::brandGold
    good,
    warn,
    bad,
    orange,  // the standard orange: refusals, warnings of the analysis panel
    white,
    onGold,  // black at 0.85, for text on a brandGold fill
};

// Backgrounds a plain container may ask for.
enum class Surface { canvas, panel, panelRaised };

// The size class of a control (buttons, switches, spinners).
enum class ControlSize { mini, small, regular, large };

// How a push button is drawn.
enum class ButtonRole {
    bordered,   // the default: a quiet bordered button
    prominent,  // filled with brandGold, dark text (the default action)
    plain,      // no chrome at all: the label is the button
    link,       // text in brandGoldLight, no chrome
};

namespace Theme {

// Style, palette, font and style sheet for the whole application.
void apply(QApplication& app);

// The style sheet apply() installs.
QString styleSheet();

// The pixel size of a text style and its weight when none is asked for.
int pixelSize(TextStyle style);
FontWeight defaultWeight(TextStyle style);

// The application's font at a text style (and weight), or at a pixel size.
QFont font(TextStyle style);
QFont font(TextStyle style, FontWeight weight);
QFont font(int pixelSize, FontWeight weight);
// The family every text of the application uses; its digits are all of one
// width, so counts never jitter.
QString fontFamily();

// Roles read by the style sheet. Each re-polishes the widget, so a role can be
// changed at any time.
void setTextStyle(QWidget* widget, TextStyle style);
void setTextStyle(QWidget* widget, TextStyle style, FontWeight weight);
void setTone(QWidget* widget, TextTone tone);
void setSurface(QWidget* widget, Surface surface);
void setButtonRole(QAbstractButton* button, ButtonRole role);
void setControlSize(QWidget* widget, ControlSize size);
// The control size a widget was given (regular when none).
ControlSize controlSize(const QWidget* widget);

}  // namespace Theme
