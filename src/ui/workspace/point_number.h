#pragma once

// Numbers in the texts of the loupe and its panels: fixed decimals with a
// decimal point and no grouping, whatever the process locale is. Any thread.

#include <QString>

namespace PointNumber {

// `value` with `decimals` decimals ("0.87").
QString fixed(double value, int decimals);
// The same with a sign always in front ("+6.0", "-7.3").
QString signedFixed(double value, int decimals);

}  // namespace PointNumber
