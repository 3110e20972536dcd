/*
 * Builds the application's look from tables that give text styles, weights and tones a name and
 * values. The tables make QFonts directly and also generate a style sheet whose property selectors
 * match those names. Each setter stores a name on a widget as a dynamic property and repolishes it
 * so the selectors match again. apply() installs Fusion, the dark palette, the body font and the
 * sheet on the application; the setters' properties only change the look once that sheet is
 * installed.
 */
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "ui/kit/color.h"
#include "ui/kit/system_color.h"

namespace {

// These property names must match the attribute selectors written literally into styleSheet(), or
// the setters would change nothing visible.
const char* const kTextStyleProperty = "textStyle";
const char* const kWeightProperty = "fontWeight";
const char* const kToneProperty = "tone";
const char* const kSurfaceProperty = "surface";
const char* const kButtonRoleProperty = "buttonRole";
const char* const kControlSizeProperty = "controlSize";
// Indexed by the ControlSize value in both setControlSize() and controlSize(), so its order must
// match the enum's.
constexpr const char* kControlSizeNames[] = {"mini", "small", "regular", "large"};

// One row of the text style table: the enum value, the name stored in the textStyle property and
// matched by the sheet, the size in logical pixels and the style's default weight.
struct TextStyleEntry {
    TextStyle style;
    const char* name;
    int pixels;
    FontWeight weight;
};

// The design's text styles in logical pixels.
constexpr TextStyleEntry kStyles[] = {
    {TextStyle::largeTitle, "largeTitle", 26, FontWeight::regular},
    {TextStyle::title1, "title1", 22, FontWeight::regular},
    {TextStyle::title2, "title2", 17, FontWeight::regular},
    {TextStyle::title3, "title3", 15, FontWeight::regular},
    {TextStyle::headline, "headline", 13, FontWeight::semibold},
    {TextStyle::body, "body", 13, FontWeight::regular},
    {TextStyle::callout, "callout", 12, FontWeight::regular},
    {TextStyle::subheadline, "subheadline", 11, FontWeight::regular},
    {TextStyle::footnote, "footnote", 10, FontWeight::regular},
    {TextStyle::caption, "caption", 10, FontWeight::regular},
    {TextStyle::caption2, "caption2", 9, FontWeight::regular},
};

const TextStyleEntry& textStyleEntry(TextStyle style) {
    for (const TextStyleEntry& entry : kStyles)
        if (entry.style == style) return entry;
    // An unlisted style falls back to body, the sixth entry; reordering kStyles would change this
    // fallback.
    return kStyles[5];  // body
}

// Pairs each weight with the QFont weight used by font() and the numeric CSS weight used in the
// sheet, so fonts made in code and text styled by the sheet agree.
struct WeightEntry {
    FontWeight weight;
    const char* name;
    QFont::Weight qt;
    int css;
};

constexpr WeightEntry kWeights[] = {
    {FontWeight::regular, "regular", QFont::Normal, 400},
    {FontWeight::medium, "medium", QFont::Medium, 500},
    {FontWeight::semibold, "semibold", QFont::DemiBold, 600},
    {FontWeight::bold, "bold", QFont::Bold, 700},
};

const WeightEntry& weightOf(FontWeight weight) {
    for (const WeightEntry& entry : kWeights)
        if (entry.weight == weight) return entry;
    // An unlisted weight falls back to regular.
    return kWeights[0];
}

QString css(const QColor& c) {
    // Writes alpha as the 0–255 integer QColor::alpha() returns; a colour at opacity 0.5 is
    // written with alpha 128.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

struct ToneEntry {
    TextTone tone;
    const char* name;
};

// Tone names are what setTone() stores and what the sheet's tone selectors match.
constexpr ToneEntry kTones[] = {
    {TextTone::primary, "primary"},   {TextTone::secondary, "secondary"},
    {TextTone::tertiary, "tertiary"}, {TextTone::accent, "accent"},
    {TextTone::gold, "gold"},         {TextTone::good, "good"},
    {TextTone::warn, "warn"},         {TextTone::bad, "bad"},
    {TextTone::orange, "orange"},     {TextTone::white, "white"},
    {TextTone::onGold, "onGold"},
};

QColor toneColor(TextTone tone) {
    switch (tone) {
        case TextTone::primary:
            return Color::textPrimary();
        case TextTone::secondary:
            return Color::textSecondary();
        case TextTone::tertiary:
            return Color::textTertiary();
        case TextTone::accent:
            return Color::brandGoldLight();
        case TextTone::gold:
            return Color::brandGold();
        case TextTone::good:
            return Color::good();
        case TextTone::warn:
            return Color::warn();
        case TextTone::bad:
            return Color::bad();
        case TextTone::orange:
            return SystemColor::orange();
        case TextTone::white:
            return Color::white();
        case TextTone::onGold:
            break;
    }
    // onGold, and any tone outside the cases, gives black at 0.85.
    return Color::black(0.85);
}

const char* toneName(TextTone tone) {
    for (const ToneEntry& entry : kTones)
        if (entry.tone == tone) return entry.name;
    // An unlisted tone is stored as primary, so it gets the primary colour rule.
    return "primary";
}

// Unpolish then polish makes the style re-match the sheet's property selectors, which a changed
// dynamic property alone does not trigger; update() then repaints with the new rules.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Supplies colours for widgets and roles the sheet leaves alone; disabled text in the three text
// roles becomes tertiary.
QPalette darkPalette() {
    QPalette p;
    const QColor disabledText = Color::textTertiary();
    p.setColor(QPalette::Window, Color::canvas());
    p.setColor(QPalette::WindowText, Color::textPrimary());
    p.setColor(QPalette::Base, Color::panel());
    p.setColor(QPalette::AlternateBase, Color::panelRaised());
    p.setColor(QPalette::Text, Color::textPrimary());
    p.setColor(QPalette::PlaceholderText, Color::textTertiary());
    p.setColor(QPalette::Button, Color::panelRaised());
    p.setColor(QPalette::ButtonText, Color::textPrimary());
    p.setColor(QPalette::BrightText, Color::white());
    // Selection is gold with near-black text, like the menu's selected-item rule in the sheet.
    p.setColor(QPalette::Highlight, Color::brandGold());
    p.setColor(QPalette::HighlightedText, Color::black(0.9));
    p.setColor(QPalette::Link, Color::brandGoldLight());
    p.setColor(QPalette::LinkVisited, Color::brandGoldLight());
    p.setColor(QPalette::ToolTipBase, Color::panelRaised());
    p.setColor(QPalette::ToolTipText, Color::textPrimary());
    p.setColor(QPalette::Light, Color::white(0.16));
    p.setColor(QPalette::Midlight, Color::white(0.12));
    p.setColor(QPalette::Mid, Color::white(0.08));
    p.setColor(QPalette::Dark, Color::black(0.5));
    p.setColor(QPalette::Shadow, Color::black(0.7));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, Color::withOpacity(Color::brandGold(), 0.4));
    return p;
}

}  // namespace

