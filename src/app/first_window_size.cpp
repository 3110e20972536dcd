/*
 * Limits the configured size to the available area minus kFrame when that area is known, then
 * raises it to the minimum, which always wins.
 */
#include "app/first_window_size.h"

namespace FirstWindowSize {

QSize fitted(QSize configured, QSize minimum, QSize available) {
    QSize size = configured;
    if (available.isValid() && !available.isEmpty()) size = size.boundedTo(available - kFrame);
    return size.expandedTo(minimum);
}

}  // namespace FirstWindowSize
