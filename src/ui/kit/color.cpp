/*
 * Defines the palette. Each named colour is a function-local static, built through brand on its
 * first call and returned by reference, so callers may keep the reference for the whole run.
 * forLevel maps verdict levels onto three of those colours. withOpacity, white and black make the
 * translucent variants that the rest of the kit uses.
 */
#include "ui/kit/color.h"

namespace Color {

QColor brand(double red, double green, double blue) {
    // Alpha is fixed at 1, so every colour built through brand is opaque.
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            1.0f);
}

const QColor& brandGold() {
    static const QColor c = brand(0.79, 0.59, 0.29);
    return c;
}
const QColor& brandGoldLight() {
    static const QColor c = brand(0.9, 0.77, 0.54);
    return c;
}
const QColor& brandInk() {
    static const QColor c = brand(0.07, 0.06, 0.05);
    return c;
}
const QColor& canvas() {
    static const QColor c = brand(0.063, 0.059, 0.055);
    return c;
}
const QColor& panel() {
    static const QColor c = brand(0.09, 0.085, 0.078);
    return c;
}
const QColor& panelRaised() {
    static const QColor c = brand(0.118, 0.112, 0.104);
    return c;
}
const QColor& hairline() {
    // hairline is the only palette entry built from white rather than brand, so it is the only
    // translucent one.
    static const QColor c = white(0.08);
    return c;
}
const QColor& textPrimary() {
    static const QColor c = brand(0.93, 0.91, 0.88);
    return c;
}
const QColor& textSecondary() {
    static const QColor c = brand(0.64, 0.62, 0.59);
    return c;
}
const QColor& textTertiary() {
    static const QColor c = brand(0.42, 0.41, 0.39);
    return c;
}
const QColor& good() {
    static const QColor c = brand(0.42, 0.75, 0.48);
    return c;
}
const QColor& warn() {
    static const QColor c = brand(0.89, 0.67, 0.28);
    return c;
}
const QColor& bad() {
    static const QColor c = brand(0.8, 0.36, 0.31);
    return c;
}

// neutral breaks out of the switch instead of returning, so it and any value outside the four
// cases both reach the textTertiary fallback.
const QColor& forLevel(PhotoVerdict::Level level) {
    switch (level) {
        case PhotoVerdict::Level::good:
            return good();
        case PhotoVerdict::Level::warn:
            return warn();
        case PhotoVerdict::Level::bad:
            return bad();
        case PhotoVerdict::Level::neutral:
            break;
    }
    return textTertiary();
}

QColor withOpacity(const QColor& color, double opacity) {
    QColor c = color;
    // Only the alpha changes and the colour components stay as they were: withOpacity(brandGold(),
    // 0.5) is the same gold at half alpha.
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}
QColor black(double opacity) {
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity));
}

}  // namespace Color