namespace Theme {

QString fontFamily() {
    // Only the family is named here; font() also sets the SansSerif hint, so a sans fallback is
    // chosen when this family is missing.
    return QStringLiteral("DejaVu Sans");
}

// Both look up the table entry, so an unlisted style gets body's 13 px and regular weight.
int pixelSize(TextStyle style) {
    return textStyleEntry(style).pixels;
}
FontWeight defaultWeight(TextStyle style) {
    return textStyleEntry(style).weight;
}

QFont font(int pixels, FontWeight weight) {
    QFont f(fontFamily());
    // Pixel sizes below 1 are raised to 1, since QFont does not accept them.
    f.setPixelSize(std::max(1, pixels));
    f.setWeight(weightOf(weight).qt);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont font(TextStyle style) {
    return font(style, defaultWeight(style));
}
QFont font(TextStyle style, FontWeight weight) {
    return font(pixelSize(style), weight);
}

// Generates one rule per table entry, e.g. body gives *[textStyle="body"] { font-size: 13px;
// font-weight: 400; }, so the tables alone decide what each property value means.
QString styleSheet() {
    QString s;
    // Text styles, then weights, so that an explicit weight wins over the style's own.
    for (const TextStyleEntry& entry : kStyles) {
        s += QStringLiteral("*[textStyle=\"%1\"] { font-size: %2px; font-weight: %3; }\n")
                 .arg(QLatin1String(entry.name))
                 .arg(entry.pixels)
                 .arg(weightOf(entry.weight).css);
    }
    for (const WeightEntry& entry : kWeights)
        s += QStringLiteral("*[fontWeight=\"%1\"] { font-weight: %2; }\n")
                 .arg(QLatin1String(entry.name))
                 .arg(entry.css);
    // Tone colours are written into the sheet when it is built; a colour changed afterwards shows
    // only once the sheet is built and applied again.
    for (const ToneEntry& entry : kTones)
        s += QStringLiteral("*[tone=\"%1\"] { color: %2; }\n")
                 .arg(QLatin1String(entry.name), css(toneColor(entry.tone)));
    // A type plus a pseudo-state outranks a single-attribute tone rule, so a disabled label is
    // tertiary whatever its tone.
    s += QStringLiteral("QLabel:disabled { color: %1; }\n").arg(css(Color::textTertiary()));
    s += QStringLiteral("*[surface=\"canvas\"] { background-color: %1; }\n").arg(css(Color::canvas()));
    s += QStringLiteral("*[surface=\"panel\"] { background-color: %1; }\n").arg(css(Color::panel()));
    s += QStringLiteral("*[surface=\"panelRaised\"] { background-color: %1; }\n")
             .arg(css(Color::panelRaised()));

    // Shared colours are turned into CSS strings once and reused by the rules below.
    const QString gold = css(Color::brandGold());
    const QString goldLight = css(Color::brandGoldLight());
    const QString hair = css(Color::hairline());
    const QString primary = css(Color::textPrimary());
    const QString tertiary = css(Color::textTertiary());
    const QString raised = css(Color::panelRaised());

    // These rules are the default button look: a button with no buttonRole, or with bordered,
    // which has no rule of its own, gets them.
    s += QStringLiteral(
             "QToolTip { color: %1; background-color: %2; border: 1px solid %3; padding: 3px 6px; }\n"
             "QPushButton { color: %1; background-color: %4; border: 1px solid %3; border-radius: 6px;"
             " padding: 4px 12px; min-height: 16px; }\n"
             "QPushButton:hover { background-color: %5; }\n"
             "QPushButton:pressed { background-color: %6; }\n"
             "QPushButton:disabled { color: %7; background-color: %8; }\n")
             .arg(primary, raised, hair, css(Color::white(0.07)), css(Color::white(0.11)),
                  css(Color::white(0.04)), tertiary, css(Color::white(0.03)));
    // The prominent rules carry an attribute selector, so they outrank the plain QPushButton rules
    // of the same state.
    s += QStringLiteral(
             "QPushButton[buttonRole=\"prominent\"] { color: %1; background-color: %2; border: none; "
             "font-weight: 600; }\n"
             "QPushButton[buttonRole=\"prominent\"]:hover { background-color: %3; }\n"
             "QPushButton[buttonRole=\"prominent\"]:pressed { background-color: %4; }\n"
             "QPushButton[buttonRole=\"prominent\"]:disabled { color: %5; background-color: %6; }\n")
             .arg(css(Color::black(0.85)), gold, css(Color::brandGold().lighter(110)),
                  css(Color::brandGold().darker(115)), css(Color::black(0.5)),
                  css(Color::withOpacity(Color::brandGold(), 0.35)));
    // Plain and link buttons drop the frame and padding. The controlSize rules change only
    // padding, font size and radius.
    s +=
        QStringLiteral(
            "QPushButton[buttonRole=\"plain\"], QPushButton[buttonRole=\"link\"] { background: transparent;"
            " border: none; padding: 0px; min-height: 0px; }\n"
            "QPushButton[buttonRole=\"link\"] { color: %1; }\n"
            "QPushButton[buttonRole=\"link\"]:hover { text-decoration: underline; }\n"
            "QPushButton[buttonRole=\"link\"]:disabled { color: %2; }\n"
            "QPushButton[controlSize=\"large\"] { padding: 8px 18px; font-size: 13px; border-radius: 8px; }\n"
            "QPushButton[controlSize=\"small\"] { padding: 2px 8px; font-size: 11px; }\n")
            .arg(goldLight, tertiary);
    s += QStringLiteral(
             "QCheckBox, QRadioButton { spacing: 7px; }\n"
             "QCheckBox::indicator { width: 14px; height: 14px; border-radius: 4px; border: 1px solid %1;"
             " background-color: %2; }\n"
             "QCheckBox::indicator:checked { background-color: %3; border-color: %3;"
             " image: url(:/icons/theme/checkbox-check.svg); }\n"
             "QCheckBox::indicator:disabled { border-color: %4; background-color: transparent; }\n"
             "QRadioButton::indicator { width: 14px; height: 14px; border-radius: 7px; border: 1px solid %1;"
             " background-color: %2; }\n"
             "QRadioButton::indicator:checked { background-color: %3; border-color: %3;"
             " image: url(:/icons/theme/radio-dot.svg); }\n")
             .arg(css(Color::white(0.28)), css(Color::white(0.06)), gold, hair);
    // QProgressBar is held at 6 px high, and its text is hidden by a transparent colour.
    s += QStringLiteral(
             "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }\n"
             "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }\n"
             "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0px; border-radius: 7px;"
             " background: %3; }\n"
             "QSlider::sub-page:horizontal:disabled { background: %4; }\n"
             "QProgressBar { border: none; border-radius: 3px; background: %1; max-height: 6px;"
             " min-height: 6px; text-align: center; color: transparent; }\n"
             "QProgressBar::chunk { border-radius: 3px; background: %2; }\n")
             .arg(css(Color::white(0.12)), gold, primary, tertiary);
    // Scroll bars lose their arrow buttons and keep a thin translucent handle at least 28 px long.
    s += QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }\n"
             "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }\n"
             "QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }\n"
             "QScrollBar::handle:vertical { min-height: 28px; }\n"
             "QScrollBar::handle:horizontal { min-width: 28px; }\n"
             "QScrollBar::handle:hover { background: %2; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n"
             "QScrollArea { border: none; background: transparent; }\n")
             .arg(css(Color::white(0.18)), css(Color::white(0.3)));
    s += QStringLiteral(
             "QMenuBar { background-color: %1; color: %2; }\n"
             "QMenuBar::item { padding: 4px 9px; background: transparent; }\n"
             "QMenuBar::item:selected { background-color: %3; border-radius: 4px; }\n"
             "QMenu { background-color: %4; color: %2; border: 1px solid %5; padding: 4px; }\n"
             "QMenu::item { padding: 4px 22px 4px 22px; border-radius: 4px; }\n"
             "QMenu::item:selected { background-color: %6; color: %7; }\n"
             "QMenu::item:disabled { color: %8; }\n"
             "QMenu::separator { height: 1px; background: %5; margin: 4px 8px; }\n")
             .arg(css(Color::panel()), primary, css(Color::white(0.1)), raised, css(Color::white(0.12)), gold,
                  css(Color::black(0.9)), tertiary);
    // Focused text inputs switch their border to gold; a combo box's drop-down list uses the
    // raised panel colour.
    s += QStringLiteral(
             "QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox, QPlainTextEdit, QTextEdit { color: %1;"
             " background-color: %2; border: 1px solid %3; border-radius: 5px; padding: 3px 6px;"
             " selection-background-color: %4; selection-color: %5; }\n"
             "QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus, QPlainTextEdit:focus,"
             " QTextEdit:focus { border-color: %4; }\n"
             "QLineEdit:disabled, QComboBox:disabled { color: %6; }\n"
             "QComboBox::drop-down { border: none; width: 18px; }\n"
             "QComboBox::down-arrow { image: url(:/icons/theme/chevron-down.svg); width: 10px; height: 10px; "
             "}\n"
             "QComboBox QAbstractItemView { background-color: %7; border: 1px solid %3;"
             " selection-background-color: %4; selection-color: %5; }\n")
             .arg(primary, css(Color::white(0.06)), css(Color::white(0.12)), gold, css(Color::black(0.9)),
                  tertiary, raised);
    // Splitter handles are one hairline pixel wide; item views select with a faint white instead
    // of gold and keep the primary text colour.
    s += QStringLiteral(
             "QSplitter::handle { background-color: %1; }\n"
             "QSplitter::handle:horizontal { width: 1px; }\n"
             "QSplitter::handle:vertical { height: 1px; }\n"
             "QListView, QTreeView, QTableView { background-color: %2; border: none; color: %3;"
             " selection-background-color: %4; selection-color: %3; outline: none; }\n")
             .arg(hair, css(Color::panel()), primary, css(Color::white(0.07)));
    return s;
}

