#pragma once

// The main window's first size: the configured measures, made to fit the
// screen's available area (what panels and docks leave) with room for the
// window frame, and never below the window's own minimum, which wins over a
// screen smaller still. Pure.

#include <QSize>

namespace FirstWindowSize {

// What the frame adds around the window's content, allowed for before it is known.
inline constexpr QSize kFrame{0, 40};

QSize fitted(QSize configured, QSize minimum, QSize available);

}  // namespace FirstWindowSize
