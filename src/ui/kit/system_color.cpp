/*
 * Defines each named colour as a function returning a function-local static, so each QColor is
 * built once on first use and the returned reference stays valid.
 */
#include "ui/kit/system_color.h"

namespace SystemColor {

// The macro makes each accessor and its static from one line of name and RGB.
#define VANTELIO_SYSTEM_COLOR(name, r, g, b) \
    const QColor& name() {                   \
        static const QColor c(r, g, b);      \
        return c;                            \
    }

VANTELIO_SYSTEM_COLOR(red, 255, 72, 66)
VANTELIO_SYSTEM_COLOR(orange, 255, 158, 20)
VANTELIO_SYSTEM_COLOR(yellow, 255, 212, 18)
VANTELIO_SYSTEM_COLOR(green, 52, 201, 82)
VANTELIO_SYSTEM_COLOR(mint, 96, 222, 208)
VANTELIO_SYSTEM_COLOR(teal, 84, 196, 220)
VANTELIO_SYSTEM_COLOR(blue, 24, 136, 255)
VANTELIO_SYSTEM_COLOR(indigo, 100, 96, 222)
VANTELIO_SYSTEM_COLOR(purple, 186, 92, 222)
VANTELIO_SYSTEM_COLOR(pink, 255, 60, 100)
VANTELIO_SYSTEM_COLOR(secondary, 152, 152, 158)

#undef VANTELIO_SYSTEM_COLOR

const QColor& forLabel(ColorLabel label) {
    // ColorLabel::purple, and any value outside the listed cases, fall through to purple.
    switch (label) {
        case ColorLabel::red:
            return red();
        case ColorLabel::yellow:
            return yellow();
        case ColorLabel::green:
            return green();
        case ColorLabel::blue:
            return blue();
        case ColorLabel::purple:
            break;
    }
    return purple();
}

}  // namespace SystemColor