void apply(QApplication& app) {
    // If Fusion cannot be created, the current style stays, and the palette and sheet are applied
    // anyway.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setPalette(darkPalette());
    // The application font is body: 13 px regular.
    app.setFont(font(TextStyle::body));
    app.setStyleSheet(styleSheet());
}

// Uses the style's own weight, e.g. headline gets semibold.
void setTextStyle(QWidget* widget, TextStyle style) {
    setTextStyle(widget, style, defaultWeight(style));
}

void setTextStyle(QWidget* widget, TextStyle style, FontWeight weight) {
    widget->setProperty(kTextStyleProperty, QLatin1String(textStyleEntry(style).name));
    // The weight property is always set as well. Weight rules come after style rules with equal
    // specificity, so this weight always decides.
    widget->setProperty(kWeightProperty, QLatin1String(weightOf(weight).name));
    repolish(widget);
}

void setTone(QWidget* widget, TextTone tone) {
    const QLatin1String name(toneName(tone));
    // Views set their tones on every refresh: an unchanged tone costs no restyle.
    if (widget->property(kToneProperty).toString() == name) return;
    widget->setProperty(kToneProperty, name);
    repolish(widget);
}

void setSurface(QWidget* widget, Surface surface) {
    // Indexed by the Surface value; the order must match the enum.
    static constexpr const char* names[] = {"canvas", "panel", "panelRaised"};
    // WA_StyledBackground makes a plain QWidget paint the background-color set by the surface
    // rules.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->setProperty(kSurfaceProperty, QLatin1String(names[static_cast<int>(surface)]));
    repolish(widget);
}

