#pragma once

// The colour label a user puts on a photo; the stored text is the case name.

#include "analysis/analysis_records.h"

enum class ColorLabel { red, yellow, green, blue, purple };

VANTELIO_ENUM_CASES(ColorLabel, 5, {ColorLabel::red, "red"}, {ColorLabel::yellow, "yellow"},
                    {ColorLabel::green, "green"}, {ColorLabel::blue, "blue"}, {ColorLabel::purple, "purple"})
