#pragma once

// The standard named colours of the desktop in its dark appearance: the colour
// label swatches, the state badges and warnings of the analysis panel, the face
// boxes. They are not brand colours; views take them from here only.

#include <QColor>

#include "analysis/color_label.h"

namespace SystemColor {

const QColor& red();
const QColor& orange();
const QColor& yellow();
const QColor& green();
const QColor& mint();
const QColor& teal();
const QColor& blue();
const QColor& indigo();
const QColor& purple();
const QColor& pink();
// The secondary foreground (label) colour, opaque; callers apply the opacity.
const QColor& secondary();

// The swatch of a colour label: the standard colour of the same name.
const QColor& forLabel(ColorLabel label);

}  // namespace SystemColor