void setButtonRole(QAbstractButton* button, ButtonRole role) {
    // The order must match ButtonRole; bordered has no rule of its own and so keeps the default
    // QPushButton look.
    static constexpr const char* names[] = {"bordered", "prominent", "plain", "link"};
    button->setProperty(kButtonRoleProperty, QLatin1String(names[static_cast<int>(role)]));
    if (role == ButtonRole::plain || role == ButtonRole::link) button->setCursor(Qt::PointingHandCursor);
    repolish(button);
}

// Besides restyling buttons through the controlSize selectors, this property is what
// controlSize(), and so Spinner::sideFor, reads back.
void setControlSize(QWidget* widget, ControlSize size) {
    widget->setProperty(kControlSizeProperty, QLatin1String(kControlSizeNames[static_cast<int>(size)]));
    repolish(widget);
    // The new padding and font size change the size hint, so layouts are told to ask for it again.
    widget->updateGeometry();
}

ControlSize controlSize(const QWidget* widget) {
    const QString name = widget->property(kControlSizeProperty).toString();
    // An unknown or unset name, as on a widget never given a size, reads as regular; 4 is the
    // length of kControlSizeNames.
    for (int i = 0; i < 4; ++i)
        if (name == QLatin1String(kControlSizeNames[i])) return static_cast<ControlSize>(i);
    return ControlSize::regular;
}

}  // namespace Theme
