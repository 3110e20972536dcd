#pragma once

// The brand palette shared by every window: thirteen named colours, each built
// once on first use (thread-safe) and kept for the life of the process.

#include <QColor>

#include "analysis/photo_verdict.h"

namespace Color {

// An opaque sRGB colour from components in 0…1; used to build the palette.
QColor brand(double red, double green, double blue);

const QColor& brandGold();       // tint of every control; accents, selection, picks
const QColor& brandGoldLight();  // highlighted text; active chips; upper logo colour
const QColor& brandInk();        // lower colour of the logo tile
const QColor& canvas();          // window and photo area background
const QColor& panel();           // sidebar, strips, bars
const QColor& panelRaised();     // notices, cards, cells
const QColor& hairline();        // white at 0.08: one-pixel dividers and thin borders
const QColor& textPrimary();
const QColor& textSecondary();  // also the letters of a key cap
const QColor& textTertiary();   // panel headings, hints, the neutral verdict level
const QColor& good();
const QColor& warn();
const QColor& bad();

// The colour of a verdict level: good, warn, bad; neutral is textTertiary.
const QColor& forLevel(PhotoVerdict::Level level);

// `color` with its alpha replaced by `opacity` (0…1).
QColor withOpacity(const QColor& color, double opacity);
// White and black at a fixed opacity, the only colours used beside the palette.
QColor white(double opacity = 1.0);
QColor black(double opacity = 1.0);

}  // namespace Color
