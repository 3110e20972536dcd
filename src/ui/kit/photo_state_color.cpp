/*
 * Picks one of three shared colours from photoIssue(); the none case falls through to
 * Color::good().
 */
#include "ui/kit/photo_state_color.h"

#include "analysis/photo_issue.h"
#include "ui/kit/color.h"

const QColor& photoStateColor(const PhotoItem& item) {
    switch (photoIssue(item)) {
        case PhotoIssue::severe:
            return Color::bad();
        case PhotoIssue::warning:
            return Color::warn();
        case PhotoIssue::none:
            break;
    }
    return Color::good();
}
